#include "operators/orientation/kernels/sampled_correlation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/mirror.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_HAVE_AVX2_SAMPLED 1
#endif

namespace quorvex {

namespace {

// Padded kernel rows may read this many elements past the last padded pixel.
constexpr std::size_t kTail = 16;

std::size_t count(std::int64_t a, std::int64_t b) { return static_cast<std::size_t>(a) * static_cast<std::size_t>(b); }

// +1 when k(-i, -j) = k(i, j) for every element, -1 when k(-i, -j) = -k(i, j), else 0.
int symmetryOf(int const* weights, int n) {
    bool even = true, odd = true;
    for (int i = 0; i < n && (even || odd); ++i) {
        int const a = weights[i], b = weights[n - 1 - i];
        even = even && a == b;
        odd = odd && a == -b;
    }
    return even ? 1 : odd ? -1 : 0;
}

}  // namespace

PackedKernel packKernel(int const* weights, int width, int height, int divisor) {
    PackedKernel k;
    k.width = width;
    k.height = height;
    k.divisor = divisor;
    k.rowLength = (width + 7) / 8 * 8;
    k.weights.assign(count(height, k.rowLength), 0);
    int sum = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int const w = weights[count(r, width) + static_cast<std::size_t>(c)];
            k.weights[count(r, k.rowLength) + static_cast<std::size_t>(c)] = static_cast<std::int16_t>(w);
            sum += w;
        }
    k.sum = sum;
    k.symmetry = symmetryOf(weights, width * height);
    int const cr = height / 2, cc = width / 2;
    k.centre = weights[count(cr, width) + static_cast<std::size_t>(cc)];
    if (k.symmetry != 0) {
        k.half.assign(count(height - cr, k.rowLength), 0);
        for (int r = cr; r < height; ++r)
            for (int c = r == cr ? cc + 1 : 0; c < width; ++c)
                k.half[count(r - cr, k.rowLength) + static_cast<std::size_t>(c)] =
                    k.weights[count(r, k.rowLength) + static_cast<std::size_t>(c)];
    }
    return k;
}

WidePlane::WidePlane(int width, int height, int border)
    : width_(width),
      height_(height),
      border_(border),
      stride_(static_cast<std::ptrdiff_t>(width) + 2 * border),
      pixels_(count(stride_, static_cast<std::int64_t>(height) + 2 * border) + kTail, 0) {}

WidePlane::WidePlane(unsigned char const* src, int width, int height, std::ptrdiff_t stride, int border)
    : WidePlane(width, height, border) {
    if (src != nullptr && width > 0 && height > 0) {
        std::vector<unsigned char> row(static_cast<std::size_t>(stride_));
        for (std::ptrdiff_t y = -border; y < height + border; ++y) {
            unsigned char const* line = src + mirrorIndex(static_cast<int>(y), height) * stride;
            mirrorRow(line, width, row.data(), border, border);
            std::int16_t* dst = pixels_.data() + (y + border) * stride_;
            for (std::ptrdiff_t x = 0; x < stride_; ++x) dst[x] = row[static_cast<std::size_t>(x)];
        }
    }
    reverse();
}

WidePlane WidePlane::fromPadded(unsigned char const* padded, int width, int height, int border) {
    WidePlane plane(width, height, border);
    std::size_t const n = plane.pixels_.size() - kTail;
    for (std::size_t i = 0; i < n; ++i) plane.pixels_[i] = padded[i];
    plane.reverse();
    return plane;
}

void WidePlane::reverse() {
    std::size_t const n = pixels_.size() - kTail;
    reversed_.assign(pixels_.size(), 0);
    std::reverse_copy(pixels_.begin(), pixels_.begin() + static_cast<std::ptrdiff_t>(n), reversed_.begin());
}

WindowSums::WindowSums(WidePlane const& plane)
    : border_(plane.border()),
      columns_(plane.stride() + 1),
      sums_(count(columns_, plane.paddedHeight() + 1), 0) {
    std::ptrdiff_t const rows = plane.paddedHeight(), stride = plane.stride();
    for (std::ptrdiff_t y = 0; y < rows; ++y) {
        std::int16_t const* p = plane.pixels() + y * stride;
        std::int64_t const* above = sums_.data() + y * columns_;
        std::int64_t* line = sums_.data() + (y + 1) * columns_;
        std::int64_t run = 0;
        for (std::ptrdiff_t x = 0; x < stride; ++x) {
            run += p[x];
            line[x + 1] = above[x + 1] + run;
        }
    }
}

