/*
 * Filters a byte plane with a kernel picked per pixel, dense or sparse, from banks that also
 * record how large a sum can get. A bank is filled through add and repeat, and a dense one is then
 * closed with finish; entries must go in level by level, bin by bin, because a pixel's entry is
 * computed from that order. The largest sum of absolute weights decides between 32-bit and 64-bit
 * sums, and for dense kernels also between the two weight layouts. Pixels without an entry are
 * skipped, so dst must already hold their values.
 */
#include "operators/orientation/kernels/oriented_convolution.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "imagemodel/cpu_dispatch.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_HAVE_AVX2_ORIENTED 1
#endif

namespace quorvex {

// Both layouts are kept while the bank grows; finish drops the one the convolution will not read.
int KernelBank::add(int const* weights, int width, int height, int divisor) {
    Entry e;
    e.width = width;
    e.height = height;
    e.divisor = divisor;
    e.wideStart = wideWeights_.size();
    e.narrowStart = narrowWeights_.size();
    std::size_t const n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    wideWeights_.insert(wideWeights_.end(), weights, weights + n);
    // Rows are rounded up to whole 16-tap steps: width 5 gives a pitch of 16, width 17 a pitch of
    // 32. The extra taps stay 0 from the resize, so the bytes the vector path reads beyond the
    // kernel add nothing.
    int const narrowPitch = (width + 15) / 16 * 16;
    narrowWeights_.resize(narrowWeights_.size() + static_cast<std::size_t>(narrowPitch) * height, 0);
    std::int64_t sumAbs = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int const w = weights[static_cast<std::size_t>(r) * width + c];
            // Widened before abs, since the absolute value of the smallest int does not fit an
            // int.
            sumAbs += std::abs(std::int64_t{w});
            // One weight outside 16 bits rules out the narrow layout for the whole bank; the cast
            // below may then change the value, but finish discards that storage.
            fits16_ = fits16_ && w >= std::numeric_limits<std::int16_t>::min() &&
                      w <= std::numeric_limits<std::int16_t>::max();
            narrowWeights_[e.narrowStart + static_cast<std::size_t>(r) * narrowPitch + c] =
                static_cast<std::int16_t>(w);
        }
    entries_.push_back(e);
    maxWidth_ = std::max(maxWidth_, width);
    maxHeight_ = std::max(maxHeight_, height);
    maxSumAbs_ = std::max(maxSumAbs_, sumAbs);
    return size() - 1;
}

// Copies the entry with its start positions, so both indices read the same weights and the
// recorded maxima need no update. push_back accepts a reference to an element of its own vector
// even when it reallocates.
int KernelBank::repeat(int e) {
    entries_.push_back(entries_[static_cast<std::size_t>(e)]);
    return size() - 1;
}

void KernelBank::finish() {
    // A pixel is at most 255, so 255 times the largest absolute sum also bounds the partial sums,
    // in whatever order the taps are added. The limit is a sum of 8421504: 255 * 8421504 =
    // 2147483520 still fits. Swapping with an empty vector releases the memory, which clear would
    // not.
    narrow_ = fits16_ && 255 * maxSumAbs_ <= std::numeric_limits<std::int32_t>::max();
    if (narrow_)
        std::vector<int>().swap(wideWeights_);
    else
        std::vector<std::int16_t>().swap(narrowWeights_);
}

int SparseKernelBank::add(int* weights, int* offsets, int count, int divisor) {
    Entry e;
    e.start = weights_.size();
    e.count = count;
    e.divisor = divisor;
    std::int64_t sumAbs = 0;
    for (int i = 0; i < count; ++i) sumAbs += std::abs(std::int64_t{weights[i]});
    // Weights and offsets are appended in step, so one start serves both arrays. The copies must
    // be made before the caller's arrays are deleted, and the caller must not touch those
    // afterwards.
    weights_.insert(weights_.end(), weights, weights + count);
    offsets_.insert(offsets_.end(), offsets, offsets + count);
    delete[] weights;
    delete[] offsets;
    entries_.push_back(e);
    maxSumAbs_ = std::max(maxSumAbs_, sumAbs);
    return size() - 1;
}

int SparseKernelBank::repeat(int e) {
    entries_.push_back(entries_[static_cast<std::size_t>(e)]);
    return size() - 1;
}

