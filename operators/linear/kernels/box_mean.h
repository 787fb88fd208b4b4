#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quorvex {

namespace detail {

// Windows up to this size keep byte sums, and quotient times window, inside 32 bits.
constexpr int kMaxInt32ByteWindow = INT32_MAX / 256 - 1;

// Division of byte sums s <= 255 n by the window n. With m = ceil(2^k / n) = (2^k + e) / n,
// s m / 2^k = s / n + s e / (n 2^k), which stays below the next whole number while s e < 2^k, so the
// quotient is the high half of s m shifted right by k - 16; m must fit 16 bits. Windows for which no k
// works take the single-precision reciprocal and a remainder fix.
struct WindowDivisor {
    bool exact = false;
    std::uint16_t multiplier = 0;
    int shift = 0;

    explicit WindowDivisor(int n) {
        if (n < 1) return;
        std::uint64_t const largest = 255 * static_cast<std::uint64_t>(n);
        // The smallest k that works: a shift of 0 lets plain loops take the high half as it is.
        for (int k = 16; k <= 31 && !exact; ++k) {
            std::uint64_t const power = std::uint64_t{1} << k;
            std::uint64_t const m = (power + n - 1) / n;
            if (m > 0xFFFF) continue;
            if (largest * (m * n - power) < power) {
                exact = true;
                multiplier = static_cast<std::uint16_t>(m);
                shift = k - 16;
            }
        }
    }

    // s / n for an exact divisor and a sum s <= 255 n.
    std::uint32_t quotient(std::uint32_t s) const {
        return static_cast<std::uint32_t>((std::uint64_t{s} * multiplier) >> (16 + shift));
    }
};

// Row operations of the box mean in plain loops, any integer pixel type; S holds every sum exactly.
template <typename T, typename S>
struct PlainBoxRows {
    std::vector<S> sums;

    // row[rx .. rx + count) = truncated mean of the w = 2rx + 1 pixels around each, from the old row.
    void horizontal(T* row, int count, int w) {
        sums.resize(static_cast<std::size_t>(count));
        S s = 0;
        for (int j = 0; j < w; ++j) s += row[j];
        sums[0] = s;
        for (int x = 1; x < count; ++x) {
            s += static_cast<S>(row[x + w - 1]) - static_cast<S>(row[x - 1]);
            sums[static_cast<std::size_t>(x)] = s;
        }
        divide(sums.data(), row + w / 2, count, w);
    }
    static void add(S* col, T const* row, int count) {
        for (int x = 0; x < count; ++x) col[x] += row[x];
    }
    static void subtract(S* col, T const* row, int count) {
        for (int x = 0; x < count; ++x) col[x] -= row[x];
    }
    // Truncating quotients (C++ integer division truncates toward zero, as the mean does); byte sums
    // are never negative and take the window's multiplier where it has one.
    static void divide(S const* s, T* out, int count, int n) {
        if constexpr (sizeof(T) == 1) {
            WindowDivisor const d(n);
            if (d.exact) {
                for (int x = 0; x < count; ++x) out[x] = static_cast<T>(d.quotient(static_cast<std::uint32_t>(s[x])));
                return;
            }
        }
        for (int x = 0; x < count; ++x) out[x] = static_cast<T>(s[x] / static_cast<S>(n));
    }
    // One step of the vertical half: the entering row joins the sums, the means are written, the
    // leaving row leaves. `out` may be the entering row itself (a window one row high).
    void slide(S* col, T const* entering, T const* leaving, T* out, int count, int n) {
        add(col, entering, count);
        divide(col, out, count, n);
        subtract(col, leaving, count);
    }
};

// One pass as a single sweep from the top row down: each row gets its horizontal mean, joins the
// running column sums, and a row of vertical means is written as soon as its window is complete.
// In place (target null), the vertical half rewrites every column of rows ry..height-ry-1, keeping
// the last ry + 1 rows it replaced for the sums that still need them. With a target, only the inner
// columns of those rows are needed and go to the target (the plane is left half-filtered).
template <typename T, typename S, typename Rows>
void boxMeanSweep(T* plane, int width, int height, std::ptrdiff_t stride, int rx, int ry, T* target,
                  std::ptrdiff_t targetStride, Rows& rows) {
    int const w = 2 * rx + 1, h = 2 * ry + 1;
    int const innerWidth = width - 2 * rx;
    if (innerWidth <= 0 || height < h) return;
    bool const inPlace = target == nullptr;
    int const first = inPlace ? 0 : rx, count = inPlace ? width : innerWidth;
    std::size_t const rowBytes = static_cast<std::size_t>(width) * sizeof(T);
    std::vector<S> column(static_cast<std::size_t>(width), S(0));
    std::vector<T> ring(inPlace ? static_cast<std::size_t>(ry + 1) * static_cast<std::size_t>(width) : 0);
    auto saved = [&](int y) { return ring.data() + static_cast<std::size_t>(y % (ry + 1)) * width; };
    S* col = column.data() + first;
    for (int t = 0; t < height; ++t) {
        T* row = plane + t * stride;
        rows.horizontal(row, innerWidth, w);
        if (t < h - 1) {
            rows.add(col, row + first, count);
            continue;
        }
        int const y = t - ry, leaving = t - h + 1;
        T* out = inPlace ? plane + y * stride : target + (y - ry) * targetStride;
        if (inPlace) std::memcpy(saved(y), out, rowBytes);
        // Rows above ry are border rows that no vertical half rewrites.
        T const* old = inPlace && leaving >= ry ? saved(leaving) : plane + leaving * stride;
        rows.slide(col, row + first, old + first, out, count, h);
    }
}

// The same row operations for bytes in vectors, of 256 bits where simdLevel() allows them, else of
// the baseline; sums in 16 bits, so windows of at most 257 pixels. False (nothing done) otherwise.
bool boxMeanBytesInVectors(unsigned char* plane, int width, int height, std::ptrdiff_t stride, int rx, int ry,
                           unsigned char* target, std::ptrdiff_t targetStride);

}  // namespace detail

// One pass of the box mean over a padded plane of width x height. The horizontal half replaces, in every
// row (border rows too), the columns rx..width-rx-1 by the truncated mean of the 2rx+1 pixels around
// them; the vertical half then replaces, in every column (border columns too), the rows
// ry..height-ry-1 by the truncated mean of the 2ry+1 pixels above and below. Each half reads only values
// from before it. With target null the pass works in place; otherwise the plane's inner
// (width - 2rx) x (height - 2ry) result goes to target (row r at target + r * targetStride) and the plane
// is left in between. Sums are exact and the cost per pixel does not grow with the window.
template <typename T>
void boxMeanPass(T* plane, int width, int height, std::ptrdiff_t stride, int rx, int ry, T* target = nullptr,
                 std::ptrdiff_t targetStride = 0) {
    if constexpr (sizeof(T) == 1) {
        if (detail::boxMeanBytesInVectors(plane, width, height, stride, rx, ry, target, targetStride)) return;
        if (2 * std::int64_t{rx} + 1 <= detail::kMaxInt32ByteWindow &&
            2 * std::int64_t{ry} + 1 <= detail::kMaxInt32ByteWindow) {
            detail::PlainBoxRows<T, std::int32_t> rows;
            detail::boxMeanSweep<T, std::int32_t>(plane, width, height, stride, rx, ry, target, targetStride, rows);
            return;
        }
    }
    detail::PlainBoxRows<T, std::int64_t> rows;
    detail::boxMeanSweep<T, std::int64_t>(plane, width, height, stride, rx, ry, target, targetStride, rows);
}

}  // namespace quorvex
