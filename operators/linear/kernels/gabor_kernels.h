#pragma once

#include <vector>

namespace quorvex {

// Real kernels of the Gabor filters, row-major with the centre in the middle. f is the frequency in
// cycles per pixel; the callers keep it positive and the sizes sane (gaborRadius).

// The rotated Gaussian of the Gaussian family (sigma1 across the direction, sigma2 along it) times
// cos(2 pi f v) across the direction, shifted to zero mean. Square of 2R + 1, R = gaussRadius.
std::vector<double> orientedGaborKernel(double sigma1, double sigma2, double angle, double f);

// N = trunc(3 / f + 0.5), the radius of the isotropic kernels of frequency f, as a double so that a
// tiny f gives a huge value instead of an undefined conversion.
double gaborRadius(double f);

// The oriented kernel of deviation (N - 0.33) / 3.35 summed over the 180 whole-degree directions,
// shifted to zero mean. Square of 2N + 1.
std::vector<double> isotropicGaborKernel(int radius, double f);

// One-dimensional taps of 2N + 1 for the separable isotropic filter: the Gaussian g of deviation
// (N - 0.33) / 3.35 and the zero-mean Gabor h = g cos(2 pi f x).
struct GaborTaps {
    std::vector<double> gauss;
    std::vector<double> gabor;
};
GaborTaps separableGaborTaps(int radius, double f);

// The fixed separable filter's 39 single-precision taps, i = -19..19: g(i) = exp(-0.0025 i^2) and
// c(i) = g(i) cos(0.2 pi i).
struct FixedGaborTaps {
    static constexpr int kRadius = 19;
    static constexpr int kCount = 2 * kRadius + 1;
    float gauss[kCount];
    float gabor[kCount];
};
FixedGaborTaps fixedGaborTaps();

}  // namespace quorvex
