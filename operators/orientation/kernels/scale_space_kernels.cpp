/*
 * Builds filter weights as dense squares of doubles from closed formulas in the offset from the
 * centre, keeping no state between calls. The odd Gabor kernel multiplies a wave into an envelope
 * that gaussEnvelope made beforehand, while the other kernels evaluate their own Gaussian. The
 * Laplacian and the even Gabor kernel add up their weights while filling and are then levelled by
 * that sum; the odd and isotropic ones are returned as computed.
 */
#include "operators/orientation/kernels/scale_space_kernels.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace quorvex {

namespace {

double pi() { return 4.0 * std::atan(1.0); }

std::size_t side(int r) { return static_cast<std::size_t>(2 * r + 1); }

// `sum` must be the total of the weights as they stand. Rounding can leave a tiny remainder after
// the subtraction.
void subtractMeanUnlessZero(std::vector<double>& kernel, double sum) {
    if (sum == 0) return;
    double const mean = sum / static_cast<double>(kernel.size());
    for (double& e : kernel) e -= mean;
}

}  // namespace

// A deviation of 2 gives trunc(7.03) = 7, hence a 15 x 15 kernel.
int envelopeRadius(double rho) { return static_cast<int>(std::trunc(3.35 * rho + 0.33)); }

std::vector<double> gaussEnvelope(double rho, int r) {
    std::size_t const n = side(r);
    std::vector<double> envelope(n * n);
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j)
            envelope[static_cast<std::size_t>(i + r) * n + static_cast<std::size_t>(j + r)] =
                std::exp(-static_cast<double>(i * i + j * j) / (2 * rho * rho));
    return envelope;
}

// `envelope` must have been built with the same r, since it is read at this kernel's own
// positions. No mean is removed: u changes sign with the offset, so opposite weights cancel.
std::vector<double> oddGaborKernel(std::vector<double> const& envelope, int r, double thetaDegrees, int period) {
    std::size_t const n = side(r);
    double const p = pi();
    double const theta = thetaDegrees * p / 180;
    double const c = std::cos(theta), s = std::sin(theta);
    std::vector<double> kernel(n * n);
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
            std::size_t const at = static_cast<std::size_t>(i + r) * n + static_cast<std::size_t>(j + r);
            double const u = i * c - j * s;
            kernel[at] = envelope[at] * std::sin(2 * p * u / period);
        }
    return kernel;
}

std::vector<double> scaleSpaceLoGKernel(double sigma, int r) {
    std::size_t const n = side(r);
    double const s2 = sigma * sigma, s4 = s2 * s2;
    std::vector<double> kernel(n * n);
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
            double const r2 = i * i + j * j;
            double const e = (r2 - 2 * s2) / s4 * std::exp(-r2 / (2 * s2));
            kernel[static_cast<std::size_t>(i + r) * n + static_cast<std::size_t>(j + r)] = e;
            sum += e;
        }
    subtractMeanUnlessZero(kernel, sum);
    return kernel;
}

std::vector<double> isotropicGaborKernel(double frequency, int* radius) {
    // Frequency 0.25 gives trunc(12.5) = 12 and a side of 25. The next line solves envelopeRadius
    // for its deviation: (12 - 0.33) / 3.35 is about 3.48.
    int const r = static_cast<int>(std::trunc(3 / frequency + 0.5));
    double const s = (r - 0.33) / 3.35;
    std::size_t const n = side(r);
    double const p = pi();
    // Tabulated once because the sum at each computed position needs all 180 angles.
    std::array<double, 180> cosines{}, sines{};
    for (int a = 0; a < 180; ++a) {
        double const angle = a * p / 180;
        cosines[static_cast<std::size_t>(a)] = std::cos(angle);
        sines[static_cast<std::size_t>(a)] = std::sin(angle);
    }
    double const w = 2 * p * frequency;
    std::vector<double> kernel(n * n);
    // Point symmetry: the sum over a is the same at (i, j) and (-i, -j), as is the envelope, so the
    // lower half is a copy of the upper one (cos is even, and u negates exactly).
    for (int i = -r; i <= 0; ++i)
        for (int j = -r; j <= r; ++j) {
            // The rest of the centre row is filled by the mirrored writes: (0, -3) also sets (0,
            // 3). At the centre both writes hit the same element.
            if (i == 0 && j > 0) break;
            double waves = 0;
            for (std::size_t a = 0; a < 180; ++a) waves += std::cos(w * (i * cosines[a] - j * sines[a]));
            double const e = std::exp(-static_cast<double>(i * i + j * j) / (2 * s * s)) * waves;
            kernel[static_cast<std::size_t>(i + r) * n + static_cast<std::size_t>(j + r)] = e;
            kernel[static_cast<std::size_t>(r - i) * n + static_cast<std::size_t>(r - j)] = e;
        }
    *radius = r;
    return kernel;
}

// Here r is the deviation, not the radius, which is `half`.
std::vector<double> evenGaborKernel(double r, double thetaDegrees, int period) {
    int const half = envelopeRadius(r);
    std::size_t const n = side(half);
    double const p = pi();
    double const theta = thetaDegrees * p / 180;
    double const c = std::cos(theta), s = std::sin(theta);
    std::vector<double> kernel(n * n);
    double sum = 0;
    for (int y = -half; y <= half; ++y)
        for (int x = -half; x <= half; ++x) {
            double const u = x * c + y * s;
            double const v = y * c - x * s;
            double const e = std::exp(-(u * u + v * v) / (2 * r * r)) * std::cos(2 * p * v / period);
            kernel[static_cast<std::size_t>(y + half) * n + static_cast<std::size_t>(x + half)] = e;
            sum += e;
        }
    subtractMeanUnlessZero(kernel, sum);
    return kernel;
}

}  // namespace quorvex
