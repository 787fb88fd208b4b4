/*
 * Selects the derivative profile for the inherited rotated-kernel builder; its weights take both
 * signs, so the offset of 127 keeps moderate negative responses visible above zero.
 */
#include "operators/linear/gauss_differential.h"

namespace quorvex {

template <typename T>
void OperatorGaussDifferential<T>::createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width,
                                                int* height, int* divisor, int* offset) {
    this->handOutRotatedKernel(GaussProfile::Derivative, 127, sigma1, sigma2, angle, kernel, width, height, divisor,
                               offset);
}

template class OperatorGaussDifferential<unsigned char>;
template class OperatorGaussDifferential<int>;

}  // namespace quorvex
