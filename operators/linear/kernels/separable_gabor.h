#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorvex {

// The fixed separable Gabor filter of a width x height byte plane into `out` (width x height, rows
// `width` apart): 39 cosine taps along the rows, 39 Gaussian taps down the columns, in single
// precision, then the filtered window stretched onto 0..255. A frame of 19 pixels stays 0; a plane of
// 40 or fewer rows or columns is not filtered and comes out 0.
void fixedGaborSeparable(unsigned char const* in, std::ptrdiff_t stride, int width, int height, unsigned char* out);

// One half pass of the separable isotropic filter on a padded plane (rows `stride` apart): every row,
// columns radius..width-radius-1, gets (sum of the 2 radius + 1 row neighbours times taps) / divisor
// + offset, the quotient truncated toward zero and converted to T; src and dst differ. K holds the sums.
template <typename T, typename K>
void separableRowPass(T const* src, T* dst, std::ptrdiff_t stride, int width, int height, int const* taps, int radius,
                      K divisor, K offset) {
    int const count = width - 2 * radius;
    if (count <= 0) return;
    std::vector<K> acc(static_cast<std::size_t>(count));
    for (int y = 0; y < height; ++y) {
        T const* row = src + y * stride;
        std::fill(acc.begin(), acc.end(), K(0));
        for (int j = 0; j <= 2 * radius; ++j) {
            K const w = taps[j];
            if (w == 0) continue;
            T const* p = row + j;
            for (int o = 0; o < count; ++o) acc[o] += w * static_cast<K>(p[o]);
        }
        T* out = dst + y * stride + radius;
        for (int o = 0; o < count; ++o) out[o] = static_cast<T>(acc[o] / divisor + offset);
    }
}

// The same down the columns: rows radius..height-radius-1, every column.
template <typename T, typename K>
void separableColumnPass(T const* src, T* dst, std::ptrdiff_t stride, int width, int height, int const* taps,
                         int radius, K divisor, K offset) {
    if (width <= 0) return;
    std::vector<K> acc(static_cast<std::size_t>(width));
    for (int y = radius; y < height - radius; ++y) {
        std::fill(acc.begin(), acc.end(), K(0));
        for (int i = 0; i <= 2 * radius; ++i) {
            K const w = taps[i];
            if (w == 0) continue;
            T const* p = src + (y - radius + i) * stride;
            for (int x = 0; x < width; ++x) acc[x] += w * static_cast<K>(p[x]);
        }
        T* out = dst + y * stride;
        for (int x = 0; x < width; ++x) out[x] = static_cast<T>(acc[x] / divisor + offset);
    }
}

}  // namespace quorvex
