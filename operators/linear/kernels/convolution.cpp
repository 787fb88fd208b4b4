#include "operators/linear/kernels/convolution.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_HAVE_DOT_PRODUCT_PATH 1
#endif

namespace quorvex::detail {

#ifdef QV_HAVE_DOT_PRODUCT_PATH

// GCC 12 reports the deliberately undefined registers inside its own intrinsic headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

bool kernelFitsBytes(IntegerKernel const& k) {
    for (int w : k.weights)
        if (w < -128 || w > 127) return false;
    return true;
}

// The weights as signed bytes, four consecutive taps of a row in one word: quads[i * perRow + m] holds
// taps 4m..4m+3 of kernel row i (zero beyond the kernel's width).
struct TapQuads {
    int perRow = 0;
    std::vector<std::int32_t> words;

    explicit TapQuads(IntegerKernel const& k) : perRow((k.width + 3) / 4) {
        for (int i = 0; i < k.height; ++i)
            for (int m = 0; m < perRow; ++m) {
                std::uint32_t packed = 0;
                for (int t = 0; t < 4 && 4 * m + t < k.width; ++t)
                    packed |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(k.at(i, 4 * m + t))) << (8 * t);
                words.push_back(static_cast<std::int32_t>(packed));
            }
    }
    std::int32_t at(int row, int m) const { return words[static_cast<std::size_t>(row) * perRow + m]; }
};

#define QV_DOT_PRODUCT_TARGET gnu::target("avx512f,avx512bw,avx512vl,avx512vnni")

// trunc(s / d + offset) as the truncating quotient of s + offset * d by d: the product with the
// reciprocal is off by at most one, and the remainder test puts it right. Then the low eight bits.
[[QV_DOT_PRODUCT_TARGET, gnu::always_inline]] inline __m128i finish(__m512i sum, __m512i offsetSum, __m512i divisor,
                                                                    __m512d inverse) {
    __m512i const one = _mm512_set1_epi32(1);
    __m512i const zero = _mm512_setzero_si512();
    __m512i const num = _mm512_add_epi32(sum, offsetSum);
    __m512d const lo = _mm512_cvtepi32_pd(_mm512_castsi512_si256(num));
    __m512d const hi = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(num, 1));
    __m512i q = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_mul_pd(lo, inverse))),
                                   _mm512_cvttpd_epi32(_mm512_mul_pd(hi, inverse)), 1);
    __m512i const r = _mm512_sub_epi32(num, _mm512_mullo_epi32(q, divisor));
    __mmask16 const nonNegative = _mm512_cmpge_epi32_mask(num, zero);
    __mmask16 const negative = static_cast<__mmask16>(~nonNegative);
    __mmask16 const up =
        (nonNegative & _mm512_cmpge_epi32_mask(r, divisor)) | (negative & _mm512_cmpgt_epi32_mask(r, zero));
    __mmask16 const down = (nonNegative & _mm512_cmplt_epi32_mask(r, zero)) |
                           (negative & _mm512_cmple_epi32_mask(r, _mm512_sub_epi32(zero, divisor)));
    q = _mm512_mask_add_epi32(q, up, q, one);
    q = _mm512_mask_sub_epi32(q, down, q, one);
    return _mm512_cvtepi32_epi8(q);
}

// Stores 64 responses from four accumulators; accumulator p holds the outputs 4l + p.
[[QV_DOT_PRODUCT_TARGET, gnu::always_inline]] inline void store64(__m512i s0, __m512i s1, __m512i s2, __m512i s3,
                                                                  unsigned char* out, int valid, __m512i offsetSum,
                                                                  __m512i divisor, __m512d inverse) {
    __m128i const c0 = finish(s0, offsetSum, divisor, inverse);
    __m128i const c1 = finish(s1, offsetSum, divisor, inverse);
    __m128i const c2 = finish(s2, offsetSum, divisor, inverse);
    __m128i const c3 = finish(s3, offsetSum, divisor, inverse);
    __m128i const t0 = _mm_unpacklo_epi8(c0, c1);
    __m128i const t1 = _mm_unpackhi_epi8(c0, c1);
    __m128i const t2 = _mm_unpacklo_epi8(c2, c3);
    __m128i const t3 = _mm_unpackhi_epi8(c2, c3);
    __m128i const ordered[4] = {_mm_unpacklo_epi16(t0, t2), _mm_unpackhi_epi16(t0, t2), _mm_unpacklo_epi16(t1, t3),
                                _mm_unpackhi_epi16(t1, t3)};
    if (valid >= 64) {
        for (int c = 0; c < 4; ++c) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * c), ordered[c]);
        return;
    }
    for (int c = 0; c < 4; ++c) {
        int const count = std::clamp(valid - 16 * c, 0, 16);
        if (count > 0) _mm_mask_storeu_epi8(out + 16 * c, static_cast<__mmask16>((1u << count) - 1), ordered[c]);
    }
}

