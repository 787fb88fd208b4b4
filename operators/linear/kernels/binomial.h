#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "imagemodel/mirror.h"

namespace quorvex {

namespace detail {

// (a + 2b + c) >> 2: byte sums fit 16 bits; wider pixels sum in 64 bits so that no sum overflows.
template <typename T>
[[gnu::always_inline]] inline T binomialTap(T a, T b, T c) {
    using S = std::conditional_t<sizeof(T) == 1, std::uint16_t, std::int64_t>;
    return static_cast<T>(static_cast<S>(S(a) + S(2 * S(b)) + S(c)) >> 2);
}

// The row work of the sweeps below in plain loops. The horizontal results of a row ("lines") are kept
// in a form of the row type's choosing, converted with toLine and storeLine: here the values
// themselves; the byte rows keep their complements, which their arithmetic prefers.
template <typename T>
struct PlainBinomialRows {
    static T toLine(T value) { return value; }
    // line[i] = tap(row[i - 1], row[i], row[i + 1]) for i in [0, n); row[-1] and row[n] are read.
    [[gnu::always_inline]] static void horizontal(T const* row, int n, T* line) {
        for (int i = 0; i < n; ++i) line[i] = binomialTap(row[i - 1], row[i], row[i + 1]);
    }
    // out[i] = tap(up[i], centre[i], down[i]); out may be none of the lines.
    [[gnu::always_inline]] static void vertical(T const* up, T const* centre, T const* down, int n, T* out) {
        for (int i = 0; i < n; ++i) out[i] = binomialTap(up[i], centre[i], down[i]);
    }
    // The values of n line entries written to out.
    [[gnu::always_inline]] static void storeLine(T const* line, int n, T* out) {
        std::memcpy(out, line, static_cast<std::size_t>(n) * sizeof(T));
    }
};

// Bytes by halving averages, the same values without 16-bit sums, so that the loops vectorize as byte
// averages. (a + 2b + c) >> 2 equals the halving ((a + c) >> 1 + b) >> 1: with a + c = 2m + r (r 0 or
// 1), a quarter of 2m + r + 2b is half of m + b plus at most a quarter, which never lifts the floor.
// The rounding-up average avg(x, y) = (x + y + 1) >> 1, the one vector units have, halves the
// complements: avg(~x, ~y) = ~((x + y) >> 1). So the lines hold complemented horizontal results,
// ~h = avg(avg(~a, ~c), ~b), and the vertical half is out = ~avg(avg(~hUp, ~hDown), ~hCentre).
struct ByteBinomialRows {
    using Byte = unsigned char;
    [[gnu::always_inline]] static Byte toLine(Byte value) { return static_cast<Byte>(~value); }
    [[gnu::always_inline]] static Byte average(Byte x, Byte y) {
        return static_cast<Byte>((unsigned{x} + unsigned{y} + 1) >> 1);
    }
    [[gnu::always_inline]] static void horizontal(Byte const* __restrict row, int n, Byte* __restrict line) {
        for (int i = 0; i < n; ++i)
            line[i] = average(average(toLine(row[i - 1]), toLine(row[i + 1])), toLine(row[i]));
    }
    [[gnu::always_inline]] static void vertical(Byte const* __restrict up, Byte const* __restrict centre,
                                                Byte const* __restrict down, int n, Byte* __restrict out) {
        for (int i = 0; i < n; ++i) out[i] = toLine(average(average(up[i], down[i]), centre[i]));
    }
    [[gnu::always_inline]] static void storeLine(Byte const* __restrict line, int n, Byte* __restrict out) {
        for (int i = 0; i < n; ++i) out[i] = toLine(line[i]);
    }
};

template <typename T>
using BinomialRows = std::conditional_t<std::is_same_v<T, unsigned char>, ByteBinomialRows, PlainBinomialRows<T>>;

// Three lines of width entries: on the stack for the usual widths, so a run allocates nothing.
template <typename T>
class BinomialLines {
public:
    explicit BinomialLines(int width) {
        std::size_t const n = 3 * static_cast<std::size_t>(width);
        if (n > kLocal) heap_.reset(new T[n]);
        data_ = heap_ ? heap_.get() : local_;
    }
    T* line(int i, int width) { return data_ + static_cast<std::ptrdiff_t>(i) * width; }

private:
    static constexpr std::size_t kLocal = 12288 / sizeof(T);
    T local_[kLocal];
    std::unique_ptr<T[]> heap_;
    T* data_;
};

// The body of binomialPass. One sweep from the top over a ring of three lines: a row's vertical half
// follows as soon as the row below it has had its horizontal half. In place, a row is written only once
// the line of the row below has been read, so every vertical half sees the rows as the horizontal half
// left them; the first and last rows get their horizontal half alone.
template <typename Rows, typename T>
[[gnu::always_inline]] inline void binomialPaddedSweep(T* plane, int width, int height, std::ptrdiff_t stride,
                                                       T* target, std::ptrdiff_t targetStride) {
    if (width < 3 || height < 3) return;
    bool const inPlace = target == nullptr;
    BinomialLines<T> lines(width);
    auto horizontal = [&](int y, T* line) {
        T const* row = plane + y * stride;
        line[0] = Rows::toLine(row[0]);  // the border columns keep their values for the vertical half
        line[width - 1] = Rows::toLine(row[width - 1]);
        Rows::horizontal(row + 1, width - 2, line + 1);
    };
    T* up = lines.line(0, width);
    T* centre = lines.line(1, width);
    T* down = lines.line(2, width);
    horizontal(0, up);
    if (inPlace) Rows::storeLine(up + 1, width - 2, plane + 1);
    horizontal(1, centre);
    for (int y = 2; y < height; ++y) {
        horizontal(y, down);
        if (inPlace)
            Rows::vertical(up, centre, down, width, plane + (y - 1) * stride);
        else
            Rows::vertical(up + 1, centre + 1, down + 1, width - 2, target + (y - 2) * targetStride);
        T* const spare = up;
        up = centre;
        centre = down;
        down = spare;
    }
    if (inPlace) Rows::storeLine(centre + 1, width - 2, plane + (height - 1) * stride + 1);
}

// The body of binomialMirrored: the same ring over the rows of the plane itself, the edge rows and
// columns read as the mirror border would hold them (the edge pixel repeated). dst row y is written
// after src row y + 1 has been read, so dst may be src.
template <typename Rows, typename T>
[[gnu::always_inline]] inline void binomialMirroredSweep(T const* src, int width, int height, std::ptrdiff_t srcStride,
                                                         T* dst, std::ptrdiff_t dstStride) {
    if (width < 1 || height < 1) return;
    BinomialLines<T> lines(width);
    auto horizontal = [&](int y, T* line) {
        T const* row = src + y * srcStride;
        line[0] = Rows::toLine(binomialTap(row[mirrorIndex(-1, width)], row[0], row[mirrorIndex(1, width)]));
        if (width > 1)
            line[width - 1] = Rows::toLine(binomialTap(row[width - 2], row[width - 1], row[mirrorIndex(width, width)]));
        if (width > 2) Rows::horizontal(row + 1, width - 2, line + 1);
    };
    horizontal(0, lines.line(0, width));
    for (int y = 0; y < height; ++y) {
        T* const centre = lines.line(y % 3, width);
        T* const up = y > 0 ? lines.line((y + 2) % 3, width) : centre;  // row -1 mirrors row 0
        T* down = centre;                                                  // row height mirrors row height - 1
        if (y + 1 < height) {
            down = lines.line((y + 1) % 3, width);  // the slot of row y - 2, no longer needed
            horizontal(y + 1, down);
        }
        Rows::vertical(up, centre, down, width, dst + y * dstStride);
    }
}

// The sweeps for bytes built for AVX2 where simdLevel() allows it; false (nothing done) otherwise.
bool binomialBytesVector(unsigned char* plane, int width, int height, std::ptrdiff_t stride, unsigned char* target,
                         std::ptrdiff_t targetStride);
bool binomialMirroredBytesVector(unsigned char const* src, int width, int height, std::ptrdiff_t srcStride,
                                 unsigned char* dst, std::ptrdiff_t dstStride);

}  // namespace detail

// One pass of the [1 2 1] smoother over a padded plane of width x height (one pixel of border): every
// row (border rows too) gets, at columns 1..width-2, (left + 2 centre + right) >> 2, then every column
// (border columns too) gets the same along it at rows 1..height-2, from the rows as the first half left
// them. The shift is arithmetic, so negative sums round toward minus infinity. Byte sums stay in 16
// bits; wider pixels sum in 64 bits so that no sum overflows.
// With target null the pass works in place; otherwise the inner (width - 2) x (height - 2) result goes
// to target (row r at target + r * targetStride) and the plane is left as it was.
template <typename T>
void binomialPass(T* plane, int width, int height, std::ptrdiff_t stride, T* target = nullptr,
                  std::ptrdiff_t targetStride = 0) {
    if constexpr (sizeof(T) == 1) {
        if (detail::binomialBytesVector(plane, width, height, stride, target, targetStride)) return;
    }
    detail::binomialPaddedSweep<detail::BinomialRows<T>>(plane, width, height, stride, target, targetStride);
}

// One pass over a width x height plane with the mirror border (mirrorPad, one pixel) implied rather
// than stored: dst gets exactly what binomialPass with a target gives on the padded copy, without the
// copy. dst may be src (with the same stride).
template <typename T>
void binomialMirrored(T const* src, int width, int height, std::ptrdiff_t srcStride, T* dst,
                      std::ptrdiff_t dstStride) {
    if constexpr (sizeof(T) == 1) {
        if (detail::binomialMirroredBytesVector(src, width, height, srcStride, dst, dstStride)) return;
    }
    detail::binomialMirroredSweep<detail::BinomialRows<T>>(src, width, height, srcStride, dst, dstStride);
}

}  // namespace quorvex