namespace {

// The entry that filters pixel x of a row, or -1 when the pixel keeps its value.
inline int chosenEntry(unsigned char const* orientationRow, unsigned char const* coherenceRow, int x,
                       PixelKernelChoice const& choice) {
    int const v = orientationRow[x];
    if (v == 0 || v > choice.bins) return -1;
    int const level = coherenceRow ? choice.levelOf[coherenceRow[x]] : 0;
    // Entries lie level by level: with 8 bins, level 2 and orientation 3 give entry 2 * 8 + 2 =
    // 18.
    return level < 0 ? -1 : level * choice.bins + (v - 1);
}

inline unsigned char const* orientationRow(PixelKernelChoice const& choice, int y) {
    return choice.orientation + y * choice.orientationStride;
}

inline unsigned char const* coherenceRow(PixelKernelChoice const& choice, int y) {
    return choice.coherence ? choice.coherence + y * choice.coherenceStride : nullptr;
}

// Walks the pixels and calls filter(x, y, entry) for every pixel that a kernel filters.
template <typename Filter>
void forEachChosenPixel(int width, int height, PixelKernelChoice const& choice, Filter&& filter) {
    for (int y = 0; y < height; ++y) {
        unsigned char const* orientation = orientationRow(choice, y);
        unsigned char const* coherence = coherenceRow(choice, y);
        for (int x = 0; x < width; ++x)
            if (int const e = chosenEntry(orientation, coherence, x, choice); e >= 0) filter(x, y, e);
    }
}

// Weight picks the layout: 16-bit weights (the narrow one) or ints.
template <typename Acc, typename Weight>
void denseRowsPlain(unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst, std::ptrdiff_t dstStride,
                    int width, int height, PixelKernelChoice const& choice, KernelBank const& bank, int offset) {
    forEachChosenPixel(width, height, choice, [&](int x, int y, int e) {
        KernelBank::Entry const& k = bank.entry(e);
        Weight const* w;
        if constexpr (std::is_same_v<Weight, std::int16_t>)
            w = bank.narrowWeights(k);
        else
            w = bank.wideWeights(k);
        int const pitch = bank.pitch(k);
        // The top-left tap, which puts the middle tap on (x, y): a kernel 5 wide and 3 high starts
        // one row up and two columns left. Near the edges this reads outside the image, hence the
        // border src must carry.
        unsigned char const* p = src + (y - k.height / 2) * srcStride + (x - k.width / 2);
        Acc sum = 0;
        for (int r = 0; r < k.height; ++r, p += srcStride, w += pitch)
            for (int c = 0; c < k.width; ++c) sum += static_cast<Acc>(w[c]) * static_cast<Acc>(p[c]);
        // The division comes before the offset and truncates toward zero: sum -7, divisor 2 and
        // offset 128 give 128 - 3 = 125. The cast wraps instead of clamping, so 300 is stored as
        // 44.
        dst[y * dstStride + x] = static_cast<unsigned char>(offset + sum / k.divisor);
    });
}

template <typename Acc>
void sparseRowsPlain(unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst, std::ptrdiff_t dstStride,
                     int width, int height, PixelKernelChoice const& choice, SparseKernelBank const& bank) {
    forEachChosenPixel(width, height, choice, [&](int x, int y, int e) {
        SparseKernelBank::Entry const& k = bank.entry(e);
        int const* w = bank.weights(k);
        int const* o = bank.offsets(k);
        unsigned char const* centre = src + y * srcStride + x;
        Acc sum = 0;
        for (int i = 0; i < k.count; ++i) sum += static_cast<Acc>(w[i]) * static_cast<Acc>(centre[o[i]]);
        dst[y * dstStride + x] = static_cast<unsigned char>(sum / k.divisor);
    });
}

#ifdef QV_HAVE_AVX2_ORIENTED

#define QV_ORIENTED_TARGET gnu::target("avx2")

[[QV_ORIENTED_TARGET]] inline int horizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    // Folds the four lanes left: 0x4E swaps the 64-bit halves, then 0xB1 swaps the neighbours
    // within each half, which leaves the total in the lowest lane.
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

// Sixteen taps of a kernel row per step: the bytes widened to 16 bits and multiplied pairwise with
// the 16-bit weights into 32-bit sums. The bank's bound keeps every sum inside 32 bits, so the
// result is the plain path's.
[[QV_ORIENTED_TARGET]] void denseRowsAvx2(unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst,
                                          std::ptrdiff_t dstStride, int width, int height,
                                          PixelKernelChoice const& choice, KernelBank const& bank, int offset) {
    // The walk of forEachChosenPixel, written out: a lambda would not take this function's target.
    for (int y = 0; y < height; ++y) {
        unsigned char const* orientation = orientationRow(choice, y);
        unsigned char const* coherence = coherenceRow(choice, y);
        for (int x = 0; x < width; ++x) {
            int const e = chosenEntry(orientation, coherence, x, choice);
            if (e < 0) continue;
            KernelBank::Entry const& k = bank.entry(e);
            std::int16_t const* w = bank.narrowWeights(k);
            int const pitch = bank.pitch(k);
            unsigned char const* p = src + (y - k.height / 2) * srcStride + (x - k.width / 2);
            __m256i acc = _mm256_setzero_si256();
            for (int r = 0; r < k.height; ++r, p += srcStride, w += pitch)
                for (int c = 0; c < pitch; c += 16) {
                    // Each load takes 16 bytes even when the kernel is narrower; a 5-tap row reads
                    // 11 bytes beyond it, which is what the slack after the last row is for.
                    __m256i const pixels =
                        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(p + c)));
                    __m256i const taps = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(w + c));
                    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(pixels, taps));
                }
            dst[y * dstStride + x] = static_cast<unsigned char>(offset + horizontalSum(acc) / k.divisor);
        }
    }
}

#endif

}  // namespace

void convolveOriented(unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst, std::ptrdiff_t dstStride,
                      int width, int height, PixelKernelChoice const& choice, KernelBank const& bank, int offset) {
    // This test must come first: finish has emptied the 16-bit storage of a bank that is not
    // narrow, and the two paths below read that storage.
    if (!bank.narrow()) {
        denseRowsPlain<std::int64_t, int>(src, srcStride, dst, dstStride, width, height, choice, bank, offset);
        return;
    }
#ifdef QV_HAVE_AVX2_ORIENTED
    if (simdAtLeast(SimdLevel::Avx2)) {
        denseRowsAvx2(src, srcStride, dst, dstStride, width, height, choice, bank, offset);
        return;
    }
#endif
    denseRowsPlain<std::int32_t, std::int16_t>(src, srcStride, dst, dstStride, width, height, choice, bank, offset);
}

void convolveOrientedSparse(unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst,
                            std::ptrdiff_t dstStride, int width, int height, PixelKernelChoice const& choice,
                            SparseKernelBank const& bank) {
    // Gathers of the scattered taps measured no faster than this loop on AVX2.
    if (bank.sumsFitInt32())
        sparseRowsPlain<std::int32_t>(src, srcStride, dst, dstStride, width, height, choice, bank);
    else
        sparseRowsPlain<std::int64_t>(src, srcStride, dst, dstStride, width, height, choice, bank);
}

}  // namespace quorvex
