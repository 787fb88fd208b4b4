#include "operators/linear/kernels/box_mean.h"

#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/portable_lanes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_HAVE_AVX2_BOX_ROWS 1
#endif

namespace quorvex::detail {

namespace {

// The divisor of the window the row operations last divided by.
struct CurrentWindow {
    int window = 0;
    WindowDivisor divisor{1};

    void prepare(int n) {
        if (n == window) return;
        window = n;
        divisor = WindowDivisor(n);
    }
};

// Byte rows with 16-bit sums in plain loops over whole rows, which the compiler turns into vectors
// of the baseline, and the sums of short windows in such vectors: no instruction set named.
struct PortableByteRows : CurrentWindow {
    using Sums = lanes::U16x8;
    std::vector<std::uint16_t> pairs, wide, sums, high;

    // out[x] = s[x] / window, truncated. The high half of the product comes apart from the shift,
    // which the compiler would otherwise fold into a shift of the full 32-bit product. Without a
    // multiplier, the single-precision reciprocal is never above the quotient of a 16-bit sum by at
    // most 257 and at most one below it.
    void divide(std::uint16_t const* __restrict s, unsigned char* __restrict out, int count) {
        std::uint16_t const m = divisor.multiplier;
        if (divisor.exact && divisor.shift == 0) {
            for (int x = 0; x < count; ++x) out[x] = static_cast<unsigned char>((std::uint32_t{s[x]} * m) >> 16);
        } else if (divisor.exact) {
            high.resize(static_cast<std::size_t>(count));
            std::uint16_t* __restrict h = high.data();
            int const k = divisor.shift;
            for (int x = 0; x < count; ++x) h[x] = static_cast<std::uint16_t>((std::uint32_t{s[x]} * m) >> 16);
            for (int x = 0; x < count; ++x) out[x] = static_cast<unsigned char>(h[x] >> k);
        } else {
            float const inverse = 1.0f / static_cast<float>(window);
            int const n = window;
            for (int x = 0; x < count; ++x) {
                int const q = static_cast<int>(static_cast<float>(s[x]) * inverse);
                out[x] = static_cast<unsigned char>(q + (s[x] - q * n >= n));
            }
        }
    }

    // row[rx + x] for x < count gets the mean of row[x .. x + w - 1]; the row is read before it is written.
    void horizontal(unsigned char* row, int count, int w) {
        prepare(w);
        int const rx = w / 2, width = count + w - 1;
        sums.resize(static_cast<std::size_t>(count));
        std::uint16_t* __restrict s = sums.data();
        if (w <= 33) {
            // Pair sums p[x] = row[x] + row[x + 1]; a mean is rx of them and the last pixel, summed
            // sixteen at a time in registers.
            pairs.resize(static_cast<std::size_t>(width));
            wide.resize(static_cast<std::size_t>(count));
            std::uint16_t* __restrict p = pairs.data();
            std::uint16_t* __restrict last = wide.data();
            for (int x = 0; x + 1 < width; ++x) p[x] = static_cast<std::uint16_t>(row[x] + row[x + 1]);
            for (int x = 0; x < count; ++x) last[x] = row[x + 2 * rx];
            int x = 0;
            for (; x + 16 <= count; x += 16) {
                Sums s0 = lanes::load<Sums>(last + x), s1 = lanes::load<Sums>(last + x + 8);
                for (int t = 0; t < rx; ++t) {
                    s0 += lanes::load<Sums>(p + x + 2 * t);
                    s1 += lanes::load<Sums>(p + x + 8 + 2 * t);
                }
                lanes::store(s + x, s0);
                lanes::store(s + x + 8, s1);
            }
            for (; x < count; ++x) {
                int v = last[x];
                for (int t = 0; t < rx; ++t) v += p[x + 2 * t];
                s[x] = static_cast<std::uint16_t>(v);
            }
        } else {
            // Long windows: a running sum along the row.
            int v = 0;
            for (int j = 0; j < w; ++j) v += row[j];
            s[0] = static_cast<std::uint16_t>(v);
            for (int x = 1; x < count; ++x) {
                v += row[x + w - 1] - row[x - 1];
                s[x] = static_cast<std::uint16_t>(v);
            }
        }
        divide(s, row + rx, count);
    }