// 64 outputs of `rows` (1 or 2) consecutive output rows. Accumulator p gathers the outputs 4l + p: each
// 32-bit lane of a load at column p + 4m covers taps 4m..4m+3 of exactly that output, so no shuffle is
// needed until the bytes are interleaved for the store. With two rows every input row loaded serves
// both, under kernel rows i and i - 1.
template <int rows>
[[QV_DOT_PRODUCT_TARGET, gnu::always_inline]] inline void block64(unsigned char const* window, std::ptrdiff_t stride,
                                                                  unsigned char* out, std::ptrdiff_t outStride,
                                                                  int valid, TapQuads const& quads, int height,
                                                                  __m512i offsetSum, __m512i divisor, __m512d inverse) {
    __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0;
    __m512i b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    for (int t = 0; t < height + rows - 1; ++t) {
        unsigned char const* line = window + t * stride;
        for (int m = 0; m < quads.perRow; ++m) {
            std::int32_t const wa = t < height ? quads.at(t, m) : 0;
            std::int32_t const wb = rows == 2 && t >= 1 ? quads.at(t - 1, m) : 0;
            if ((wa | wb) == 0) continue;
            unsigned char const* p = line + 4 * m;
            __m512i const v0 = _mm512_loadu_si512(p), v1 = _mm512_loadu_si512(p + 1);
            __m512i const v2 = _mm512_loadu_si512(p + 2), v3 = _mm512_loadu_si512(p + 3);
            if (wa != 0) {
                __m512i const w = _mm512_set1_epi32(wa);
                a0 = _mm512_dpbusd_epi32(a0, v0, w);
                a1 = _mm512_dpbusd_epi32(a1, v1, w);
                a2 = _mm512_dpbusd_epi32(a2, v2, w);
                a3 = _mm512_dpbusd_epi32(a3, v3, w);
            }
            if (rows == 2 && wb != 0) {
                __m512i const w = _mm512_set1_epi32(wb);
                b0 = _mm512_dpbusd_epi32(b0, v0, w);
                b1 = _mm512_dpbusd_epi32(b1, v1, w);
                b2 = _mm512_dpbusd_epi32(b2, v2, w);
                b3 = _mm512_dpbusd_epi32(b3, v3, w);
            }
        }
    }
    store64(a0, a1, a2, a3, out, valid, offsetSum, divisor, inverse);
    if (rows == 2) store64(b0, b1, b2, b3, out + outStride, valid, offsetSum, divisor, inverse);
}

[[QV_DOT_PRODUCT_TARGET]] void convolveRowsDotProduct(unsigned char const* src, std::ptrdiff_t srcStride, int width,
                                                      int height, unsigned char* dst, std::ptrdiff_t dstStride,
                                                      IntegerKernel const& k) {
    TapQuads const quads(k);
    int const outWidth = width - 2 * k.rx(), rows = height - 2 * k.ry();
    // A block reads 64 + 3 bytes from the start of its last quad; blocks whose reads would leave the
    // plane's storage are done by the plain path.
    std::ptrdiff_t const reach = 4 * (quads.perRow - 1) + 64 + 3;
    unsigned char const* const end = src + (height - 1) * srcStride + width;
    __m512i const offsetSum = _mm512_set1_epi32(k.offset * k.divisor);
    __m512i const divisor = _mm512_set1_epi32(k.divisor);
    __m512d const inverse = _mm512_set1_pd(1.0 / k.divisor);
    std::vector<std::int32_t> acc;
    for (int r = 0; r < rows;) {
        int const pair = r + 1 < rows ? 2 : 1;
        unsigned char const* top = src + r * srcStride;
        unsigned char const* lastLine = top + (k.height + pair - 2) * srcStride;
        unsigned char* out = dst + r * dstStride;
        int o = 0;
        for (; o < outWidth && lastLine + o + reach < end; o += 64) {
            if (pair == 2)
                block64<2>(top + o, srcStride, out + o, dstStride, outWidth - o, quads, k.height, offsetSum, divisor,
                           inverse);
            else
                block64<1>(top + o, srcStride, out + o, dstStride, outWidth - o, quads, k.height, offsetSum, divisor,
                           inverse);
        }
        if (o < outWidth)
            convolveRows(src + o, srcStride, outWidth - o + 2 * k.rx(), dst + o, dstStride, k, r, r + pair, acc);
        r += pair;
    }
}

}  // namespace

bool convolveBytesVector(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                         std::ptrdiff_t dstStride, IntegerKernel const& k) {
    static bool const supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni");
    if (!supported || k.divisor <= 0 || !kernelFitsBytes(k) || !byteSumsFitInt32(k)) return false;
    if (width - 2 * k.rx() > 0 && height - 2 * k.ry() > 0)
        convolveRowsDotProduct(src, srcStride, width, height, dst, dstStride, k);
    return true;
}

#pragma GCC diagnostic pop

#else

bool convolveBytesVector(unsigned char const*, std::ptrdiff_t, int, int, unsigned char*, std::ptrdiff_t,
                         IntegerKernel const&) {
    return false;
}

#endif

}  // namespace quorvex::detail
