#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvex {

// Maps any index onto [0, n) by reflection about the edges with the edge pixel repeated
// (... c b a | a b c ... c b a | a b c ...), as often as the index needs, so a border wider than the
// plane still reads only stored pixels. n must be at least 1.
constexpr int mirrorIndex(int i, int n) {
    if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
    if (i < 0 && i >= -n) return -1 - i;  // one reflection: the usual border
    if (i >= n && i - n < n) return n - 1 - (i - n);
    std::int64_t const period = 2 * std::int64_t{n};
    std::int64_t m = i % period;
    if (m < 0) m += period;
    return static_cast<int>(m < n ? m : period - 1 - m);
}

// Writes left + width + right pixels into dst: the row in the middle, its reflection on either side.
// width must be at least 1; src and dst must not overlap.
template <typename T>
void mirrorRow(T const* src, int width, T* dst, int left, int right) {
    std::memcpy(dst + left, src, static_cast<std::size_t>(width) * sizeof(T));
    for (int j = 0; j < left; ++j) dst[j] = src[mirrorIndex(j - left, width)];
    T* tail = dst + left + width;
    for (int k = 0; k < right; ++k) tail[k] = src[mirrorIndex(width + k, width)];
}

// Mirror padding of a width x height plane into a (left + width + right) x (top + height + bottom)
// plane. Strides are in elements. Rows that carry the image are built once; the border rows are
// copies of those finished rows, so the corners come out reflected in both directions.
template <typename T>
void mirrorPad(T const* src, int width, int height, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride,
               int top, int bottom, int left, int right) {
    if (width < 1 || height < 1) return;
    std::size_t const rowBytes = static_cast<std::size_t>(left + width + right) * sizeof(T);
    for (int y = 0; y < height; ++y) mirrorRow(src + y * srcStride, width, dst + (top + y) * dstStride, left, right);
    for (int i = 0; i < top; ++i)
        std::memcpy(dst + i * dstStride, dst + (top + mirrorIndex(i - top, height)) * dstStride, rowBytes);
    for (int k = 0; k < bottom; ++k)
        std::memcpy(dst + (top + height + k) * dstStride, dst + (top + mirrorIndex(height + k, height)) * dstStride,
                    rowBytes);
}

}  // namespace quorvex
