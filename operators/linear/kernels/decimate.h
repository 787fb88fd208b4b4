#pragma once

#include <cstddef>

namespace quorvex {

// Keeps every second pixel of every second row: dst(x, y) = src(2x, 2y) for the dstWidth x dstHeight
// pixels of dst. Strides are in elements; src must hold 2 dstWidth - 1 columns and 2 dstHeight - 1 rows.
template <typename T>
void takeEverySecond(T const* src, std::ptrdiff_t srcStride, T* dst, int dstWidth, int dstHeight,
                     std::ptrdiff_t dstStride) {
    for (int y = 0; y < dstHeight; ++y) {
        T const* from = src + 2 * static_cast<std::ptrdiff_t>(y) * srcStride;
        T* to = dst + y * dstStride;
        for (int x = 0; x < dstWidth; ++x) to[x] = from[2 * x];
    }
}

}  // namespace quorvex
