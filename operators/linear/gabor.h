#pragma once

#include "operators/linear/operator_gauss_base.h"

namespace quorvex {

// The "frequence" parameter of a Gabor filter (cycles per pixel), read from its own ports;
// ParameterError when it is missing, not a real value, or not a positive finite number.
double gaborFrequence(ImagingOperatorDefault& op);

// N = trunc(3 / f + 0.5), the radius of the isotropic Gabor kernels; ParameterError beyond 256 (a
// period of some 170 pixels): a Gabor IC kernel costs 180 exponentials per tap, and its construction
// alone would take seconds.
int isotropicGaborRadius(double f);

// The same radius for the separable isotropic filter, whose cost grows only linearly with it:
// ParameterError only when not even a one-pixel plane padded by it fits the image model.
int separableGaborRadius(double f);

// Strips a Gabor filter that serves only as a kernel source down to "frequence" and its image ports,
// which a host can still set through the choice object.
void keepOnlyFrequence(ImagingOperatorDefault& gabor);

// "Gabor": the rotated Gaussian of the family times a cosine of "frequence" across the filter
// direction, zero mean, around 127.
template <typename T>
class OperatorGabor : public OperatorGaussBase<T> {
public:
    explicit OperatorGabor(ImagingLibrary* library);
    ~OperatorGabor() override = default;

    WString displayName() override { return "Gabor"; }
    int category() override { return CategoryBandPass; }
    void createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height, int* divisor,
                      int* offset) override;
};

extern template class OperatorGabor<unsigned char>;

}  // namespace quorvex
