/*
 * Supplies the rotated Laplacian profile to the shared kernel builder; the offset 127 puts a zero
 * response at mid-grey, leaving room for negative ones.
 */
#include "operators/linear/log.h"

namespace quorvex {

template <typename T>
void OperatorLoG<T>::createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height,
                                  int* divisor, int* offset) {
    this->handOutRotatedKernel(GaussProfile::Laplacian, 127, sigma1, sigma2, angle, kernel, width, height, divisor,
                               offset);
}

template class OperatorLoG<unsigned char>;
template class OperatorLoG<int>;

}  // namespace quorvex
