#include "operators/linear/kernels/box_mean.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_HAVE_AVX2_BOX_ROWS 1
#endif

namespace quorvex::detail {

#ifdef QV_HAVE_AVX2_BOX_ROWS

namespace {

#define QV_BOX_TARGET gnu::target("avx2")

// Byte rows with 16-bit sums, 16 pixels at a time; the ends of a row fall back to the plain loops.
struct VectorByteRows {
    using Plain = PlainBoxRows<unsigned char, std::int32_t>;
    std::vector<std::uint16_t> sums;

    [[QV_BOX_TARGET]] void horizontal(unsigned char* row, int count, int w) {
        sums.resize(static_cast<std::size_t>(count));
        std::uint16_t* s = sums.data();
        int x = 0;
        if (w <= 32) {
            // Short windows: the sum of w shifted loads, no running dependency.
            for (; x + 16 <= count; x += 16) {
                __m256i acc = _mm256_setzero_si256();
                for (int j = 0; j < w; ++j)
                    acc = _mm256_add_epi16(
                        acc, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(row + x + j))));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + x), acc);
            }
            for (; x < count; ++x) {
                int v = 0;
                for (int j = 0; j < w; ++j) v += row[x + j];
                s[x] = static_cast<std::uint16_t>(v);
            }
        } else {
            int v = 0;
            for (int j = 0; j < w; ++j) v += row[j];
            s[0] = static_cast<std::uint16_t>(v);
            for (x = 1; x < count; ++x) {
                v += row[x + w - 1] - row[x - 1];
                s[x] = static_cast<std::uint16_t>(v);
            }
        }
        divide(s, row + w / 2, count, w);
    }

    // col += row (or -= row).
    template <bool adding>
    [[QV_BOX_TARGET]] static void update(std::uint16_t* col, unsigned char const* row, int count) {
        int x = 0;
        for (; x + 16 <= count; x += 16) {
            __m256i const c = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(col + x));
            __m256i const r = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(row + x)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + x),
                                adding ? _mm256_add_epi16(c, r) : _mm256_sub_epi16(c, r));
        }
        for (; x < count; ++x) col[x] = static_cast<std::uint16_t>(adding ? col[x] + row[x] : col[x] - row[x]);
    }
    static void add(std::uint16_t* col, unsigned char const* row, int count) { update<true>(col, row, count); }
    static void subtract(std::uint16_t* col, unsigned char const* row, int count) { update<false>(col, row, count); }

    // Quotients of eight sums. For sums below 2^16 and divisors up to 257 the product with the
    // single-precision reciprocal is never above the quotient and at most one below it (windows of 41,
    // 61, ... give such cases); a remainder of n or more puts it right.
    [[QV_BOX_TARGET]] static __m256i quotients(__m256i s, __m256 inverse, __m256i n, __m256i nMinusOne) {
        __m256i const q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s), inverse));
        __m256i const r = _mm256_sub_epi32(s, _mm256_mullo_epi32(q, n));
        return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, nMinusOne));
    }

    [[QV_BOX_TARGET]] static void divide(std::uint16_t const* s, unsigned char* out, int count, int n) {
        __m256 const inverse = _mm256_set1_ps(1.0f / static_cast<float>(n));
        __m256i const divisor = _mm256_set1_epi32(n), below = _mm256_set1_epi32(n - 1);
        int x = 0;
        for (; x + 16 <= count; x += 16) {
            __m128i const lo = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s + x));
            __m128i const hi = _mm_loadu_si128(reinterpret_cast<__m128i const*>(s + x + 8));
            __m256i const q0 = quotients(_mm256_cvtepu16_epi32(lo), inverse, divisor, below);
            __m256i const q1 = quotients(_mm256_cvtepu16_epi32(hi), inverse, divisor, below);
            // Quotients are bytes: pack to 16 bits, restore the lane order, pack to 8 bits.
            __m256i const words = _mm256_permute4x64_epi64(_mm256_packus_epi32(q0, q1), 0xD8);
            __m128i const bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
        }
        for (; x < count; ++x) out[x] = static_cast<unsigned char>(s[x] / n);
    }
};

}  // namespace

bool boxMeanBytesVector(unsigned char* plane, int width, int height, std::ptrdiff_t stride, int rx, int ry,
                        unsigned char* target, std::ptrdiff_t targetStride) {
    static bool const supported = __builtin_cpu_supports("avx2");
    if (!supported || rx > 128 || ry > 128) return false;  // 255 * 257 is the largest 16-bit sum
    VectorByteRows rows;
    boxMeanSweep<unsigned char, std::uint16_t>(plane, width, height, stride, rx, ry, target, targetStride, rows);
    return true;
}

#else

bool boxMeanBytesVector(unsigned char*, int, int, std::ptrdiff_t, int, int, unsigned char*, std::ptrdiff_t) {
    return false;
}

#endif

}  // namespace quorvex::detail