    static void add(std::uint16_t* __restrict col, unsigned char const* __restrict row, int count) {
        for (int x = 0; x < count; ++x) col[x] = static_cast<std::uint16_t>(col[x] + row[x]);
    }

    void slide(std::uint16_t* col, unsigned char const* entering, unsigned char const* leaving, unsigned char* out,
               int count, int n) {
        prepare(n);
        if (divisor.exact && divisor.shift == 0 && out != entering) {
            std::uint16_t const m = divisor.multiplier;
            for (int x = 0; x < count; ++x) {
                auto const c = static_cast<std::uint16_t>(col[x] + entering[x]);
                out[x] = static_cast<unsigned char>((std::uint32_t{c} * m) >> 16);
                col[x] = static_cast<std::uint16_t>(c - leaving[x]);
            }
            return;
        }
        add(col, entering, count);
        divide(col, out, count);
        for (int x = 0; x < count; ++x) col[x] = static_cast<std::uint16_t>(col[x] - leaving[x]);
    }
};

}  // namespace

#ifdef QV_HAVE_AVX2_BOX_ROWS

namespace {

#define QV_BOX_TARGET gnu::target("avx2")

// Byte rows with 16-bit sums, 16 or 32 pixels at a time; the ends of a row fall back to plain loops.
struct VectorByteRows : CurrentWindow {
    std::vector<std::uint16_t> sums;  // the row's pair sums, or its running sums for long windows

