#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvex {

// One pass of the window median: src is a width x height byte plane carrying a border of rx columns and
// ry rows; dst receives, for each of its (width - 2rx) x (height - 2ry) pixels (row r at
// dst + r * dstStride), the value at index n/2 of the n sorted values of the (2rx+1) x (2ry+1) window of
// src around it. A 256-bin
// histogram slides along each row, and the median is tracked by the count of values below it, so a
// step costs 2(2ry+1) updates and a short walk whatever the window width.
inline void medianPass(unsigned char const* src, std::ptrdiff_t stride, int width, int height, unsigned char* dst,
                       std::ptrdiff_t dstStride, int rx, int ry) {
    int const innerWidth = width - 2 * rx;
    if (innerWidth <= 0 || height - 2 * ry <= 0) return;
    int const rows = 2 * ry + 1;
    std::int64_t const n = std::int64_t{2 * rx + 1} * rows;
    std::int64_t const k = n / 2;
    std::vector<std::int64_t> histogram(256);
    std::int64_t* const hist = histogram.data();

    for (int y = 0; y < height - 2 * ry; ++y) {
        unsigned char const* top = src + y * stride;
        unsigned char* out = dst + y * dstStride;
        std::fill(histogram.begin(), histogram.end(), 0);
        for (int i = 0; i < rows; ++i) {
            unsigned char const* row = top + i * stride;
            for (int j = 0; j <= 2 * rx; ++j) ++hist[row[j]];
        }
        // below = the number of window values smaller than m; m is the median while
        // below <= k < below + hist[m].
        int m = 0;
        std::int64_t below = 0;
        while (below + hist[m] <= k) below += hist[m++];
        out[0] = static_cast<unsigned char>(m);
        for (int x = 1; x < innerWidth; ++x) {
            unsigned char const* leave = top + (x - 1);
            unsigned char const* enter = top + (x + 2 * rx);
            for (int i = 0; i < rows; ++i) {
                unsigned const a = leave[i * stride], b = enter[i * stride];
                --hist[a];
                ++hist[b];
                below +=
                    static_cast<int>(b < static_cast<unsigned>(m)) - static_cast<int>(a < static_cast<unsigned>(m));
            }
            while (below > k) below -= hist[--m];
            while (below + hist[m] <= k) below += hist[m++];
            out[x] = static_cast<unsigned char>(m);
        }
    }
}

}  // namespace quorvex
