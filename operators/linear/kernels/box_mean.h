#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quorvex {

namespace detail {

// Windows up to this size keep byte sums, and quotient times window, inside 32 bits.
constexpr int kMaxInt32ByteWindow = INT32_MAX / 256 - 1;

// Truncating quotients of a row of sums by n (n >= 1). For byte sums the estimate in single precision
// is within one of the quotient and the remainder test puts it right, so the loop vectorises.
template <typename T, typename S>
void divideRow(S const* sums, T* out, int count, S n) {
    if constexpr (std::is_same_v<S, std::int32_t>) {
        float const inverse = 1.0f / static_cast<float>(n);
        for (int x = 0; x < count; ++x) {
            std::int32_t const s = sums[x];
            std::int32_t q = static_cast<std::int32_t>(static_cast<float>(s) * inverse);
            std::int32_t const r = s - q * n;
            q += (r >= n) - (r < 0);
            out[x] = static_cast<T>(q);
        }
    } else {
        for (int x = 0; x < count; ++x) out[x] = static_cast<T>(sums[x] / n);
    }
}

template <typename T, typename S>
void boxMeanPassWith(T* plane, int width, int height, std::ptrdiff_t stride, int rx, int ry) {
    int const w = 2 * rx + 1, h = 2 * ry + 1;
    int const innerWidth = width - 2 * rx, innerHeight = height - 2 * ry;
    if (innerWidth <= 0 || innerHeight <= 0) return;

    std::vector<S> sums(static_cast<std::size_t>(std::max(innerWidth, width)));
    // Horizontal: running sums along each row, written back once the row is done.
    for (int y = 0; y < height; ++y) {
        T* row = plane + y * stride;
        S s = 0;
        for (int j = 0; j < w; ++j) s += row[j];
        sums[0] = s;
        for (int x = 1; x < innerWidth; ++x) {
            s += static_cast<S>(row[x + 2 * rx]) - static_cast<S>(row[x - 1]);
            sums[static_cast<std::size_t>(x)] = s;
        }
        divideRow(sums.data(), row + rx, innerWidth, static_cast<S>(w));
    }

    // Vertical: running column sums across the whole row. Row y is rewritten while rows up to y + ry are
    // still needed in their old state, so the last ry + 1 old rows are kept in a ring.
    std::vector<T> ring(static_cast<std::size_t>(ry + 1) * static_cast<std::size_t>(width));
    auto saved = [&](int y) { return ring.data() + static_cast<std::size_t>(y % (ry + 1)) * width; };
    std::fill(sums.begin(), sums.begin() + width, S(0));
    S* col = sums.data();
    for (int i = 0; i < h; ++i) {
        T const* row = plane + i * stride;
        for (int x = 0; x < width; ++x) col[x] += row[x];
    }
    for (int y = ry; y < height - ry; ++y) {
        T* row = plane + y * stride;
        if (y > ry) {
            T const* enter = plane + (y + ry) * stride;
            T const* leave = y - ry - 1 >= ry ? saved(y - ry - 1) : plane + (y - ry - 1) * stride;
            for (int x = 0; x < width; ++x) col[x] += static_cast<S>(enter[x]) - static_cast<S>(leave[x]);
        }
        std::memcpy(saved(y), row, static_cast<std::size_t>(width) * sizeof(T));
        divideRow(col, row, width, static_cast<S>(h));
    }
}

}  // namespace detail

// One pass of the box mean over a padded plane of width x height, in place. The horizontal half
// replaces, in every row (border rows too), the columns rx..width-rx-1 by the truncated mean of the
// 2rx+1 pixels around them; the vertical half then replaces, in every column (border columns too),
// the rows ry..height-ry-1 by the truncated mean of the 2ry+1 pixels above and below. Each half reads
// only values from before it. Sums are exact; cost per pixel does not depend on the window.
// T is an integer pixel type.
template <typename T>
void boxMeanPass(T* plane, int width, int height, std::ptrdiff_t stride, int rx, int ry) {
    // 32-bit sums for bytes where they cannot overflow (they vectorise better), 64-bit otherwise.
    if constexpr (sizeof(T) == 1) {
        if (2 * std::int64_t{rx} + 1 <= detail::kMaxInt32ByteWindow &&
            2 * std::int64_t{ry} + 1 <= detail::kMaxInt32ByteWindow) {
            detail::boxMeanPassWith<T, std::int32_t>(plane, width, height, stride, rx, ry);
            return;
        }
    }
    detail::boxMeanPassWith<T, std::int64_t>(plane, width, height, stride, rx, ry);
}

}  // namespace quorvex
