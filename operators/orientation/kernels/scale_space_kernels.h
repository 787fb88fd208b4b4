#pragma once

// Real kernels of the scale and frequency estimators and of the scale-adaptive filters, square of
// n = 2R + 1, row-major with the centre at (R, R): row offsets run downwards, column offsets to the
// right. The expressions keep the order of operations of the filter definitions, so that rounding at
// the quantisation step comes out the same however the banks are built. The caller keeps the
// deviations positive and R sane.

#include <vector>

namespace quorvex {

// R of an envelope of deviation rho: trunc(3.35 rho + 0.33).
int envelopeRadius(double rho);

// exp(-(i^2 + j^2) / (2 rho^2)) over the square of radius r: the envelope every odd Gabor kernel of
// one deviation shares.
std::vector<double> gaussEnvelope(double rho, int r);

// Odd Gabor kernel: envelope(i, j) * sin(2 pi u / period) with u = i cos(theta) - j sin(theta), theta
// in degrees; its stripes run along the direction at theta from the x axis towards the rows.
std::vector<double> oddGaborKernel(std::vector<double> const& envelope, int r, double thetaDegrees, int period);

// Laplacian of Gaussian (r2 - 2 s^2) / s^4 * exp(-r2 / (2 s^2)) of deviation s = sigma, negative at the
// centre, over the square of radius r, shifted to zero mean when its sum is not zero.
std::vector<double> scaleSpaceLoGKernel(double sigma, int r);

// Isotropic Gabor kernel of `frequency` cycles per pixel: R = trunc(3 / f + 0.5), s = (R - 0.33) / 3.35,
// exp(-(i^2 + j^2) / (2 s^2)) times the sum over the whole degrees a = 0..179 of
// cos(2 pi f (i cos(a) - j sin(a))). `radius` receives R.
std::vector<double> isotropicGaborKernel(double frequency, int* radius);

// Even Gabor kernel of the scale-adaptive filter over the square of radius envelopeRadius(r): with
// column offset x, row offset y, u = x cos(theta) + y sin(theta), v = y cos(theta) - x sin(theta):
// exp(-(u^2 + v^2) / (2 r^2)) * cos(2 pi v / period), shifted to zero mean when its sum is not zero.
std::vector<double> evenGaborKernel(double r, double thetaDegrees, int period);

}  // namespace quorvex