    // Quotients of eight sums for the windows without a multiplier. For sums below 2^16 and divisors up
    // to 257 the product with the single-precision reciprocal is never above the quotient and at most
    // one below it; a remainder of n or more puts it right.
    [[QV_BOX_TARGET]] static __m256i quotientsInFloat(__m256i s, __m256 inverse, __m256i n, __m256i nMinusOne) {
        __m256i const q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s), inverse));
        __m256i const r = _mm256_sub_epi32(s, _mm256_mullo_epi32(q, n));
        return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, nMinusOne));
    }

    // Means of sixteen sums, as sixteen 16-bit values.
    [[QV_BOX_TARGET, gnu::always_inline]] __m256i means(__m256i s) const {
        if (divisor.exact)
            return _mm256_srl_epi16(_mm256_mulhi_epu16(s, _mm256_set1_epi16(static_cast<short>(divisor.multiplier))),
                                    _mm_cvtsi32_si128(divisor.shift));
        __m256 const inverse = _mm256_set1_ps(1.0f / static_cast<float>(window));
        __m256i const n = _mm256_set1_epi32(window), below = _mm256_set1_epi32(window - 1);
        __m256i const q0 = quotientsInFloat(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(s)), inverse, n, below);
        __m256i const q1 = quotientsInFloat(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(s, 1)), inverse, n, below);
        return _mm256_permute4x64_epi64(_mm256_packus_epi32(q0, q1), 0xD8);
    }

    // 32 means as bytes (each fits one).
    [[QV_BOX_TARGET, gnu::always_inline]] void storeMeans(__m256i s0, __m256i s1, unsigned char* out) const {
        __m256i const bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(means(s0), means(s1)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    }

    [[QV_BOX_TARGET, gnu::always_inline]] static __m256i widen(unsigned char const* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(p)));
    }
    [[QV_BOX_TARGET, gnu::always_inline]] static __m256i load(std::uint16_t const* p) {
        return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p));
    }
    [[QV_BOX_TARGET, gnu::always_inline]] static void store(std::uint16_t* p, __m256i v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }

    // row[rx + x] for x < count gets the mean of row[x .. x + w - 1]; the row is read before it is written.
    [[QV_BOX_TARGET]] void horizontal(unsigned char* row, int count, int w) {
        prepare(w);
        int const rx = w / 2, width = count + w - 1;
        sums.resize(static_cast<std::size_t>(width));
        std::uint16_t* q = sums.data();
        if (w <= 33) {
            // Pair sums q[x] = row[x] + row[x + 1]; a mean is rx of them and the last pixel. Block x
            // writes row[rx + x ..] after reading row[x + 2 rx ..], and later blocks read further right.
            int x = 0;
            for (; x + 17 <= width; x += 16)
                store(q + x, _mm256_add_epi16(widen(row + x), widen(row + x + 1)));
            for (; x + 1 < width; ++x) q[x] = static_cast<std::uint16_t>(row[x] + row[x + 1]);
            for (x = 0; x + 32 <= count; x += 32) {
                __m256i s0 = widen(row + x + 2 * rx), s1 = widen(row + x + 16 + 2 * rx);
                for (int t = 0; t < rx; ++t) {
                    s0 = _mm256_add_epi16(s0, load(q + x + 2 * t));
                    s1 = _mm256_add_epi16(s1, load(q + x + 16 + 2 * t));
                }
                storeMeans(s0, s1, row + rx + x);
            }
            for (; x < count; ++x) {
                int v = row[x + 2 * rx];
                for (int t = 0; t < rx; ++t) v += q[x + 2 * t];
                row[rx + x] = static_cast<unsigned char>(v / w);
            }
            return;
        }
        // Long windows: a running sum along the row, then the quotients.
        int v = 0;
        for (int j = 0; j < w; ++j) v += row[j];
        q[0] = static_cast<std::uint16_t>(v);
        for (int x = 1; x < count; ++x) {
            v += row[x + w - 1] - row[x - 1];
            q[x] = static_cast<std::uint16_t>(v);
        }
        int x = 0;
        for (; x + 32 <= count; x += 32) storeMeans(load(q + x), load(q + x + 16), row + rx + x);
        for (; x < count; ++x) row[rx + x] = static_cast<unsigned char>(q[x] / w);
    }

    // col += row.
    [[QV_BOX_TARGET]] static void add(std::uint16_t* col, unsigned char const* row, int count) {
        int x = 0;
        for (; x + 16 <= count; x += 16) store(col + x, _mm256_add_epi16(load(col + x), widen(row + x)));
        for (; x < count; ++x) col[x] = static_cast<std::uint16_t>(col[x] + row[x]);
    }

    [[QV_BOX_TARGET]] void slide(std::uint16_t* col, unsigned char const* entering, unsigned char const* leaving,
                                 unsigned char* out, int count, int n) {
        prepare(n);
        int x = 0;
        for (; x + 32 <= count; x += 32) {
            __m256i const c0 = _mm256_add_epi16(load(col + x), widen(entering + x));
            __m256i const c1 = _mm256_add_epi16(load(col + x + 16), widen(entering + x + 16));
            __m256i const l0 = widen(leaving + x), l1 = widen(leaving + x + 16);
            store(col + x, _mm256_sub_epi16(c0, l0));
            store(col + x + 16, _mm256_sub_epi16(c1, l1));
            storeMeans(c0, c1, out + x);
        }
        for (; x < count; ++x) {
            int const c = col[x] + entering[x], l = leaving[x];
            col[x] = static_cast<std::uint16_t>(c - l);
            out[x] = static_cast<unsigned char>(c / n);
        }
    }
};

}  // namespace

#endif

bool boxMeanBytesInVectors(unsigned char* plane, int width, int height, std::ptrdiff_t stride, int rx, int ry,
                           unsigned char* target, std::ptrdiff_t targetStride) {
    if (rx > 128 || ry > 128) return false;  // 255 * 257 fits 16 bits
#ifdef QV_HAVE_AVX2_BOX_ROWS
    if (simdAtLeast(SimdLevel::Avx2)) {
        VectorByteRows rows;
        boxMeanSweep<unsigned char, std::uint16_t>(plane, width, height, stride, rx, ry, target, targetStride, rows);
        return true;
    }
#endif
    PortableByteRows rows;
    boxMeanSweep<unsigned char, std::uint16_t>(plane, width, height, stride, rx, ry, target, targetStride, rows);
    return true;
}

}  // namespace quorvex::detail
