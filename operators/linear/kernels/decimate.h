#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "operators/linear/kernels/binomial.h"

namespace quorvex {

// One [1 2 1] binomial pass over a width x height plane followed by keeping every second pixel of
// every second row, computed only where a pixel is kept: dst(x, y) is the binomial at (2x, 2y) for
// x < width / 2, y < height / 2. The arithmetic is that of binomialPass: a horizontal (left + 2
// centre + right) >> 2 on each row, then the same down the column over those row results, the
// border mirrored with the edge pixel repeated, so the result equals a full pass and a decimation.
// Strides are in elements; width and height must be at least 2.
template <typename T>
void binomialDecimate(T const* src, int width, int height, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride) {
    int const outWidth = width / 2, outHeight = height / 2;
    if (outWidth < 1 || outHeight < 1) return;
    // Horizontal results at the kept columns for the three rows around a kept row.
    std::vector<T> lines(3 * static_cast<std::size_t>(outWidth));
    auto horizontal = [&](int y, T* line) {
        T const* row = src + y * srcStride;
        line[0] = detail::binomialTap(row[0], row[0], row[1]);
        for (int x = 1; x < outWidth; ++x) {
            T const* p = row + 2 * x;
            line[x] = detail::binomialTap(p[-1], p[0], p[1]);
        }
    };
    T* above = lines.data();
    T* centre = above + outWidth;
    T* below = centre + outWidth;
    horizontal(0, centre);
    std::copy(centre, centre + outWidth, above);  // row -1 is row 0 itself
    for (int y = 0; y < outHeight; ++y) {
        if (y > 0) {
            std::swap(above, below);  // row 2y - 1 was the row below the previous kept row
            horizontal(2 * y, centre);
        }
        horizontal(2 * y + 1, below);  // 2y + 1 always lies inside
        T* out = dst + y * dstStride;
        for (int x = 0; x < outWidth; ++x)
            out[x] = detail::binomialTap(above[x], centre[x], below[x]);
    }
}

}  // namespace quorvex
