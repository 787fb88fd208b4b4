/*
 * Samples real-valued Gaussian-family kernels on a square integer grid. Both builders take their
 * side from gaussRadius, so a caller that computes 2R + 1 from the same deviations knows the
 * layout of the returned vector. The deviations must be positive beforehand, since their powers
 * end up in divisors.
 */
#include "operators/linear/kernels/gauss_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quorvex {

int gaussRadius(double sigma1, double sigma2) {
    // Two deviations of 2 give 3.35 * 2 + 0.33 = 7.03, so R = 7 and the kernel is 15 x 15.
    return static_cast<int>(std::trunc(3.35 * std::max(sigma1, sigma2) + 0.33));
}

// The expressions keep the order of operations of the filter definitions, so that rounding at the
// quantisation step comes out the same.
std::vector<double> rotatedGaussKernel(double sigma1, double sigma2, double angle, GaussProfile profile) {
    int const r = gaussRadius(sigma1, sigma2);
    int const n = 2 * r + 1;
    double const pi = 4 * std::atan(1.0);
    double const a = angle * pi / 180;
    double const c = std::cos(a), s = std::sin(a);
    double const s1sq = sigma1 * sigma1, s2sq = sigma2 * sigma2;
    double const s1pow4 = std::pow(sigma1, 4);
    std::vector<double> kernel(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            // (u, v) is (x, y) in axes turned by the angle: at 0 degrees u = x and v = y, so the
            // filter direction runs along the rows.
            double const u = x * c + y * s;
            double const v = y * c - x * s;
            double const g = std::exp(-(u * u) / (2 * s2sq) - (v * v) / (2 * s1sq));
            double e = g;
            if (profile == GaussProfile::Derivative)
                e = -(v / s1sq) * g;
            else if (profile == GaussProfile::Laplacian)
                e = -((v * v - s1sq) / s1pow4) * g;
            kernel[static_cast<std::size_t>(y + r) * n + (x + r)] = e;
        }
    return kernel;
}

std::vector<double> isotropicLoGKernel(double sigma1, double sigma2) {
    int const r = gaussRadius(sigma1, sigma2);
    int const n = 2 * r + 1;
    double const s1sq = sigma1 * sigma1;
    double const s1pow6 = std::pow(sigma1, 6);
    std::vector<double> kernel(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    double sum = 0;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            double const rsq = x * x + y * y;
            double const e = -std::exp(-rsq / (2 * s1sq)) * (rsq - 2 * s1sq) / s1pow6;
            kernel[static_cast<std::size_t>(y + r) * n + (x + r)] = e;
            sum += e;
        }
    // Cutting the kernel off at R leaves a residual sum; spreading it evenly over the weights
    // makes a flat area answer zero before quantisation.
    if (sum != 0) {
        double const mean = sum / (static_cast<double>(n) * n);
        for (double& e : kernel) e -= mean;
    }
    return kernel;
}

}  // namespace quorvex