int normalisedResponse(std::int64_t f, std::int64_t s, double a, double b, int sum, int divisor) {
    if (s == 0) return 0;
    double const v = std::fabs((static_cast<double>(f) / static_cast<double>(s) * a * b - sum) / divisor) * 100000;
    // The conversion truncates toward zero, as trunc would.
    return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

namespace {

// Plain path: every weight against its pixel, exact in 32 bits where the kernel allows it, else in 64.
template <typename Acc>
std::int64_t correlatePlain(std::int16_t const* p, std::ptrdiff_t stride, PackedKernel const& k) {
    Acc total = 0;
    for (int r = 0; r < k.height; ++r) {
        std::int16_t const* w = k.weights.data() + count(r, k.rowLength);
        std::int16_t const* q = p + r * stride;
        Acc row = 0;
        for (int c = 0; c < k.width; ++c) row += static_cast<Acc>(w[c]) * static_cast<Acc>(q[c]);
        total += row;
    }
    return total;
}

// Correlations of one kernel with the N windows centred on the padded positions centres[0..N-1].
struct PlainDots {
    template <int N>
    static void run(WidePlane const& plane, std::ptrdiff_t const* centres, PackedKernel const& k, std::int64_t* out) {
        std::ptrdiff_t const corner = (k.height / 2) * plane.stride() + k.width / 2;
        for (int n = 0; n < N; ++n) {
            std::int16_t const* p = plane.pixels() + centres[n] - corner;
            out[n] = k.sumsFitInt32() ? correlatePlain<std::int32_t>(p, plane.stride(), k)
                                      : correlatePlain<std::int64_t>(p, plane.stride(), k);
        }
    }
};

#ifdef QV_HAVE_AVX2_SAMPLED

#define QV_SAMPLED_TARGET gnu::target("avx2")

[[QV_SAMPLED_TARGET]] inline int horizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

// The 16-bit values a row chunk meets: the pixels alone, or for a half kernel the sum (even) or
// difference (odd) of a pixel and its reflection about the window's centre.
template <int Symmetry>
[[QV_SAMPLED_TARGET]] inline __m256i operands(std::int16_t const* p, std::int16_t const* q) {
    __m256i const a = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p));
    if constexpr (Symmetry == 0) return a;
    __m256i const b = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(q));
    if constexpr (Symmetry > 0) return _mm256_add_epi16(a, b);
    return _mm256_sub_epi16(a, b);
}

template <int Symmetry>
[[QV_SAMPLED_TARGET]] inline __m128i operands8(std::int16_t const* p, std::int16_t const* q) {
    __m128i const a = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
    if constexpr (Symmetry == 0) return a;
    __m128i const b = _mm_loadu_si128(reinterpret_cast<__m128i const*>(q));
    if constexpr (Symmetry > 0) return _mm_add_epi16(a, b);
    return _mm_sub_epi16(a, b);
}

// 16-bit products summed in pairs into 32-bit lanes: exact while every window sum fits 32 bits (a
// pixel pair's sum or difference at most doubles a product, and the half kernel weighs half as
// many), which kernels that do not get the plain path instead. Each kernel row is loaded once for the
// N windows. A kernel that is even or odd about its centre is walked over its lower half only, each
// weight meeting a pixel and that pixel's reflection, which reads forwards in the reversed plane.
struct Avx2Dots {
    template <int N>
    [[QV_SAMPLED_TARGET]] static void run(WidePlane const& plane, std::ptrdiff_t const* centres,
                                          PackedKernel const& k, std::int64_t* out) {
        if (!k.sumsFitInt32()) PlainDots::run<N>(plane, centres, k, out);
        else if (k.symmetry > 0) accumulate<N, 1>(plane, centres, k, out);
        else if (k.symmetry < 0) accumulate<N, -1>(plane, centres, k, out);
        else accumulate<N, 0>(plane, centres, k, out);
    }

    template <int N, int Symmetry>
    [[QV_SAMPLED_TARGET]] static void accumulate(WidePlane const& plane, std::ptrdiff_t const* centres,
                                                 PackedKernel const& k, std::int64_t* out) {
        std::ptrdiff_t const stride = plane.stride();
        // The full kernel starts at its top-left corner; a half one at the centre row's left end,
        // in both planes.
        int const rows = Symmetry == 0 ? k.height : k.height / 2 + 1;
        std::ptrdiff_t const corner = (Symmetry == 0 ? (k.height / 2) * stride : 0) + k.width / 2;
        std::int16_t const* p[N];
        std::int16_t const* q[N];
        __m256i acc[N];
        for (int n = 0; n < N; ++n) {
            p[n] = plane.pixels() + centres[n] - corner;
            q[n] = plane.reversed() + (plane.paddedSize() - 1 - centres[n]) - k.width / 2;
            acc[n] = _mm256_setzero_si256();
        }
        int const wide = k.rowLength / 16 * 16;
        bool const tail = wide < k.rowLength;
        std::int16_t const* w = Symmetry == 0 ? k.weights.data() : k.half.data();
        for (int r = 0; r < rows; ++r, w += k.rowLength) {
            std::ptrdiff_t const row = r * stride;
            for (int c = 0; c < wide; c += 16) {
                __m256i const kv = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(w + c));
                for (int n = 0; n < N; ++n)
                    acc[n] = _mm256_add_epi32(acc[n], _mm256_madd_epi16(operands<Symmetry>(p[n] + row + c, q[n] + row + c), kv));
            }
            if (tail) {
                // The last 8 weights: a 128-bit product, zero above, added to the same lanes.
                __m128i const kv = _mm_loadu_si128(reinterpret_cast<__m128i const*>(w + wide));
                for (int n = 0; n < N; ++n)
                    acc[n] = _mm256_add_epi32(
                        acc[n], _mm256_zextsi128_si256(_mm_madd_epi16(
                                    operands8<Symmetry>(p[n] + row + wide, q[n] + row + wide), kv)));
            }
        }
        for (int n = 0; n < N; ++n) {
            out[n] = horizontalSum(acc[n]);
            if constexpr (Symmetry > 0) out[n] += std::int64_t{k.centre} * plane.pixels()[centres[n]];
        }
    }
};

