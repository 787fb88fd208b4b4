/*
 * Builds the zero-mean isotropic kernel and passes it to the base class for quantisation, with 127
 * as the level of a zero response.
 */
#include "operators/linear/log_isotropic.h"

#include "operators/linear/kernels/gauss_kernels.h"

namespace quorvex {

// The angle plays no part in an isotropic kernel.
template <typename T>
void OperatorLoGIsotropic<T>::createKernel(double sigma1, double sigma2, double, int** kernel, int* width, int* height,
                                           int* divisor, int* offset) {
    // The radius check comes first, so unusable deviations throw before the kernel is allocated.
    int const n = 2 * this->checkedRadius(sigma1, sigma2) + 1;
    std::vector<double> real = isotropicLoGKernel(sigma1, sigma2);
    this->handOutKernel(real, n, 127, kernel, width, height, divisor, offset);
}

template class OperatorLoGIsotropic<unsigned char>;

}  // namespace quorvex
