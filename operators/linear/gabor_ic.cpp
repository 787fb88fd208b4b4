/*
 * Builds a square kernel from "frequence" alone: the checked value gives a bounded radius, and
 * that radius fixes both the sampling and the side.
 */
#include "operators/linear/gabor_ic.h"

#include "operators/linear/gabor.h"
#include "operators/linear/kernels/gabor_kernels.h"

namespace quorvex {

template <typename T>
OperatorGaborIC<T>::OperatorGaborIC(ImagingLibrary* library) : OperatorGaussBase<T>(library) {
    this->installReal("frequence", "frequence", 0.125);
}

template <typename T>
void OperatorGaborIC<T>::createKernel(double, double, double, int** kernel, int* width, int* height, int* divisor,
                                      int* offset) {
    double const f = gaborFrequence(*this);
    // The default 0.125 gives radius 24 and a 49 x 49 kernel; a frequence of 0.01 would give 300
    // and is refused.
    int const radius = isotropicGaborRadius(f);
    std::vector<double> real = isotropicGaborKernel(radius, f);
    this->handOutKernel(real, 2 * radius + 1, 127, kernel, width, height, divisor, offset);
}

template class OperatorGaborIC<unsigned char>;

}  // namespace quorvex