#endif

template <typename Dots>
void sampledResponsesWith(WidePlane const& plane, WindowSums const& sums, int cellsX, int cellsY, int grid,
                          std::vector<PackedKernel> const& bank, KernelArea area, int slots, int const* first,
                          int* const* out) {
    constexpr int kBlock = 8;
    std::ptrdiff_t centres[kBlock];
    std::int64_t f[kBlock];
    for (int J = 0; J < cellsY; ++J) {
        int const y = J * grid;
        int K = 0;
        while (K < cellsX) {
            std::size_t const cell = count(J, cellsX) + static_cast<std::size_t>(K);
            int const start = first ? first[cell] : 0;
            if (start < 0) {
                for (int t = 0; t < slots; ++t) out[t][cell] = 0;
                ++K;
                continue;
            }
            // Neighbouring cells that start at the same kernel share its loads.
            int n = 1;
            while (n < kBlock && K + n < cellsX && (!first || first[cell + static_cast<std::size_t>(n)] == start)) ++n;
            for (int i = 0; i < n; ++i) centres[i] = plane.index((K + i) * grid, y);
            for (int t = 0; t < slots; ++t) {
                PackedKernel const& k = bank[static_cast<std::size_t>(start + t)];
                if (n == kBlock) Dots::template run<kBlock>(plane, centres, k, f);
                else
                    for (int i = 0; i < n; ++i) Dots::template run<1>(plane, centres + i, k, f + i);
                int const dx = k.width / 2, dy = k.height / 2;
                double const a = k.width;
                double const b = area == KernelArea::WidthSquared ? k.width : k.height;
                for (int i = 0; i < n; ++i) {
                    std::int64_t const s = sums.sum((K + i) * grid - dx, y - dy, k.width, k.height);
                    out[t][cell + static_cast<std::size_t>(i)] = normalisedResponse(f[i], s, a, b, k.sum, k.divisor);
                }
            }
            K += n;
        }
    }
}

template <typename Dots>
void adaptiveQuotientsWith(WidePlane const& plane, int const* index, std::vector<PackedKernel const*> const& table,
                           int* out) {
    constexpr int kBlock = 4;
    int const width = plane.width(), height = plane.height();
    std::ptrdiff_t centres[kBlock];
    std::int64_t f[kBlock];
    for (int y = 0; y < height; ++y) {
        int const* row = index + count(y, width);
        int* target = out + count(y, width);
        int x = 0;
        while (x < width) {
            int const i = row[x];
            if (i < 0) {
                ++x;
                continue;
            }
            PackedKernel const& k = *table[static_cast<std::size_t>(i)];
            int n = 1;
            while (n < kBlock && x + n < width && row[x + n] == i) ++n;
            for (int j = 0; j < n; ++j) centres[j] = plane.index(x + j, y);
            if (n == kBlock) Dots::template run<kBlock>(plane, centres, k, f);
            else if (n >= 2) {
                Dots::template run<2>(plane, centres, k, f);
                if (n == 3) Dots::template run<1>(plane, centres + 2, k, f + 2);
            } else
                Dots::template run<1>(plane, centres, k, f);
            for (int j = 0; j < n; ++j) target[x + j] = static_cast<int>(f[j] / k.divisor);
            x += n;
        }
    }
}

}  // namespace

void sampledResponses(WidePlane const& plane, WindowSums const& sums, int cellsX, int cellsY, int grid,
                      std::vector<PackedKernel> const& bank, KernelArea area, int slots, int const* first,
                      int* const* out) {
#ifdef QV_HAVE_AVX2_SAMPLED
    if (simdAtLeast(SimdLevel::Avx2)) {
        sampledResponsesWith<Avx2Dots>(plane, sums, cellsX, cellsY, grid, bank, area, slots, first, out);
        return;
    }
#endif
    sampledResponsesWith<PlainDots>(plane, sums, cellsX, cellsY, grid, bank, area, slots, first, out);
}

void adaptiveQuotients(WidePlane const& plane, int const* index, std::vector<PackedKernel const*> const& table,
                       int* out) {
#ifdef QV_HAVE_AVX2_SAMPLED
    if (simdAtLeast(SimdLevel::Avx2)) {
        adaptiveQuotientsWith<Avx2Dots>(plane, index, table, out);
        return;
    }
#endif
    adaptiveQuotientsWith<PlainDots>(plane, index, table, out);
}

}  // namespace quorvex
