/*
 * Correlates byte images, widened to 16 bits, with packed kernels, either at the cells of a grid
 * with a normalised response or at single pixels with a plain quotient. packKernel centres each
 * kernel in a frame, WidePlane keeps the bordered pixels together with their reverse, and
 * WindowSums prepares the pixel sums under a window. The two drivers walk the cells or pixels,
 * gather neighbours and kernels into fixed-size blocks and hand these to PlainDots or Avx2Dots,
 * which share one interface. The plane's border must reach at least half a frame beyond each
 * centre, because windows are not clipped.
 */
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
    // In row-major order element n - 1 - i is element i turned half round the centre: 1 2 1 is
    // even, -1 0 1 is odd. An all-zero kernel passes both tests and counts as even. With an odd
    // element count, an odd kernel's middle element meets itself and must be 0.
    bool even = true, odd = true;
    for (int i = 0; i < n && (even || odd); ++i) {
        int const a = weights[i], b = weights[n - 1 - i];
        even = even && a == b;
        odd = odd && a == -b;
    }
    return even ? 1 : odd ? -1 : 0;
}

}  // namespace

PackedKernel packKernel(int const* weights, int width, int height, int divisor, int frameWidth, int frameHeight) {
    PackedKernel k;
    k.width = width;
    k.height = height;
    k.divisor = divisor;
    k.frameWidth = std::max(frameWidth, width);
    k.frameHeight = std::max(frameHeight, height);
    // Rows are padded with zeros to a multiple of 8 weights, the smallest vector step: a frame
    // width of 9 gives 16, one of 17 gives 24.
    k.rowLength = (k.frameWidth + 7) / 8 * 8;
    k.weights.assign(count(k.frameHeight, k.rowLength), 0);
    // Centres the kernel: height 5 in a frame of 9 gets top = 2, and its middle row 2 lands on row
    // 4 = 9 / 2. The middles coincide like this when kernel and frame sizes are odd.
    int const top = (k.frameHeight - height) / 2, left = (k.frameWidth - width) / 2;
    int sum = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int const w = weights[count(r, width) + static_cast<std::size_t>(c)];
            k.weights[count(top + r, k.rowLength) + static_cast<std::size_t>(left + c)] = static_cast<std::int16_t>(w);
            sum += w;
        }
    k.sum = sum;
    k.symmetry = symmetryOf(weights, width * height);
    int const cr = k.frameHeight / 2, cc = k.frameWidth / 2;
    k.centre = weights[count(height / 2, width) + static_cast<std::size_t>(width / 2)];
    if (k.symmetry != 0) {
        // The half kernel starts at the centre row and keeps there just the weights right of the
        // centre, so no weight stands beside its own reflection. For a 3 x 3 frame it holds 1 + 3
        // = 4 weights, their reflections account for 4 more, and the ninth is the centre, kept
        // apart. Its row 0 is frame row cr.
        k.half.assign(count(k.frameHeight - cr, k.rowLength), 0);
        for (int r = cr; r < k.frameHeight; ++r)
            for (int c = r == cr ? cc + 1 : 0; c < k.frameWidth; ++c)
                k.half[count(r - cr, k.rowLength) + static_cast<std::size_t>(c)] =
                    k.weights[count(r, k.rowLength) + static_cast<std::size_t>(c)];
    }
    return k;
}

// The initialiser of pixels_ reads stride_, so stride_ must stay declared before it in the class.
// A width of 10 with a border of 3 gives a stride of 16; the kTail zeros at the end are no pixels
// and are left out of the reversal.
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

// padded must hold the whole bordered plane without gaps, (width + 2 * border) * (height + 2 *
// border) bytes in the layout of pixels_. The reversal comes after the copy, since it works on the
// finished pixels.
WidePlane WidePlane::fromPadded(unsigned char const* padded, int width, int height, int border) {
    WidePlane plane(width, height, border);
    std::size_t const n = plane.pixels_.size() - kTail;
    for (std::size_t i = 0; i < n; ++i) plane.pixels_[i] = padded[i];
    plane.reverse();
    return plane;
}

// Puts padded position i at n - 1 - i. The pixel d places before a centre then lies d places after
// the centre's reversed position, so a vector load can read reflected pixels forwards. Must be
// called again whenever pixels_ changes.
void WidePlane::reverse() {
    std::size_t const n = pixels_.size() - kTail;
    reversed_.assign(pixels_.size(), 0);
    std::reverse_copy(pixels_.begin(), pixels_.begin() + static_cast<std::ptrdiff_t>(n), reversed_.begin());
}

