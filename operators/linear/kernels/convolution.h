#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "imagemodel/pixel_traits.h"
#include "operators/linear/kernels/padded_plane.h"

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

// Whether int32 sums of this kernel over bytes, taken `scale` times, are exact with the offset times
// the divisor added, and stay so with one divisor more (the vector quotients' remainder test).
inline bool byteSumsFitInt32(IntegerKernel const& k, int scale = 1) {
    std::int64_t const d = std::abs(std::int64_t{k.divisor});
    std::int64_t const bound = scale * (255 * k.sumAbs() + (std::abs(std::int64_t{k.offset}) + 1) * d);
    return bound <= INT32_MAX;
}

// The kernel rewritten so that a convolution does less work where the kernel is symmetric. The sum at
// an output is taken in three stages over the window whose top row is kernel row 0:
//  1. inputs: at every column, input m is window row a, or row a plus or minus row b;
//  2. responses: response c at a column is the sum over inputs m of weight(c, m) * input m there;
//  3. the sum is that of every tap's response at the output's column + dx - rx, each with its sign.
// The result is `scale` times the kernel's sum. A point-symmetric kernel (k(i, j) = k(-i, -j)) or an
// odd one (k(i, j) = -k(-i, -j)) folds each pair of rows i and -i into their sum and difference, whose
// responses are even or odd in j, so every response serves the columns j and -j: about half the
// multiplies, and a quarter where the kernel is also mirror-symmetric and the differences vanish.
// Inputs and responses that carry only zeros are dropped; equal (or opposite) responses are shared.
struct FoldedKernel {
    struct Input {
        int a = 0, b = -1;  // window rows; b < 0: row a alone
        int sign = 1;       // row a + sign * row b
    };
    struct Tap {
        int response = 0, dx = 0, sign = 1;
    };
    std::vector<Input> inputs;
    std::vector<int> weights;  // responses x inputs, row-major
    int responses = 0;
    std::vector<Tap> taps;
    int scale = 1;
    int rx = 0, ry = 0;

    int weight(int c, int m) const { return weights[static_cast<std::size_t>(c) * inputs.size() + m]; }
    // Whether every weight fits 16 bits, as the vector paths multiply them.
    bool weightsFit16() const;
};

FoldedKernel foldKernel(IntegerKernel const& k);

// Output columns of one stripe of the folded convolution: its inputs and responses stay in the
// first-level cache while the stripe is worked.
inline int foldedStripe(FoldedKernel const& f, std::size_t bytesPerValue) {
    std::size_t const rows = f.inputs.size() + static_cast<std::size_t>(f.responses);
    std::size_t const columns = (24 * 1024) / (bytesPerValue * std::max<std::size_t>(rows, 1));
    return static_cast<int>(std::clamp<std::size_t>(columns / 32 * 32, 64, 2048));
}

// The folded convolution in plain loops for integer pixels: inputs of type R hold any row sum exactly,
// sums run in the unsigned U, whose wrap-around is harmless because the final sum fits the signed type
// of U. Results are those of convolveRows.
template <typename T, typename R, typename U>
void convolveFolded(T const* src, std::ptrdiff_t srcStride, int width, int height, T* dst, std::ptrdiff_t dstStride,
                    IntegerKernel const& k, FoldedKernel const& f) {
    using S = std::make_signed_t<U>;
    int const outWidth = width - 2 * f.rx, rows = height - 2 * f.ry;
    if (outWidth <= 0 || rows <= 0) return;
    int const stripe = foldedStripe(f, sizeof(U));
    std::size_t const span = static_cast<std::size_t>(stripe + 2 * f.rx);
    std::size_t const inputCount = f.inputs.size();
    std::vector<R> inputs(inputCount * span);
    std::vector<U> responses(static_cast<std::size_t>(f.responses) * span), sums(static_cast<std::size_t>(stripe));
    double const divisor = k.divisor, offset = k.offset;
    for (int r = 0; r < rows; ++r)
        for (int x0 = 0; x0 < outWidth; x0 += stripe) {
            int const n = std::min(stripe, outWidth - x0), columns = n + 2 * f.rx;
            T const* top = src + r * srcStride + x0;
            for (std::size_t m = 0; m < inputCount; ++m) {
                FoldedKernel::Input const& in = f.inputs[m];
                R* v = inputs.data() + m * span;
                T const* a = top + in.a * srcStride;
                if (in.b < 0) {
                    for (int c = 0; c < columns; ++c) v[c] = static_cast<R>(a[c]);
                } else {
                    T const* b = top + in.b * srcStride;
                    if (in.sign > 0)
                        for (int c = 0; c < columns; ++c) v[c] = static_cast<R>(static_cast<R>(a[c]) + b[c]);
                    else
                        for (int c = 0; c < columns; ++c) v[c] = static_cast<R>(static_cast<R>(a[c]) - b[c]);
                }
            }
            for (int c = 0; c < f.responses; ++c) {
                U* t = responses.data() + static_cast<std::size_t>(c) * span;
                std::fill(t, t + columns, U(0));
                for (std::size_t m = 0; m < inputCount; ++m) {
                    U const w = static_cast<U>(f.weight(c, static_cast<int>(m)));
                    if (w == 0) continue;
                    R const* v = inputs.data() + m * span;
                    for (int x = 0; x < columns; ++x) t[x] += w * static_cast<U>(v[x]);
                }
            }
            U* s = sums.data();
            std::fill(s, s + n, U(0));
            for (FoldedKernel::Tap const& tap : f.taps) {
                U const* t = responses.data() + static_cast<std::size_t>(tap.response) * span + tap.dx;
                if (tap.sign > 0)
                    for (int o = 0; o < n; ++o) s[o] += t[o];
                else
                    for (int o = 0; o < n; ++o) s[o] -= t[o];
            }
            T* out = dst + r * dstStride + x0;
            for (int o = 0; o < n; ++o)
                out[o] = convolutionResponse<T>(static_cast<S>(s[o]) / f.scale, divisor, offset);
        }
}

