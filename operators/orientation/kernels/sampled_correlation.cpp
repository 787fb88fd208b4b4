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
            int const w = weights[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)];
            k.weights[count(r, k.rowLength) + static_cast<std::size_t>(c)] = static_cast<std::int16_t>(w);
            sum += w;
        }
    k.sum = sum;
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
    if (src == nullptr || width < 1 || height < 1) return;
    std::vector<unsigned char> row(static_cast<std::size_t>(stride_));
    for (std::ptrdiff_t y = -border; y < height + border; ++y) {
        unsigned char const* line = src + mirrorIndex(static_cast<int>(y), height) * stride;
        mirrorRow(line, width, row.data(), border, border);
        std::int16_t* dst = pixels_.data() + (y + border) * stride_;
        for (std::ptrdiff_t x = 0; x < stride_; ++x) dst[x] = row[static_cast<std::size_t>(x)];
    }
}

WidePlane WidePlane::fromPadded(unsigned char const* padded, int width, int height, int border) {
    WidePlane plane(width, height, border);
    std::size_t const n = plane.pixels_.size() - kTail;
    for (std::size_t i = 0; i < n; ++i) plane.pixels_[i] = padded[i];
    return plane;
}

WindowSums::WindowSums(WidePlane const& plane)
    : border_(plane.border()),
      columns_(plane.stride() + 1),
      sums_(count(columns_, plane.paddedHeight() + 1), 0) {
    std::ptrdiff_t const rows = plane.paddedHeight(), stride = plane.stride();
    std::int16_t const* origin = plane.at(-border_, -border_);
    for (std::ptrdiff_t y = 0; y < rows; ++y) {
        std::int16_t const* p = origin + y * stride;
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
    double const v = std::trunc(std::fabs((static_cast<double>(f) / static_cast<double>(s) * a * b - sum) / divisor) * 100000);
    return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

namespace detail {

// Plain path: exact in 32 bits where the kernel allows it, else in 64.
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

std::int64_t correlateAt(WidePlane const& plane, int x, int y, PackedKernel const& k) {
    std::int16_t const* p = plane.at(x - k.width / 2, y - k.height / 2);
    return k.sumsFitInt32() ? correlatePlain<std::int32_t>(p, plane.stride(), k)
                            : correlatePlain<std::int64_t>(p, plane.stride(), k);
}

}  // namespace detail

namespace {

// Correlations of one kernel with N windows whose top-left pixels are p[0..N-1].
struct PlainDots {
    template <int N>
    static void run(std::int16_t const* const* p, std::ptrdiff_t stride, PackedKernel const& k, std::int64_t* out) {
        for (int n = 0; n < N; ++n)
            out[n] = k.sumsFitInt32() ? detail::correlatePlain<std::int32_t>(p[n], stride, k)
                                      : detail::correlatePlain<std::int64_t>(p[n], stride, k);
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

// 16-bit products summed in pairs into 32-bit lanes: exact while every window sum fits 32 bits,
// which kernels that do not get the plain path instead. Each kernel row is loaded once for the N
// windows.
struct Avx2Dots {
    template <int N>
    [[QV_SAMPLED_TARGET]] static void run(std::int16_t const* const* p, std::ptrdiff_t stride, PackedKernel const& k,
                                          std::int64_t* out) {
        if (!k.sumsFitInt32()) {
            PlainDots::run<N>(p, stride, k, out);
            return;
        }
        __m256i acc[N];
        __m128i half[N];
        for (int n = 0; n < N; ++n) {
            acc[n] = _mm256_setzero_si256();
            half[n] = _mm_setzero_si128();
        }
        int const wide = k.rowLength / 16 * 16;
        bool const tail = wide < k.rowLength;
        std::int16_t const* w = k.weights.data();
        for (int r = 0; r < k.height; ++r, w += k.rowLength) {
            std::ptrdiff_t const row = r * stride;
            for (int c = 0; c < wide; c += 16) {
                __m256i const kv = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(w + c));
                for (int n = 0; n < N; ++n) {
                    __m256i const pv = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p[n] + row + c));
                    acc[n] = _mm256_add_epi32(acc[n], _mm256_madd_epi16(pv, kv));
                }
            }
            if (tail) {
                __m128i const kv = _mm_loadu_si128(reinterpret_cast<__m128i const*>(w + wide));
                for (int n = 0; n < N; ++n) {
                    __m128i const pv = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p[n] + row + wide));
                    half[n] = _mm_add_epi32(half[n], _mm_madd_epi16(pv, kv));
                }
            }
        }
        for (int n = 0; n < N; ++n)
            out[n] = horizontalSum(_mm256_add_epi32(acc[n], _mm256_zextsi128_si256(half[n])));
    }
};

#endif

template <typename Dots>
void sampledResponsesWith(WidePlane const& plane, WindowSums const& sums, int cellsX, int cellsY, int grid,
                          std::vector<PackedKernel> const& bank, KernelArea area, int slots, int const* first,
                          int* const* out) {
    constexpr int kBlock = 4;
    std::int16_t const* p[kBlock];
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
            for (int t = 0; t < slots; ++t) {
                PackedKernel const& k = bank[static_cast<std::size_t>(start + t)];
                int const dx = k.width / 2, dy = k.height / 2;
                for (int i = 0; i < n; ++i) p[i] = plane.at((K + i) * grid - dx, y - dy);
                if (n == kBlock) Dots::template run<kBlock>(p, plane.stride(), k, f);
                else
                    for (int i = 0; i < n; ++i) Dots::template run<1>(p + i, plane.stride(), k, f + i);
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
    std::int16_t const* p[kBlock];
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
            int const dx = k.width / 2, dy = k.height / 2;
            for (int j = 0; j < n; ++j) p[j] = plane.at(x + j - dx, y - dy);
            if (n == kBlock) Dots::template run<kBlock>(p, plane.stride(), k, f);
            else if (n >= 2) {
                Dots::template run<2>(p, plane.stride(), k, f);
                if (n == 3) Dots::template run<1>(p + 2, plane.stride(), k, f + 2);
            } else
                Dots::template run<1>(p, plane.stride(), k, f);
            for (int j = 0; j < n; ++j) target[x + j] = static_cast<int>(f[j] / k.divisor);
            x += n;
        }
    }
}

}  // namespace

void sampledResponses(WidePlane const& plane, WindowSums const& sums, int cellsX, int cellsY, int grid, std::vector<PackedKernel> const& bank,
                      KernelArea area, int slots, int const* first, int* const* out) {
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
