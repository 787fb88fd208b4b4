#pragma once

#include <cstdint>
#include <type_traits>

#include "imagemodel/cpu_dispatch.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QV_AVX2_KERNELS 1
#endif

namespace quorvex {

// Saturation onto a display byte: below 0 or NaN is 0, above 255 is 255, else truncated.
inline unsigned char displayByte(double x) {
    if (!(x >= 0)) return 0;
    if (x > 255) return 255;
    return static_cast<unsigned char>(static_cast<int>(x));
}

#if QV_AVX2_KERNELS
// Whole-plane passes run at memory speed only with 256-bit vectors; the build targets plain x86-64,
// so these bodies are compiled for AVX2 alone and chosen at run time. Each one does the leading
// multiple of its block and leaves the rest (from i on) to the plain loop, with identical results.
namespace avx2 {

inline bool available() { return simdAtLeast(SimdLevel::Avx2); }

#define QV_AVX2 __attribute__((target("avx2"))) inline

QV_AVX2 __m256 load(float const* s) { return _mm256_loadu_ps(s); }
QV_AVX2 __m256d load(double const* s) { return _mm256_loadu_pd(s); }
QV_AVX2 __m256 broadcast(float v) { return _mm256_set1_ps(v); }
QV_AVX2 __m256d broadcast(double v) { return _mm256_set1_pd(v); }
// vminps(v, l) is exactly "v < l ? v : l": a NaN v keeps l, as in the plain loop; likewise vmaxps.
QV_AVX2 __m256 vmin(__m256 v, __m256 l) { return _mm256_min_ps(v, l); }
QV_AVX2 __m256d vmin(__m256d v, __m256d l) { return _mm256_min_pd(v, l); }
QV_AVX2 __m256 vmax(__m256 v, __m256 h) { return _mm256_max_ps(v, h); }
QV_AVX2 __m256d vmax(__m256d v, __m256d h) { return _mm256_max_pd(v, h); }
QV_AVX2 void store(float* d, __m256 v) { _mm256_storeu_ps(d, v); }
QV_AVX2 void store(double* d, __m256d v) { _mm256_storeu_pd(d, v); }
QV_AVX2 __m256d widen(float const* s) { return _mm256_cvtps_pd(_mm_loadu_ps(s)); }
QV_AVX2 __m256d widen(double const* s) { return _mm256_loadu_pd(s); }
QV_AVX2 __m256d widen(int const* s) { return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<__m128i const*>(s))); }
QV_AVX2 __m256d widen(short const* s) {
    return _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(s))));
}

// Plane passes outrun the hardware prefetcher; asking for lines this far ahead keeps the loads fed.
// A prefetch is only a hint: an address past the plane is never read.
constexpr std::uintptr_t kPrefetchBytes = 8192;
QV_AVX2 void prefetch(void const* at) {
    _mm_prefetch(reinterpret_cast<char const*>(reinterpret_cast<std::uintptr_t>(at) + kPrefetchBytes), _MM_HINT_T0);
}

template <typename T>
QV_AVX2 void minMax(T const* p, int& index, int n, T& lo, T& hi) {
    using V = decltype(load(p));
    constexpr int lanes = sizeof(V) / sizeof(T), block = 4 * lanes;
    V l[4], h[4];
    for (int k = 0; k < 4; ++k) {
        l[k] = broadcast(lo);
        h[k] = broadcast(hi);
    }
    int i = index;
    for (; i + block <= n; i += block) {
        prefetch(p + i);
        prefetch(p + i + block / 2);
        for (int k = 0; k < 4; ++k) {
            V const v = load(p + i + k * lanes);
            l[k] = vmin(v, l[k]);
            h[k] = vmax(v, h[k]);
        }
    }
    index = i;
    T ls[block], hs[block];
    for (int k = 0; k < 4; ++k) {
        store(ls + k * lanes, l[k]);
        store(hs + k * lanes, h[k]);
    }
    for (int k = 0; k < block; ++k) {
        lo = ls[k] < lo ? ls[k] : lo;
        hi = hs[k] > hi ? hs[k] : hi;
    }
}

// min(255, x) keeps NaN; truncation turns NaN and values beyond int into INT_MIN, and the saturating
// packs send every negative to 0 and every large value to 255: displayByte, sixteen at a time.
QV_AVX2 __m128i stretchedInts(__m256d x, __m256d add, __m256d scale) {
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_set1_pd(255.0), _mm256_mul_pd(_mm256_add_pd(x, add), scale)));
}

template <typename T>
QV_AVX2 void stretch(T const* p, int& index, int n, unsigned char* out, double add, double scale) {
    __m256d const va = _mm256_set1_pd(add), vs = _mm256_set1_pd(scale);
    int i = index;
    for (; i + 16 <= n; i += 16) {
        prefetch(p + i);
        if constexpr (sizeof(T) == 8) prefetch(p + i + 8);
        __m128i q[4];
        for (int k = 0; k < 4; ++k) q[k] = stretchedInts(widen(p + i + 4 * k), va, vs);
        __m128i const words0 = _mm_packs_epi32(q[0], q[1]), words1 = _mm_packs_epi32(q[2], q[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words0, words1));
    }
    index = i;
}

#undef QV_AVX2

}  // namespace avx2
#endif

// Running minimum and maximum over n values with NaN skipped; `seeded` tells whether lo and hi hold a
// value yet (the first value that is a number seeds them).
template <typename T>
void accumulateMinMax(T const* p, int n, T& lo, T& hi, bool& seeded) {
    int i = 0;
    if (!seeded) {
        while (i < n && !(p[i] == p[i])) ++i;
        if (i == n) return;
        lo = hi = p[i];
        seeded = true;
    }
    T l = lo, h = hi;
#if QV_AVX2_KERNELS
    if constexpr (std::is_floating_point_v<T>)
        if (avx2::available()) avx2::minMax(p, i, n, l, h);
#endif
    for (; i < n; ++i) {
        T const v = p[i];
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    lo = l;
    hi = h;
}

// out[i] = displayByte((p[i] + add) * scale), in double precision.
template <typename T>
void stretchToBytes(T const* p, int n, unsigned char* out, double add, double scale) {
    int i = 0;
#if QV_AVX2_KERNELS
    if constexpr (!std::is_same_v<T, unsigned char>)
        if (avx2::available()) avx2::stretch(p, i, n, out, add, scale);
#endif
    for (; i < n; ++i) out[i] = displayByte((static_cast<double>(p[i]) + add) * scale);
}

}  // namespace quorvex