// The largest magnitude a partial sum of the folded convolution of bytes can reach: every tap's
// response weighs inputs of at most 255 (a row, a difference) or 510 (a sum of two rows).
std::int64_t foldedByteBound(FoldedKernel const& f);

// Whether single precision runs the folded convolution of bytes exactly: every partial sum is a whole
// number below 2^24, and n = sum + offset * divisor stays below 2^22 for the quotient test in float.
inline bool foldedBytesFitFloat(IntegerKernel const& k, FoldedKernel const& f) {
    std::int64_t const bound = foldedByteBound(f);
    std::int64_t const n = bound / f.scale + std::abs(std::int64_t{k.offset}) * std::abs(std::int64_t{k.divisor});
    return k.divisor > 0 && bound < (std::int64_t{1} << 24) && n + 1 < (std::int64_t{1} << 22);
}

// The folded convolution of bytes in single precision, for kernels that foldedBytesFitFloat: every
// product and partial sum is a whole number that float holds exactly, so the sums are those of the
// integer path. In generic vectors of four floats, which every target's vector unit runs: the path
// without vector instructions of its own. Results are those of convolveRows.
void convolveFoldedFloat(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                         std::ptrdiff_t dstStride, IntegerKernel const& k, FoldedKernel const& f);

// Bytes in 16-bit lanes, eight to a baseline register, for a kernel mirror-symmetric in its rows and
// in its columns with weights of 0 .. 65535 and a positive centre, whose sums of bytes stay below
// 2^22, where a separable estimate of every sum is proven close enough (see convolution.cpp).
// False, with nothing written, for any other kernel. Results are those of convolveRows.
bool convolveWrappedBytes(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                          std::ptrdiff_t dstStride, IntegerKernel const& k);

// Vector paths for bytes, chosen by simdLevel(): 8-bit dot products on AVX-512 processors that have
// them, the folded convolution with 16-bit multiplies on AVX2. False (nothing written) when the level
// or the kernel does not allow one. Results are those of convolveRows.
bool convolveBytesVector(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                         std::ptrdiff_t dstStride, IntegerKernel const& k);

// The same for a width x height plane without a border, read as if padded by mirroring with the kernel's
// radius; dst receives width x height responses. False (nothing written) where the padded plane would
// take another path.
bool convolveMirroredBytesVector(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height,
                                 unsigned char* dst, std::ptrdiff_t dstStride, IntegerKernel const& k);

// One tap at a time over a row of accumulators, for any kernel.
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

// The path without vector instructions: for bytes the sums in 16-bit lanes where the kernel allows,
// else the folded convolution for integer pixels whose sums it can hold (bytes in floats where those
// hold every sum exactly), else the plain one.
template <typename T>
void convolvePortable(T const* src, std::ptrdiff_t srcStride, int width, int height, T* dst,
                      std::ptrdiff_t dstStride, IntegerKernel const& k) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (convolveWrappedBytes(src, srcStride, width, height, dst, dstStride, k)) return;
    }
    if constexpr (std::is_integral_v<T>) {
        FoldedKernel const f = foldKernel(k);
        if constexpr (sizeof(T) == 1) {
            if (foldedBytesFitFloat(k, f)) {
                convolveFoldedFloat(src, srcStride, width, height, dst, dstStride, k, f);
                return;
            }
            if (byteSumsFitInt32(k, f.scale)) {
                convolveFolded<T, std::int32_t, std::uint32_t>(src, srcStride, width, height, dst, dstStride, k, f);
                return;
            }
        }
        // Sums of pixels below 2^31 under weights below 2^29 in all stay far inside 64 bits.
        if (sizeof(T) <= 4 && k.sumAbs() < (std::int64_t{1} << 29)) {
            convolveFolded<T, std::int64_t, std::uint64_t>(src, srcStride, width, height, dst, dstStride, k, f);
            return;
        }
    }
    convolvePlain(src, srcStride, width, height, dst, dstStride, k);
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
    detail::convolvePortable(src, srcStride, width, height, dst, dstStride, k);
}

// One convolution pass over a width x height plane without a border, read as if padded by mirroring
// with the kernel's radius (as PaddedPlane pads it); dst receives width x height responses. The path
// that reads the plane itself spares the padded copy; the others read one. src and dst must not overlap.
template <typename T>
void convolveMirrored(T const* src, std::ptrdiff_t srcStride, int width, int height, T* dst,
                      std::ptrdiff_t dstStride, IntegerKernel const& k) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (detail::convolveMirroredBytesVector(src, srcStride, width, height, dst, dstStride, k)) return;
    }
    PaddedPlane<T> const padded(src, width, height, srcStride, k.rx(), k.ry());
    convolve(padded.data(), padded.stride(), padded.width(), padded.height(), dst, dstStride, k);
}

}  // namespace quorvex
