#include "operators/orientation/kernels/tensor_cells.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/mirror.h"

// The kernels are plain loops over contiguous rows, written once and compiled twice: for the build's
// baseline (the portable path, which the compiler vectorises for any target) and, on x86-64, for AVX2
// (the wider vectors of the same loops). Neither enables fused multiply-add, and the build keeps the
// compiler from contracting (see CMakeLists.txt), so every floating-point step rounds as the scalar
// formulas do.
#if defined(__x86_64__) && defined(__GNUC__)
#define QV_TENSOR_CELLS_AVX2 1
#endif

namespace quorvex {

namespace {

// 127 products below 2^24 each keep their sum inside 32 bits, and 127 is the divisor's limit.
constexpr int kMaxWindow = TruncatingDivisor::kLargest;

// Half the width of the band around a bin edge, in bins, inside which the exact formula decides. The
// single-precision angle below is within 1e-6 radians of the arctangent, and its bin position within
// 1e-4 bins: far inside.
constexpr float kEdgeMargin = 1e-3f;

#define QV_INLINE gnu::always_inline

// out[i] = trunc(s[i] / n) for |s[i]| < 2^31.
[[QV_INLINE]] inline void divideRow(int const* __restrict s, int* __restrict out, int count,
                                    TruncatingDivisor const& d) {
    for (int i = 0; i < count; ++i) out[i] = d.quotient(s[i]);
}

// Every step below is computed on every lane and chosen by selects, so that the loops have no branch.

// The coherence bytes of a row, step by step in double as coherenceByte takes them; trunc(255 min(q, 1))
// is its 255 above 1.
[[QV_INLINE]] inline void coherenceRow(int const* __restrict a, int const* __restrict b, int const* __restrict x,
                                       int count, unsigned char* __restrict coherence) {
    for (int i = 0; i < count; ++i) {
        double const A = a[i], B = b[i], X = x[i];
        double const sum = A + B;
        double const den = sum * sum;
        double const q = ((B - A) * (B - A) + 4.0 * X * X) / (den == 0.0 ? 1.0 : den);
        double const kept = den == 0.0 ? 0.0 : std::min(q, 1.0);
        coherence[i] = static_cast<unsigned char>(static_cast<int>(255.0 * kept));
    }
}

// Approximate orientation values of a row; 0 (never a value) where the angle lies too near a bin edge
// for the approximation to decide. atan2(2X, B - A) in single precision, from an octant and a reduced
// argument |w| <= tan(pi / 8): B - A is taken exactly in double first, so that the single-precision
// inputs are off by a relative 2^-24 at most.
[[QV_INLINE]] inline void orientationRow(int const* __restrict a, int const* __restrict b, int const* __restrict x,
                                         int count, float binsPerDegree, int bins,
                                         unsigned char* __restrict orientation) {
    constexpr float pi = 3.14159265358979323846f;
    constexpr float tanEighthPi = 0.41421356237309504880f;
    for (int i = 0; i < count; ++i) {
        float const along = static_cast<float>(static_cast<double>(b[i]) - static_cast<double>(a[i]));
        float const across = 2.0f * static_cast<float>(x[i]);
        float const ax = std::fabs(along), ay = std::fabs(across);
        float const hi = std::max(ax, ay), lo = std::min(ax, ay);
        bool const upper = lo > tanEighthPi * hi;
        float const below = lo - hi, above = lo + hi;
        float const w = (upper ? below : lo) / (upper ? above : (hi > 0.0f ? hi : 1.0f));
        float const z = w * w;
        float const series =
            w + w * z * (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f);
        float const octant = (upper ? pi / 4 : 0.0f) + series;
        float const first = ay > ax ? pi / 2 - octant : octant;
        float const half = along < 0.0f ? pi - first : first;
        float const r = across < 0.0f ? -half : half;
        float const theta = r * (90.0f / pi);  // half the angle, in degrees
        float const t = (theta < 0.0f ? theta + 180.0f : theta) * binsPerDegree + 0.5f;
        int const p = static_cast<int>(t);
        float const fraction = t - static_cast<float>(p);
        // 0 exactly when the distance to the nearer edge is below the margin; an integer, so that the
        // choice below is made on lanes of the value's width.
        int const clear = static_cast<int>(std::min(fraction, 1.0f - fraction) * (1.0f / kEdgeMargin));
        int const value = (p == 0) | (p >= bins) ? 1 : bins + 1 - p;
        orientation[i] = static_cast<unsigned char>(clear == 0 ? 0 : value);
    }
}

[[QV_INLINE]] inline void encodeRow(int const* a, int const* b, int const* x, int count, OrientationBins const& bins,
                                    unsigned char* orientation, unsigned char* coherence) {
    coherenceRow(a, b, x, count, coherence);
    orientationRow(a, b, x, count, static_cast<float>(bins.count()) / 180.0f, bins.count(), orientation);
    for (int i = 0; i < count; ++i)
        if (orientation[i] == 0)
            orientation[i] =
                bins.value(static_cast<double>(a[i]), static_cast<double>(b[i]), static_cast<double>(x[i]));
}

// sums[i] = padded[i] + ... + padded[i + window - 1] for i < count; padded (count + window - 1 values)
// is used up. The window is cut into blocks of 1, 2, 4 ... values after the binary digits of its
// length, laid end to end; padded turns into the sums of blocks of one size after the other, each
// made from two of the size before, so a window costs twice the logarithm of its length in passes.
[[QV_INLINE]] inline void windowSums(int* __restrict padded, int* __restrict sums, int count, int window) {
    int offset = 0;
    bool first = true;
    for (int block = 1; block <= window; block *= 2) {
        if (window & block) {
            int const* from = padded + offset;
            if (first)
                std::copy_n(from, count, sums);
            else
                for (int i = 0; i < count; ++i) sums[i] += from[i];
            first = false;
            offset += block;
        }
        if (2 * block > window) break;
        // Blocks twice as long, as far as the remaining digits reach.
        int const reach = count + window - 1 - (2 * block - 1);
        for (int i = 0; i < reach; ++i) padded[i] += padded[i + block];
    }
}

[[QV_INLINE]] inline void addRows(int* sums, int const* entering, int const* leaving, int count) {
    for (int i = 0; i < count; ++i) sums[i] += entering[i] - leaving[i];
}

struct Plan {
    unsigned char const* src;
    std::ptrdiff_t stride;
    int grid, cellsX, cellsY, sampledX, sampledY, rx, ry;
    TruncatingDivisor across, down;
};

[[QV_INLINE]] inline void tensorCellsBody(Plan const& p, OrientationBins const& bins, unsigned char* orientation,
                                          unsigned char* coherence) {
    int const cw = p.cellsX, ch = p.cellsY, w = 2 * p.rx + 1, h = 2 * p.ry + 1;
    int const ringRows = std::min(h + 1, ch);
    auto const row = static_cast<std::size_t>(cw), paddedRow = row + 2 * static_cast<std::size_t>(p.rx);
    // Per plane (xx, yy, xy): a mirror-padded product row, and the ring of row means.
    std::vector<int> padded(3 * paddedRow), sums(row), ring(3 * static_cast<std::size_t>(ringRows) * row),
        columns(3 * row, 0), means(3 * row);
    auto meansOf = [&](int plane, int cellRow) __attribute__((always_inline)) {
        return ring.data() +
               (static_cast<std::size_t>(plane) * ringRows + static_cast<std::size_t>(cellRow % ringRows)) * row;
    };

    // Row means of cell row r into its ring slot.
    auto rowMeans = [&](int r) __attribute__((always_inline)) {
        int* xx = padded.data() + p.rx;
        int* yy = xx + paddedRow;
        int* xy = yy + paddedRow;
        int const sampled = r < p.sampledY ? p.sampledX : 0;
        if (sampled > 0) {
            unsigned char const* mid = p.src + static_cast<std::ptrdiff_t>(1 + r * p.grid) * p.stride;
            if (p.grid == 2)
                gradientProductsRow(mid, p.stride, 2, sampled, xx, yy, xy);
            else
                gradientProductsRow(mid, p.stride, p.grid, sampled, xx, yy, xy);
        }
        for (int plane = 0; plane < 3; ++plane) {
            int* inner = padded.data() + static_cast<std::size_t>(plane) * paddedRow + p.rx;
            std::fill(inner + sampled, inner + cw, 0);
            for (int j = 1; j <= p.rx; ++j) {
                inner[-j] = inner[j - 1];
                inner[cw - 1 + j] = inner[cw - j];
            }
            windowSums(inner - p.rx, sums.data(), cw, w);
            divideRow(sums.data(), meansOf(plane, r), cw, p.across);
        }
    };

    for (int r = 0; r <= p.ry; ++r) rowMeans(r);
    for (int d = -p.ry; d <= p.ry; ++d)
        for (int plane = 0; plane < 3; ++plane) {
            int const* m = meansOf(plane, mirrorIndex(d, ch));
            int* s = columns.data() + static_cast<std::size_t>(plane) * row;
            for (int i = 0; i < cw; ++i) s[i] += m[i];
        }
    for (int y = 0; y < ch; ++y) {
        for (int plane = 0; plane < 3; ++plane)
            divideRow(columns.data() + static_cast<std::size_t>(plane) * row,
                      means.data() + static_cast<std::size_t>(plane) * row, cw, p.down);
        encodeRow(means.data(), means.data() + row, means.data() + 2 * row, cw, bins, orientation + y * row,
                  coherence + y * row);
        if (y + 1 == ch) break;
        int const entering = y + p.ry + 1, leaving = mirrorIndex(y - p.ry, ch);
        if (entering < ch) rowMeans(entering);
        for (int plane = 0; plane < 3; ++plane)
            addRows(columns.data() + static_cast<std::size_t>(plane) * row, meansOf(plane, mirrorIndex(entering, ch)),
                    meansOf(plane, leaving), cw);
    }
}

void encodeRowPortable(int const* a, int const* b, int const* x, int count, OrientationBins const& bins,
                       unsigned char* orientation, unsigned char* coherence) {
    encodeRow(a, b, x, count, bins, orientation, coherence);
}

void tensorCellsPortable(Plan const& p, OrientationBins const& bins, unsigned char* orientation,
                         unsigned char* coherence) {
    tensorCellsBody(p, bins, orientation, coherence);
}

#ifdef QV_TENSOR_CELLS_AVX2
[[gnu::target("avx2")]] void encodeRowAvx2(int const* a, int const* b, int const* x, int count,
                                           OrientationBins const& bins, unsigned char* orientation,
                                           unsigned char* coherence) {
    encodeRow(a, b, x, count, bins, orientation, coherence);
}

[[gnu::target("avx2")]] void tensorCellsAvx2(Plan const& p, OrientationBins const& bins, unsigned char* orientation,
                                             unsigned char* coherence) {
    tensorCellsBody(p, bins, orientation, coherence);
}
#endif

}  // namespace

void encodeTensorRow(int const* a, int const* b, int const* x, int n, OrientationBins const& bins,
                     unsigned char* orientation, unsigned char* coherence) {
#ifdef QV_TENSOR_CELLS_AVX2
    if (simdAtLeast(SimdLevel::Avx2)) return encodeRowAvx2(a, b, x, n, bins, orientation, coherence);
#endif
    encodeRowPortable(a, b, x, n, bins, orientation, coherence);
}

bool smoothedTensorCells(unsigned char const* src, int width, int height, std::ptrdiff_t stride, int grid, int rx,
                         int ry, OrientationBins const& bins, unsigned char* orientation, unsigned char* coherence) {
    if (grid < 1 || rx < 0 || ry < 0) return false;
    int const cellsX = width / grid, cellsY = height / grid;
    if (cellsX < 1 || cellsY < 1 || rx >= cellsX || ry >= cellsY) return false;
    if (2 * rx + 1 > kMaxWindow || 2 * ry + 1 > kMaxWindow) return false;
    SampleLimits const lim = sampleLimits(width, height, grid);
    Plan const p{src,
                 stride,
                 grid,
                 cellsX,
                 cellsY,
                 std::min(sampledCells(lim.u, grid), cellsX),
                 std::min(sampledCells(lim.v, grid), cellsY),
                 rx,
                 ry,
                 TruncatingDivisor(2 * rx + 1),
                 TruncatingDivisor(2 * ry + 1)};
#ifdef QV_TENSOR_CELLS_AVX2
    if (simdAtLeast(SimdLevel::Avx2)) {
        tensorCellsAvx2(p, bins, orientation, coherence);
        return true;
    }
#endif
    tensorCellsPortable(p, bins, orientation, coherence);
    return true;
}

}  // namespace quorvex
