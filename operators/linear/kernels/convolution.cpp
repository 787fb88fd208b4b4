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

namespace {

// Four consecutive taps of one kernel row as signed bytes in one word, and where they start.
struct TapQuad {
    std::ptrdiff_t offset;  // from the top-left of the window
    std::int32_t weights;
};

bool kernelFitsBytes(IntegerKernel const& k) {
    for (int w : k.weights)
        if (w < -128 || w > 127) return false;
    return true;
}

std::vector<TapQuad> tapQuads(IntegerKernel const& k, std::ptrdiff_t stride) {
    std::vector<TapQuad> quads;
    for (int i = 0; i < k.height; ++i)
        for (int j = 0; j < k.width; j += 4) {
            std::uint32_t packed = 0;
            for (int t = 0; t < 4 && j + t < k.width; ++t)
                packed |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(k.at(i, j + t))) << (8 * t);
            if (packed != 0) quads.push_back({i * stride + j, static_cast<std::int32_t>(packed)});
        }
    return quads;
}

// 64 outputs of one row. Accumulator p holds the outputs o0 + 4l + p: each 32-bit lane of a load at
// column o0 + p + 4m covers taps 4m..4m+3 of exactly that output, so no shuffle is needed until the
// bytes are interleaved for the store. Two accumulators per phase keep the dot products independent.
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vnni")]] inline void block64(unsigned char const* window,
                                                                            unsigned char* out, int valid,
                                                                            TapQuad const* quads, std::size_t n,
                                                                            __m512i offsetSum, __m512i divisor,
                                                                            __m512d inverse) {
    __m512i acc[8];
    for (auto& a : acc) a = _mm512_setzero_si512();
    std::size_t e = 0;
    for (; e + 1 < n; e += 2) {
        unsigned char const* p = window + quads[e].offset;
        unsigned char const* q = window + quads[e + 1].offset;
        __m512i const wp = _mm512_set1_epi32(quads[e].weights);
        __m512i const wq = _mm512_set1_epi32(quads[e + 1].weights);
        for (int ph = 0; ph < 4; ++ph) {
            acc[ph] = _mm512_dpbusd_epi32(acc[ph], _mm512_loadu_si512(p + ph), wp);
            acc[4 + ph] = _mm512_dpbusd_epi32(acc[4 + ph], _mm512_loadu_si512(q + ph), wq);
        }
    }
    if (e < n) {
        unsigned char const* p = window + quads[e].offset;
        __m512i const wp = _mm512_set1_epi32(quads[e].weights);
        for (int ph = 0; ph < 4; ++ph) acc[ph] = _mm512_dpbusd_epi32(acc[ph], _mm512_loadu_si512(p + ph), wp);
    }

    __m128i bytes[4];
    __m512i const one = _mm512_set1_epi32(1);
    __m512i const zero = _mm512_setzero_si512();
    __m512i const negDivisor = _mm512_sub_epi32(zero, divisor);
    for (int ph = 0; ph < 4; ++ph) {
        // trunc(s / d + offset) is the truncating quotient of s + offset * d by d. The product with the
        // reciprocal is off by at most one; the remainder test puts it right.
        __m512i const num = _mm512_add_epi32(_mm512_add_epi32(acc[ph], acc[4 + ph]), offsetSum);
        __m512d const lo = _mm512_cvtepi32_pd(_mm512_castsi512_si256(num));
        __m512d const hi = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(num, 1));
        __m512i q = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_mul_pd(lo, inverse))),
                                       _mm512_cvttpd_epi32(_mm512_mul_pd(hi, inverse)), 1);
        __m512i const r = _mm512_sub_epi32(num, _mm512_mullo_epi32(q, divisor));
        __mmask16 const nonNegative = _mm512_cmpge_epi32_mask(num, zero);
        __mmask16 const up = (nonNegative & _mm512_cmpge_epi32_mask(r, divisor)) |
                             (static_cast<__mmask16>(~nonNegative) & _mm512_cmpgt_epi32_mask(r, zero));
        __mmask16 const down = (nonNegative & _mm512_cmplt_epi32_mask(r, zero)) |
                               (static_cast<__mmask16>(~nonNegative) & _mm512_cmple_epi32_mask(r, negDivisor));
        q = _mm512_mask_add_epi32(q, up, q, one);
        q = _mm512_mask_sub_epi32(q, down, q, one);
        bytes[ph] = _mm512_cvtepi32_epi8(q);  // the low eight bits, as a byte pixel stores them
    }
    __m128i const t0 = _mm_unpacklo_epi8(bytes[0], bytes[1]);
    __m128i const t1 = _mm_unpackhi_epi8(bytes[0], bytes[1]);
    __m128i const t2 = _mm_unpacklo_epi8(bytes[2], bytes[3]);
    __m128i const t3 = _mm_unpackhi_epi8(bytes[2], bytes[3]);
    __m128i const ordered[4] = {_mm_unpacklo_epi16(t0, t2), _mm_unpackhi_epi16(t0, t2), _mm_unpacklo_epi16(t1, t3),
                                _mm_unpackhi_epi16(t1, t3)};
    for (int c = 0; c < 4; ++c) {
        int const count = std::clamp(valid - 16 * c, 0, 16);
        if (count == 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * c), ordered[c]);
        else if (count > 0)
            _mm_mask_storeu_epi8(out + 16 * c, static_cast<__mmask16>((1u << count) - 1), ordered[c]);
    }
}

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vnni")]] void convolveRowsDotProduct(
    unsigned char const* src, unsigned char* dst, int width, int height, std::ptrdiff_t stride, IntegerKernel const& k,
    std::vector<TapQuad> const& quads, std::vector<std::int32_t>& scalarAcc) {
    int const rx = k.rx(), ry = k.ry();
    int const outWidth = width - 2 * rx;
    // A block reads 64 + 3 bytes past its last tap quad; blocks whose reads would leave the plane's
    // storage are done by the plain path.
    std::ptrdiff_t maxQuad = 0;
    for (TapQuad const& q : quads) maxQuad = std::max(maxQuad, q.offset);
    unsigned char const* const end = src + (height - 1) * stride + width;
    __m512i const offsetSum = _mm512_set1_epi32(k.offset * k.divisor);
    __m512i const divisor = _mm512_set1_epi32(k.divisor);
    __m512d const inverse = _mm512_set1_pd(1.0 / k.divisor);
    for (int y = ry; y < height - ry; ++y) {
        unsigned char const* top = src + (y - ry) * stride;
        unsigned char* out = dst + y * stride + rx;
        int o = 0;
        for (; o < outWidth; o += 64) {
            if (top + o + maxQuad + 64 + 3 + 4 > end) break;
            block64(top + o, out + o, outWidth - o, quads.data(), quads.size(), offsetSum, divisor, inverse);
        }
        if (o < outWidth) {
            // The rest of this row: the plain path on a one-row window restricted to these columns.
            int const columns = outWidth - o;
            convolveInnerRows(src + o, dst + o, columns + 2 * rx, stride, k, y, y + 1, scalarAcc);
        }
    }
}

}  // namespace

bool convolveBytesVector(unsigned char const* src, unsigned char* dst, int width, int height, std::ptrdiff_t stride,
                         IntegerKernel const& k) {
    static bool const supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni");
    if (!supported || k.divisor <= 0 || !kernelFitsBytes(k) || !byteSumsFitInt32(k)) return false;
    if (width - 2 * k.rx() <= 0 || height - 2 * k.ry() <= 0) return true;
    std::vector<TapQuad> const quads = tapQuads(k, stride);
    std::vector<std::int32_t> scalarAcc;
    convolveRowsDotProduct(src, dst, width, height, stride, k, quads, scalarAcc);
    return true;
}

#pragma GCC diagnostic pop

#else

bool convolveBytesVector(unsigned char const*, unsigned char*, int, int, std::ptrdiff_t, IntegerKernel const&) {
    return false;
}

#endif

}  // namespace quorvex::detail
