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
void convolveInnerRows(T const* src, T* dst, int width, std::ptrdiff_t stride, IntegerKernel const& k, int firstRow,
                       int lastRow, std::vector<Acc>& acc) {
    int const rx = k.rx(), ry = k.ry();
    int const outWidth = width - 2 * rx;
    if (outWidth <= 0) return;
    acc.assign(static_cast<std::size_t>(outWidth), Acc(0));
    double const divisor = k.divisor, offset = k.offset;
    for (int y = firstRow; y < lastRow; ++y) {
        std::fill(acc.begin(), acc.end(), Acc(0));
        Acc* a = acc.data();
        for (int i = 0; i < k.height; ++i) {
            T const* row = src + (y - ry + i) * stride;
            for (int j = 0; j < k.width; ++j) {
                Acc const w = k.at(i, j);
                if (w == 0) continue;
                T const* p = row + j;
                for (int o = 0; o < outWidth; ++o) a[o] += w * static_cast<Acc>(p[o]);
            }
        }
        T* out = dst + y * stride + rx;
        for (int o = 0; o < outWidth; ++o) out[o] = convolutionResponse<T>(a[o], divisor, offset);
    }
}

// Whether int32 sums of this kernel over bytes are exact, offset included.
inline bool byteSumsFitInt32(IntegerKernel const& k) {
    std::int64_t const bound = 255 * k.sumAbs() + std::abs(std::int64_t{k.offset}) * std::abs(std::int64_t{k.divisor});
    return bound <= INT32_MAX;
}

// Vector path for bytes on processors with 8-bit dot products; false (nothing written) when the
// processor or the kernel does not allow it. Results are those of convolveInnerRows.
bool convolveBytesVector(unsigned char const* src, unsigned char* dst, int width, int height, std::ptrdiff_t stride,
                         IntegerKernel const& k);

template <typename T>
void convolveInnerPlain(T const* src, T* dst, int width, int height, std::ptrdiff_t stride, IntegerKernel const& k) {
    if (std::is_same_v<T, unsigned char> && byteSumsFitInt32(k)) {
        std::vector<std::int32_t> acc;
        convolveInnerRows(src, dst, width, stride, k, k.ry(), height - k.ry(), acc);
    } else {
        std::vector<typename PixelTraits<T>::Accumulator> acc;
        convolveInnerRows(src, dst, width, stride, k, k.ry(), height - k.ry(), acc);
    }
}

}  // namespace detail

// One convolution pass over a padded plane of width x height (the kernel's radius of border on each
// side): every inner pixel of dst (rows ry..height-ry-1, columns rx..width-rx-1) receives the response
// of src around it; the border of dst is not touched. src and dst must not overlap. The sums are exact
// (64-bit where 32 bits could overflow).
template <typename T>
void convolveInner(T const* src, T* dst, int width, int height, std::ptrdiff_t stride, IntegerKernel const& k) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (detail::convolveBytesVector(src, dst, width, height, stride, k)) return;
    }
    detail::convolveInnerPlain(src, dst, width, height, stride, k);
}

}  // namespace quorvex
