/*
 * Selects the plain Gaussian profile with offset 0 for the inherited rotated-kernel builder; a
 * Gaussian has no negative values, so its response needs no shift.
 */
#include "operators/linear/gauss.h"

namespace quorvex {

template <typename T>
void OperatorGauss<T>::createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height,
                                    int* divisor, int* offset) {
    this->handOutRotatedKernel(GaussProfile::Gaussian, 0, sigma1, sigma2, angle, kernel, width, height, divisor,
                               offset);
}

template class OperatorGauss<unsigned char>;
template class OperatorGauss<int>;

}  // namespace quorvex
