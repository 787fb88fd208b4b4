#pragma once

#include <vector>

namespace quorvex {

// Real kernels of the Gaussian family, square of n = 2R + 1 with R = trunc(3.35 max(sigma1, sigma2) + 0.33),
// row-major with the centre at (R, R). sigma1 is the deviation across the filter direction, sigma2 the
// one along it, angle the direction in degrees. The caller keeps the deviations positive and R sane.

int gaussRadius(double sigma1, double sigma2);

enum class GaussProfile {
    Gaussian,    // G
    Derivative,  // -(v / sigma1^2) G, the first derivative across the direction
    Laplacian,   // -((v^2 - sigma1^2) / sigma1^4) G, the negated second derivative across it
};

std::vector<double> rotatedGaussKernel(double sigma1, double sigma2, double angle, GaussProfile profile);

// -exp(-r^2 / (2 sigma1^2)) (r^2 - 2 sigma1^2) / sigma1^6, then shifted to zero mean; sigma2 only sizes it.
std::vector<double> isotropicLoGKernel(double sigma1, double sigma2);

}  // namespace quorvex
