/*
 * Supplies the validated frequence and the radius limits used by several Gabor operators, and
 * builds the oriented Gabor kernel. Here createKernel reads the frequence, derives the side from
 * the two sigmas, samples a real-valued kernel and passes it on with an offset of 127.
 */
#include "operators/linear/gabor.h"

#include <cmath>
#include <limits>

#include "operators/linear/kernels/gabor_kernels.h"
#include "operators/linear/kernels/padded_plane.h"

namespace quorvex {

double gaborFrequence(ImagingOperatorDefault& op) {
    auto* f = op.parameterAs<RealValue>("frequence");
    // The negated comparison also rejects NaN, which fails every ordering test.
    if (f == nullptr || !(f->value > 0) || !std::isfinite(f->value)) throw ImagingOperator::ParameterError;
    return f->value;
}

namespace {

int checkedGaborRadius(double f, double largest) {
    double const radius = gaborRadius(f);
    // Tested while still a double, because casting an out-of-range value to int is undefined. A
    // frequence of 0.125 gives trunc(24.5) = 24.
    if (!(radius >= 0) || radius > largest) throw ImagingOperator::ParameterError;
    return static_cast<int>(radius);
}

}  // namespace

int isotropicGaborRadius(double f) { return checkedGaborRadius(f, 256); }

int separableGaborRadius(double f) {
    // Half of the int maximum is the largest radius whose side 2 * radius + 1 still fits an int.
    int const radius = checkedGaborRadius(f, std::numeric_limits<int>::max() / 2);
    if (!paddedSizeFits(1, 1, radius, radius)) throw ImagingOperator::ParameterError;
    return radius;
}

void keepOnlyFrequence(ImagingOperatorDefault& gabor) {
    for (char const* key : {"sigma1", "sigma2", "angle", "iterations"}) gabor.deinstallProperty(key);
}

template <typename T>
OperatorGabor<T>::OperatorGabor(ImagingLibrary* library) : OperatorGaussBase<T>(library) {
    this->installReal("frequence", "frequence", 0.125);
}

template <typename T>
void OperatorGabor<T>::createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height,
                                    int* divisor, int* offset) {
    double const f = gaborFrequence(*this);
    int const n = 2 * this->checkedRadius(sigma1, sigma2) + 1;
    std::vector<double> real = orientedGaborKernel(sigma1, sigma2, angle, f);
    this->handOutKernel(real, n, 127, kernel, width, height, divisor, offset);
}

template class OperatorGabor<unsigned char>;

}  // namespace quorvex
