/*
 * Runs the [1 2 1] byte smoother with AVX2 when the processor has it, and otherwise tells the
 * caller to do the work itself. The two entry points at the end test the SIMD level, then call a
 * wrapper compiled for AVX2, which instantiates the shared sweep from the header with the vector
 * row type. The sweep keeps the ring of complemented lines and picks the row order; the row type
 * only turns one row into a line, or three lines into an output row. A false result means that no
 * pixel was touched, so the templates in the header go on to their plain loops.
 */
#include "operators/linear/kernels/binomial.h"

#include "imagemodel/cpu_dispatch.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_HAVE_AVX2_BINOMIAL 1
#endif

namespace quorvex::detail {

#ifdef QV_HAVE_AVX2_BINOMIAL

namespace {

#define QV_BINOMIAL_TARGET gnu::target("avx2")

// The averages of ByteBinomialRows 32 bytes at a time, in the same complemented lines. Rows shorter
// than a vector take its loops; a longer row ends with a vector that overlaps the one before it and
// writes the same values again (nothing it reads is written).
struct Avx2ByteRows : ByteBinomialRows {
    [[QV_BINOMIAL_TARGET, gnu::always_inline]] static __m256i load(unsigned char const* p) {
        return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p));
    }
    [[QV_BINOMIAL_TARGET, gnu::always_inline]] static void store(unsigned char* p, __m256i v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }

    // Reads row[-1] to row[32] for 32 results, so the pixel on either side must exist. Pixels 1,
    // 2, 2 become 254, 253, 253; the outer pair averages to 254, and that with the centre to 254,
    // the complement of 1 = (1 + 4 + 2) >> 2.
    [[QV_BINOMIAL_TARGET, gnu::always_inline]] static void horizontalBlock(unsigned char const* row, unsigned char* line,
                                                                         __m256i ones) {
        __m256i const a = _mm256_xor_si256(load(row - 1), ones);
        __m256i const b = _mm256_xor_si256(load(row), ones);
        __m256i const c = _mm256_xor_si256(load(row + 1), ones);
        store(line, _mm256_avg_epu8(_mm256_avg_epu8(a, c), b));
    }

    [[QV_BINOMIAL_TARGET, gnu::always_inline]] static void verticalBlock(unsigned char const* up,
                                                                       unsigned char const* centre,
                                                                       unsigned char const* down, unsigned char* out,
                                                                       __m256i ones) {
        // The lines are already complemented, so only the result is flipped back to pixel values.
        __m256i const m = _mm256_avg_epu8(load(up), load(down));
        store(out, _mm256_xor_si256(_mm256_avg_epu8(m, load(centre)), ones));
    }

    [[QV_BINOMIAL_TARGET]] static void horizontal(unsigned char const* row, int n, unsigned char* line) {
        // Below 32 entries the closing vector at n - 32 would start before the row.
        if (n < 32) {
            ByteBinomialRows::horizontal(row, n, line);
            return;
        }
        __m256i const ones = _mm256_set1_epi8(-1);
        int i = 0;
        for (; i + 32 <= n; i += 32) horizontalBlock(row + i, line + i, ones);
        // With n = 70, blocks start at 0 and 32, and this one at 38 covers the last six entries.
        if (i < n) horizontalBlock(row + n - 32, line + n - 32, ones);
    }

    [[QV_BINOMIAL_TARGET]] static void vertical(unsigned char const* up, unsigned char const* centre,
                                                unsigned char const* down, int n, unsigned char* out) {
        if (n < 32) {
            ByteBinomialRows::vertical(up, centre, down, n, out);
            return;
        }
        __m256i const ones = _mm256_set1_epi8(-1);
        int i = 0;
        for (; i + 32 <= n; i += 32) verticalBlock(up + i, centre + i, down + i, out + i, ones);
        if (i < n) verticalBlock(up + n - 32, centre + n - 32, down + n - 32, out + n - 32, ones);
    }
};

// The sweep is forced inline, so its loops and the inherited line conversions are compiled for
// AVX2 here too.
[[QV_BINOMIAL_TARGET]] void binomialBytesAvx2(unsigned char* plane, int width, int height, std::ptrdiff_t stride,
                                              unsigned char* target, std::ptrdiff_t targetStride) {
    binomialPaddedSweep<Avx2ByteRows>(plane, width, height, stride, target, targetStride);
}

[[QV_BINOMIAL_TARGET]] void binomialMirroredBytesAvx2(unsigned char const* src, int width, int height,
                                                      std::ptrdiff_t srcStride, unsigned char* dst,
                                                      std::ptrdiff_t dstStride) {
    binomialMirroredSweep<Avx2ByteRows>(src, width, height, srcStride, dst, dstStride);
}

}  // namespace

bool binomialBytesVector(unsigned char* plane, int width, int height, std::ptrdiff_t stride, unsigned char* target,
                         std::ptrdiff_t targetStride) {
    // This test must come before the call, since AVX2 instructions fault on a processor without
    // them.
    if (!simdAtLeast(SimdLevel::Avx2)) return false;
    binomialBytesAvx2(plane, width, height, stride, target, targetStride);
    return true;
}

bool binomialMirroredBytesVector(unsigned char const* src, int width, int height, std::ptrdiff_t srcStride,
                                 unsigned char* dst, std::ptrdiff_t dstStride) {
    if (!simdAtLeast(SimdLevel::Avx2)) return false;
    binomialMirroredBytesAvx2(src, width, height, srcStride, dst, dstStride);
    return true;
}

#else

bool binomialBytesVector(unsigned char*, int, int, std::ptrdiff_t, unsigned char*, std::ptrdiff_t) { return false; }
bool binomialMirroredBytesVector(unsigned char const*, int, int, std::ptrdiff_t, unsigned char*, std::ptrdiff_t) {
    return false;
}

#endif

}  // namespace quorvex::detail
