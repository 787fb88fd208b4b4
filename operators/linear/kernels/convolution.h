#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "imagemodel/pixel_traits.h"

namespace quorvex {

// An integer convolution kernel: row-major weights of odd width and height, centred on
// (width/2, height/2); a response is truncated toward zero from sum/divisor + offset.
struct IntegerKernel {
    std::vector<int> weights;
    int width = 1;
    int height = 1;
    int divisor = 1;
    int offset = 0;

    int rx() const { return width / 2; }
    int ry() const { return height / 2; }
    int at(int row, int column) const { return weights[static_cast<std::size_t>(row) * width + column]; }
    std::int64_t sumAbs() const {
        std::int64_t s = 0;
        for (int w : weights) s += std::abs(std::int64_t{w});
        return s;
    }
};

namespace detail {

// The pixel type's conversion of trunc(sum / divisor + offset), the division and addition in double.
template <typename T, typename Acc>
inline T convolutionResponse(Acc sum, double divisor, double offset) {
    return PixelTraits<T>::truncate(static_cast<double>(sum) / divisor + offset);
}

// Plain path, any integer pixel type, output rows firstRow..lastRow-1: a row of accumulators gathers one
// tap at a time, so every inner loop runs along a row and vectorises. Acc must hold any sum exactly.
template <typename T, typename Acc>
void convolveRows(T const* src, std::ptrdiff_t srcStride, int width, T* dst, std::ptrdiff_t dstStride,
                  IntegerKernel const& k, int firstRow, int lastRow, std::vector<Acc>& acc) {
    int const outWidth = width - 2 * k.rx();
    if (outWidth <= 0) return;
    acc.resize(static_cast<std::size_t>(outWidth));
    double const divisor = k.divisor, offset = k.offset;
    for (int r = firstRow; r < lastRow; ++r) {
        std::fill(acc.begin(), acc.end(), Acc(0));
        Acc* a = acc.data();
        for (int i = 0; i < k.height; ++i) {
            T const* row = src + (r + i) * srcStride;
            for (int j = 0; j < k.width; ++j) {
                Acc const w = k.at(i, j);
                if (w == 0) continue;
                T const* p = row + j;
                for (int o = 0; o < outWidth; ++o) a[o] += w * static_cast<Acc>(p[o]);
            }
        }
        T* out = dst + r * dstStride;
        for (int o = 0; o < outWidth; ++o) out[o] = convolutionResponse<T>(a[o], divisor, offset);
    }
}

// Whether int32 sums of this kernel over bytes are exact, offset included.
inline bool byteSumsFitInt32(IntegerKernel const& k) {
    std::int64_t const bound = 255 * k.sumAbs() + std::abs(std::int64_t{k.offset}) * std::abs(std::int64_t{k.divisor});
    return bound <= INT32_MAX;
}

// Vector path for bytes on processors with 8-bit dot products; false (nothing written) when the
// processor or the kernel does not allow it. Results are those of convolveRows.
bool convolveBytesVector(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                         std::ptrdiff_t dstStride, IntegerKernel const& k);

template <typename T>
void convolvePlain(T const* src, std::ptrdiff_t srcStride, int width, int height, T* dst, std::ptrdiff_t dstStride,
                   IntegerKernel const& k) {
    int const rows = height - 2 * k.ry();
    if (std::is_same_v<T, unsigned char> && byteSumsFitInt32(k)) {
        std::vector<std::int32_t> acc;
        convolveRows(src, srcStride, width, dst, dstStride, k, 0, rows, acc);
    } else {
        std::vector<typename PixelTraits<T>::Accumulator> acc;
        convolveRows(src, srcStride, width, dst, dstStride, k, 0, rows, acc);
    }
}

}  // namespace detail

// One convolution pass: src is a width x height plane that carries the kernel's radius of border on
// each side; dst receives the (width - 2 rx) x (height - 2 ry) responses, row r of them at
// dst + r * dstStride. Each response is the pixel type's conversion of trunc(sum / divisor + offset)
// with the division in double; the sums are exact (64-bit where 32 bits could overflow). src and dst
// must not overlap.
template <typename T>
void convolve(T const* src, std::ptrdiff_t srcStride, int width, int height, T* dst, std::ptrdiff_t dstStride,
              IntegerKernel const& k) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (detail::convolveBytesVector(src, srcStride, width, height, dst, dstStride, k)) return;
    }
    detail::convolvePlain(src, srcStride, width, height, dst, dstStride, k);
}

}  // namespace quorvex
