#pragma once

// The cell grid of "Local Orientation" in one streaming pass: gradient products at the sample points,
// the exact integer box mean of each product plane, and the orientation and coherence bytes per
// cell. Rows stay in small ring buffers, so the work planes are never made.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "operators/orientation/structure_tensor.h"

namespace quorvex {

// Truncating division by a fixed divisor n from 1 to 127 for |s| < 2^31, in double precision: the
// product |s| fl(1/n) lies within 2^-21 of |s| / n, and a quotient that is not whole lies at least 1/n
// below the next whole number, so trunc(|s| fl(1/n) + 2^-20) is the quotient. Vector units without
// a 32-bit high multiply do this in a few steps.
struct TruncatingDivisor {
    static constexpr int kLargest = 127;
    double inverse = 1.0;

    explicit TruncatingDivisor(int n) : inverse(1.0 / n) {}

    int quotient(int s) const {
        int const q = static_cast<int>(std::fabs(static_cast<double>(s)) * inverse + 0x1p-20);
        return s < 0 ? -q : q;
    }
};

// The orientation value (OrientationBins::value) and the coherence byte (coherenceByte) of n tensors
// given as int rows, the same bytes as those functions of the values taken as doubles. The angle comes
// from a polynomial whose error is far below the rounding margin tested per cell; a cell whose bin
// lies within that margin of its edge takes the exact formula.
void encodeTensorRow(int const* a, int const* b, int const* x, int n, OrientationBins const& bins,
                     unsigned char* orientation, unsigned char* coherence);

// "Local Orientation" on the cells of a width x height byte plane with the sample grid `grid`: the
// products of sampleGradientProducts, smoothed like one pass of the integer box mean of a
// (2rx + 1) x (2ry + 1) window over the mirror-padded cell planes (boxMeanPass: row means truncated,
// then the truncated mean of those down each column), encoded per cell into cellsX x cellsY bytes of
// both maps (row stride cellsX). False, with nothing written, for windows this pass does not cover:
// a border that reflects more than once (rx >= cellsX or ry >= cellsY), or windows above 127 on a
// side, whose sums could leave 32 bits.
bool smoothedTensorCells(unsigned char const* src, int width, int height, std::ptrdiff_t stride, int grid, int rx,
                         int ry, OrientationBins const& bins, unsigned char* orientation, unsigned char* coherence);

}  // namespace quorvex
