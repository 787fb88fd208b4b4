#include "operators/linear/kernels/gabor_kernels.h"

#include <cmath>
#include <cstddef>

#include "operators/linear/kernels/gauss_kernels.h"

namespace quorvex {

namespace {

double pi() { return 4 * std::atan(1.0); }

void subtractMean(std::vector<double>& kernel) {
    double sum = 0;
    for (double e : kernel) sum += e;
    if (sum == 0) return;
    double const mean = sum / static_cast<double>(kernel.size());
    for (double& e : kernel) e -= mean;
}

}  // namespace

// The Gaussian of the family times the cosine; v is computed as the Gaussian's is, so that rounding
// at the quantisation step comes out as the definition's.
std::vector<double> orientedGaborKernel(double sigma1, double sigma2, double angle, double f) {
    std::vector<double> kernel = rotatedGaussKernel(sigma1, sigma2, angle, GaussProfile::Gaussian);
    int const r = gaussRadius(sigma1, sigma2);
    int const n = 2 * r + 1;
    double const p = pi();
    double const a = angle * p / 180;
    double const c = std::cos(a), s = std::sin(a);
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            double const v = y * c - x * s;
            kernel[static_cast<std::size_t>(y + r) * n + (x + r)] *= std::cos(2 * p * f * v);
        }
    subtractMean(kernel);
    return kernel;
}

double gaborRadius(double f) { return std::trunc(3 / f + 0.5); }

std::vector<double> isotropicGaborKernel(int radius, double f) {
    int const n = 2 * radius + 1;
    double const p = pi();
    double const s = (radius - 0.33) * 0.29850746268656714;
    double const ssq = s * s;
    double cosines[180], sines[180];
    for (int t = 0; t < 180; ++t) {
        double const a = t * p / 180;
        cosines[t] = std::cos(a);
        sines[t] = std::sin(a);
    }
    std::vector<double> kernel(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    auto at = [&](int x, int y) -> double& { return kernel[static_cast<std::size_t>(y + radius) * n + (x + radius)]; };
    // (-x, -y) negates u and v exactly, and the sum is even in both: the upper half is the lower one
    // turned by 180 degrees, so only rows 0..N (and the left half of row 0) are summed.
    for (int y = 0; y <= radius; ++y)
        for (int x = -radius; x <= (y == 0 ? 0 : radius); ++x) {
            double sum = 0;
            for (int t = 0; t < 180; ++t) {
                double const u = x * cosines[t] + y * sines[t];
                double const v = y * cosines[t] - x * sines[t];
                sum += std::exp(-(u * u + v * v) / (2 * ssq)) * std::cos(2 * p * f * v);
            }
            at(x, y) = sum;
            at(-x, -y) = sum;
        }
    subtractMean(kernel);
    return kernel;
}

GaborTaps separableGaborTaps(int radius, double f) {
    int const n = 2 * radius + 1;
    double const p = pi();
    double const s = (radius - 0.33) / 3.35;
    GaborTaps taps;
    taps.gauss.resize(static_cast<std::size_t>(n));
    taps.gabor.resize(static_cast<std::size_t>(n));
    for (int x = -radius; x <= radius; ++x) {
        double const g = std::exp(-(x * x) / (2 * (s * s)));
        taps.gauss[static_cast<std::size_t>(x + radius)] = g;
        taps.gabor[static_cast<std::size_t>(x + radius)] = g * std::cos(2 * p * f * x);
    }
    subtractMean(taps.gabor);
    return taps;
}

FixedGaborTaps fixedGaborTaps() {
    FixedGaborTaps taps{};
    double const p = pi();
    for (int i = -FixedGaborTaps::kRadius; i <= FixedGaborTaps::kRadius; ++i) {
        float const g = static_cast<float>(std::exp(-0.0025 * i * i));
        taps.gauss[i + FixedGaborTaps::kRadius] = g;
        taps.gabor[i + FixedGaborTaps::kRadius] = static_cast<float>(g * std::cos(0.2 * p * i));
    }
    return taps;
}

}  // namespace quorvex