WindowSums::WindowSums(WidePlane const& plane)
    : border_(plane.border()),
      columns_(plane.stride() + 1),
      sums_(count(columns_, plane.paddedHeight() + 1), 0) {
    // Builds a summed-area table with an extra zero row and column, so windows at the top or left
    // edge need no special case: pixels 1 2 over 3 4 give rows 0 0 0, 0 1 3 and 0 4 10. Each entry
    // is the running sum of its row plus the entry above it.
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

namespace {

// Plain path: every weight against its pixel, exact in 32 bits where the kernel allows it, else in 64.
template <typename Acc>
std::int64_t correlatePlain(std::int16_t const* p, std::ptrdiff_t stride, PackedKernel const& k) {
    Acc total = 0;
    for (int r = 0; r < k.frameHeight; ++r) {
        std::int16_t const* w = k.weights.data() + count(r, k.rowLength);
        std::int16_t const* q = p + r * stride;
        Acc row = 0;
        for (int c = 0; c < k.frameWidth; ++c) row += static_cast<Acc>(w[c]) * static_cast<Acc>(q[c]);
        total += row;
    }
    return total;
}

// Correlations of NK kernels of one shape with the NC windows centred on the padded positions
// centres[0..NC-1]: out[k * NC + n] for kernel k and window n.
struct PlainDots {
    template <int NC, int NK>
    static void run(WidePlane const& plane, std::ptrdiff_t const* centres, PackedKernel const* const* kernels,
                    std::int64_t* out) {
        for (int k = 0; k < NK; ++k) {
            PackedKernel const& kernel = *kernels[k];
            std::ptrdiff_t const corner = (kernel.frameHeight / 2) * plane.stride() + kernel.frameWidth / 2;
            for (int n = 0; n < NC; ++n) {
                std::int16_t const* p = plane.pixels() + centres[n] - corner;
                out[k * NC + n] = kernel.sumsFitInt32() ? correlatePlain<std::int32_t>(p, plane.stride(), kernel)
                                                        : correlatePlain<std::int64_t>(p, plane.stride(), kernel);
            }
        }
    }
};

// Whether kernels can share the pixel operands of one dot-product block.
bool sameShape(PackedKernel const& a, PackedKernel const& b) {
    // Frames are compared, not the kernel sizes inside them. Symmetry counts too, because it
    // settles whether the operands are pixels, sums or differences.
    return a.frameWidth == b.frameWidth && a.frameHeight == b.frameHeight && a.symmetry == b.symmetry;
}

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
    // Two bytes add up to at most 510 and differ by at most 255, so 16 bits hold both.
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
// many), which kernels that do not get the plain path instead. A block of NC windows and NK kernels
// of one shape loads each pixel chunk once for all its kernels and each kernel chunk once for all its
// windows. A kernel that is even or odd about its centre is walked over its lower half only, each
// weight meeting a pixel and that pixel's reflection, which reads forwards in the reversed plane.
struct Avx2Dots {
    template <int NC, int NK>
    [[QV_SAMPLED_TARGET]] static void run(WidePlane const& plane, std::ptrdiff_t const* centres,
                                          PackedKernel const* const* kernels, std::int64_t* out) {
        // One kernel whose sums could pass 32 bits sends the whole block down the plain path, as
        // the block shares its operands. Otherwise the symmetry of kernels[0] stands for the
        // block, which is why the kernels of a block must pass sameShape.
        for (int k = 0; k < NK; ++k)
            if (!kernels[k]->sumsFitInt32()) {
                PlainDots::run<NC, NK>(plane, centres, kernels, out);
                return;
            }
        int const symmetry = kernels[0]->symmetry;
        if (symmetry > 0) accumulate<NC, NK, 1>(plane, centres, kernels, out);
        else if (symmetry < 0) accumulate<NC, NK, -1>(plane, centres, kernels, out);
        else accumulate<NC, NK, 0>(plane, centres, kernels, out);
    }

    template <int NC, int NK, int Symmetry>
    [[QV_SAMPLED_TARGET]] static void accumulate(WidePlane const& plane, std::ptrdiff_t const* centres,
                                                 PackedKernel const* const* kernels, std::int64_t* out) {
        PackedKernel const& shape = *kernels[0];
        std::ptrdiff_t const stride = plane.stride();
        // The full kernel starts at its top-left corner; a half one at the centre row's left end,
        // in both planes.
        int const rows = Symmetry == 0 ? shape.frameHeight : shape.frameHeight / 2 + 1;
        std::ptrdiff_t const corner = (Symmetry == 0 ? (shape.frameHeight / 2) * stride : 0) + shape.frameWidth / 2;
        std::int16_t const* p[NC];
        std::int16_t const* q[NC];
        for (int n = 0; n < NC; ++n) {
            p[n] = plane.pixels() + centres[n] - corner;
            // Column c of row r in a half kernel meets the pixel at d = r * stride + c -
            // frameWidth / 2 from the centre in p and the one at -d in q. With frameWidth 5,
            // column 4 of row 1 is one down and two right in p, one up and two left in q.
            q[n] = plane.reversed() + (plane.paddedSize() - 1 - centres[n]) - shape.frameWidth / 2;
        }
        std::int16_t const* w[NK];
        __m256i acc[NK][NC];
        for (int k = 0; k < NK; ++k) {
            w[k] = Symmetry == 0 ? kernels[k]->weights.data() : kernels[k]->half.data();
            for (int n = 0; n < NC; ++n) acc[k][n] = _mm256_setzero_si256();
        }
        // rowLength is a multiple of 8, so what remains after the 16-weight steps is nothing or
        // exactly 8: 24 splits into 16 + 8, while 8 has no wide step. Loads reach at most 7
        // elements past the frame's width, where the weights are 0; at the plane's end the kTail
        // elements take them up.
        int const wide = shape.rowLength / 16 * 16;
        bool const tail = wide < shape.rowLength;
        for (int r = 0; r < rows; ++r) {
            std::ptrdiff_t const row = r * stride, weights = r * shape.rowLength;
            for (int c = 0; c < wide; c += 16) {
                __m256i o[NC];
                for (int n = 0; n < NC; ++n) o[n] = operands<Symmetry>(p[n] + row + c, q[n] + row + c);
                for (int k = 0; k < NK; ++k) {
                    __m256i const kv = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(w[k] + weights + c));
                    for (int n = 0; n < NC; ++n) acc[k][n] = _mm256_add_epi32(acc[k][n], _mm256_madd_epi16(o[n], kv));
                }
            }
            if (tail) {
                // The last 8 weights: a 128-bit product, zero above, added to the same lanes.
                __m128i o[NC];
                for (int n = 0; n < NC; ++n) o[n] = operands8<Symmetry>(p[n] + row + wide, q[n] + row + wide);
                for (int k = 0; k < NK; ++k) {
                    __m128i const kv = _mm_loadu_si128(reinterpret_cast<__m128i const*>(w[k] + weights + wide));
                    for (int n = 0; n < NC; ++n)
                        acc[k][n] = _mm256_add_epi32(acc[k][n], _mm256_zextsi128_si256(_mm_madd_epi16(o[n], kv)));
                }
            }
        }
        for (int k = 0; k < NK; ++k)
            for (int n = 0; n < NC; ++n) {
                std::int64_t v = horizontalSum(acc[k][n]);
                // The half kernel leaves out the centre, so it is added once here; for an odd
                // kernel it is 0. Weights 1 2 1 on pixels 10 20 30 give 1 * (30 + 10) + 2 * 20 =
                // 80, as the full walk would.
                if constexpr (Symmetry > 0) v += std::int64_t{kernels[k]->centre} * plane.pixels()[centres[n]];
                out[k * NC + n] = v;
            }
    }
};

#endif

template <typename Dots>
void sampledResponsesWith(WidePlane const& plane, WindowSums const& sums, int cellsX, int cellsY, int grid,
                          std::vector<PackedKernel> const& bank, KernelArea area, int slots, int const* first,
                          int* const* out) {
    // Blocks of two cells and six (else four) kernels of one frame: twelve of the sixteen vector
    // registers hold sums, two the cells' operands, and every load serves two or six products.
    constexpr int kCells = 2, kKernels = 6;
    std::ptrdiff_t centres[kCells];
    std::int64_t f[kCells * kKernels];
    PackedKernel const* group[kKernels];
    for (int J = 0; J < cellsY; ++J) {
        int const y = J * grid;
        int K = 0;
        while (K < cellsX) {
            std::size_t const cell = count(J, cellsX) + static_cast<std::size_t>(K);
            // first names the cell's first kernel in the bank, and slots is how many are taken
            // from there; a null first starts every cell at 0. A negative start writes 0 to the
            // cell in each output plane.
            int const start = first ? first[cell] : 0;
            if (start < 0) {
                for (int t = 0; t < slots; ++t) out[t][cell] = 0;
                ++K;
                continue;
            }
            // Two cells share a block when both start at the same kernel; else, or at the row's
            // end, the cell goes alone.
            int const n = K + 1 < cellsX && (!first || first[cell + 1] == start) ? kCells : 1;
            for (int i = 0; i < n; ++i) centres[i] = plane.index((K + i) * grid, y);
            // Reset for each block of cells, because the cached sums belong to these centres as
            // well as to a window size; 0 matches no real kernel size, so the first kernel fills
            // them.
            int windowWidth = 0, windowHeight = 0;
            std::int64_t pixelSums[kCells] = {};
            int t = 0;
            while (t < slots) {
                PackedKernel const* const kernels = bank.data() + start + t;
                int g = 1;
                while (g < kKernels && t + g < slots && sameShape(kernels[0], kernels[g])) ++g;
                // Blocks exist for 6, 4 or 1 kernels. Eleven kernels of one shape go as 6, then 4
                // (5 are left), then 1; a run of three goes one by one.
                int used = g == kKernels ? kKernels : g >= 4 ? 4 : 1;
                for (int k = 0; k < used; ++k) group[k] = kernels + k;
                if (used == kKernels) {
                    if (n == kCells) Dots::template run<kCells, kKernels>(plane, centres, group, f);
                    else Dots::template run<1, kKernels>(plane, centres, group, f);
                } else if (used == 4) {
                    if (n == kCells) Dots::template run<kCells, 4>(plane, centres, group, f);
                    else Dots::template run<1, 4>(plane, centres, group, f);
                } else if (n == kCells) {
                    Dots::template run<kCells, 1>(plane, centres, group, f);
                } else {
                    Dots::template run<1, 1>(plane, centres, group, f);
                }
                for (int k = 0; k < used; ++k) {
                    PackedKernel const& kernel = *group[k];
                    // Kernels of one size in a row share the pixel sums of their windows.
                    if (kernel.width != windowWidth || kernel.height != windowHeight) {
                        windowWidth = kernel.width;
                        windowHeight = kernel.height;
                        for (int i = 0; i < n; ++i)
                            pixelSums[i] = sums.sum((K + i) * grid - windowWidth / 2, y - windowHeight / 2,
                                                    windowWidth, windowHeight);
                    }
                    double const a = kernel.width;
                    // b takes the width again for WidthSquared, so a kernel 7 wide and 3 high
                    // passes 7 and 7 instead of 7 and 3.
                    double const b = area == KernelArea::WidthSquared ? kernel.width : kernel.height;
                    for (int i = 0; i < n; ++i)
                        out[t + k][cell + static_cast<std::size_t>(i)] =
                            normalisedResponse(f[k * n + i], pixelSums[i], a, b, kernel.sum, kernel.divisor);
                }
                t += used;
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
            // A negative index leaves the pixel's value in out as it was, unlike a skipped cell in
            // sampledResponsesWith, which gets 0.
            if (i < 0) {
                ++x;
                continue;
            }
            PackedKernel const* const k[] = {table[static_cast<std::size_t>(i)]};
            // Neighbouring pixels with the same kernel share its loads.
            int n = 1;
            while (n < kBlock && x + n < width && row[x + n] == i) ++n;
            // A run of equal indices is cut into pieces of at most 4 pixels, and 3 go as 2 + 1,
            // the last written to f + 2: seven pixels make 4, 2 and 1.
            for (int j = 0; j < n; ++j) centres[j] = plane.index(x + j, y);
            if (n == kBlock) Dots::template run<kBlock, 1>(plane, centres, k, f);
            else if (n >= 2) {
                Dots::template run<2, 1>(plane, centres, k, f);
                if (n == 3) Dots::template run<1, 1>(plane, centres + 2, k, f + 2);
            } else
                Dots::template run<1, 1>(plane, centres, k, f);
            // Integer division, truncated toward zero: -7 over 2 gives -3.
            for (int j = 0; j < n; ++j) target[x + j] = static_cast<int>(f[j] / k[0]->divisor);
            x += n;
        }
    }
}

}  // namespace

void sampledResponses(WidePlane const& plane, WindowSums const& sums, int cellsX, int cellsY, int grid,
                      std::vector<PackedKernel> const& bank, KernelArea area, int slots, int const* first,
                      int* const* out) {
#ifdef QV_HAVE_AVX2_SAMPLED
    // The vector path is compiled for AVX2 by attribute, whatever the rest of the file is built
    // for, so it may be entered just where simdAtLeast confirms the level.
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
