#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvex {

// Convolution with a kernel chosen per pixel from a bank: the orientation map names the bin, the
// coherence map (where there is one) the level, and entry level * bins + bin filters the pixel.
// Orientation 0, an orientation above the bin count and a coherence level without kernels leave the
// pixel as it is in dst. Byte planes only: the maps are bytes, and so are the images they steer.

// Which entry filters a pixel: v in 1..bins names bin v - 1; with a coherence map, levelOf[C] is the
// level of coherence C (-1: none), without one every pixel takes level 0.
struct PixelKernelChoice {
    unsigned char const* orientation = nullptr;
    std::ptrdiff_t orientationStride = 0;
    unsigned char const* coherence = nullptr;
    std::ptrdiff_t coherenceStride = 0;
    int bins = 0;
    int const* levelOf = nullptr;  // 256 levels; used only with a coherence map
};

// Dense kernels of odd sizes, their rows stored apart from their sizes.
class KernelBank {
public:
    struct Entry {
        int width = 1;
        int height = 1;
        int divisor = 1;
        std::size_t wideStart = 0;    // first weight in each storage
        std::size_t narrowStart = 0;
    };

    // Appends an entry with these width x height row-major weights; returns its index.
    int add(int const* weights, int width, int height, int divisor);
    // Appends an entry that shares the weights of entry e.
    int repeat(int e);
    // Lays the weights out for the convolution once every entry is in.
    void finish();

    int size() const { return static_cast<int>(entries_.size()); }
    Entry const& entry(int e) const { return entries_[static_cast<std::size_t>(e)]; }
    int maxWidth() const { return maxWidth_; }
    int maxHeight() const { return maxHeight_; }
    std::int64_t maxSumAbs() const { return maxSumAbs_; }

    // After finish: weights narrowed to 16 bits in rows of a multiple of 16 taps (zeros beyond the
    // width), when every weight fits and every byte sum fits 32 bits; else rows of exactly width taps.
    bool narrow() const { return narrow_; }
    int pitch(Entry const& e) const { return narrow_ ? (e.width + 15) / 16 * 16 : e.width; }
    std::int16_t const* narrowWeights(Entry const& e) const { return narrowWeights_.data() + e.narrowStart; }
    int const* wideWeights(Entry const& e) const { return wideWeights_.data() + e.wideStart; }

private:
    std::vector<Entry> entries_;
    std::vector<int> wideWeights_;
    std::vector<std::int16_t> narrowWeights_;
    int maxWidth_ = 0, maxHeight_ = 0;
    std::int64_t maxSumAbs_ = 0;
    bool fits16_ = true;
    bool narrow_ = false;
};

// Bytes a source plane must carry readable beyond its last pixel for convolveOriented.
constexpr int kOrientedReadSlack = 16;

// width x height pixels: src and dst point at pixel (0, 0) of planes whose rows are srcStride and
// dstStride apart; src carries a border of at least maxWidth / 2 columns and maxHeight / 2 rows on
// every side and kOrientedReadSlack readable bytes after its last row. dst gets the low eight bits of
// offset + sum / divisor (the quotient truncated toward zero) at every filtered pixel. src and dst
// must not overlap.
void convolveOriented(unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst, std::ptrdiff_t dstStride,
                      int width, int height, PixelKernelChoice const& choice, KernelBank const& bank, int offset);

// Sparse kernels for one row stride: non-zero weights with their element offsets from the centre.
class SparseKernelBank {
public:
    struct Entry {
        std::size_t start = 0;
        int count = 0;
        int divisor = 1;
    };

    // Takes over count weights and offsets (new[] arrays, deleted here); returns the entry's index.
    int add(int* weights, int* offsets, int count, int divisor);
    int repeat(int e);

    int size() const { return static_cast<int>(entries_.size()); }
    Entry const& entry(int e) const { return entries_[static_cast<std::size_t>(e)]; }
    int const* weights(Entry const& e) const { return weights_.data() + e.start; }
    int const* offsets(Entry const& e) const { return offsets_.data() + e.start; }
    std::int64_t maxSumAbs() const { return maxSumAbs_; }
    // Whether every sum over bytes fits 32 bits.
    bool sumsFitInt32() const { return 255 * maxSumAbs_ <= INT32_MAX; }

private:
    std::vector<Entry> entries_;
    std::vector<int> weights_, offsets_;
    std::int64_t maxSumAbs_ = 0;
};

// As convolveOriented with sparse kernels and no offset: dst gets the low eight bits of
// sum / divisor. srcStride must be the stride the bank's offsets were made for, and src must carry a
// border as wide as the farthest offset reaches.
void convolveOrientedSparse(unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst,
                            std::ptrdiff_t dstStride, int width, int height, PixelKernelChoice const& choice,
                            SparseKernelBank const& bank);

}  // namespace quorvex
