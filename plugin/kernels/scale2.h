#pragma once

#include <cstddef>

namespace quorvex {

// Doubles a width x height plane into 2 width x 2 height by bilinear interpolation at half-pixel
// positions: pixel P with right, lower and diagonal neighbours R, B, D becomes the block
//   P            (P + R) >> 1
//   (P + B) >> 1 (P + R + B + D) >> 2
// in integer arithmetic. Beyond the last column and row the edge pixel is its own neighbour. The
// source is only read. Strides are in elements.
template <typename T>
void scaleTwo(T const* src, int width, int height, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride) {
    if (width < 1 || height < 1) return;
    for (int y = 0; y < height; ++y) {
        T const* top = src + y * srcStride;
        T const* below = y + 1 < height ? top + srcStride : top;
        T* even = dst + 2 * static_cast<std::ptrdiff_t>(y) * dstStride;
        T* odd = even + dstStride;
        auto block = [&](int x, int right) {
            int const p = top[x], r = top[right], b = below[x], d = below[right];
            even[2 * x] = static_cast<T>(p);
            even[2 * x + 1] = static_cast<T>((p + r) >> 1);
            odd[2 * x] = static_cast<T>((p + b) >> 1);
            odd[2 * x + 1] = static_cast<T>((p + r + b + d) >> 2);
        };
        for (int x = 0; x + 1 < width; ++x) block(x, x + 1);
        block(width - 1, width - 1);
    }
}

}  // namespace quorvex
