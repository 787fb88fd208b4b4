// The pyramid step alone: the binomial computed only at the kept pixels must equal a full binomial
// pass followed by the decimation, for bytes and for ints at the ends of their range.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "imagemodel/mirror.h"
#include "operators/linear/kernels/binomial.h"
#include "operators/linear/kernels/decimate.h"

using namespace quorvex;

namespace {

// Full pass over a copy with a mirrored one-pixel border, then every second pixel of every second row.
template <typename T>
std::vector<T> passThenDecimate(std::vector<T> const& in, int w, int h) {
    std::vector<T> padded(static_cast<std::size_t>(w + 2) * (h + 2)), full(static_cast<std::size_t>(w) * h);
    mirrorPad(in.data(), w, h, w, padded.data(), w + 2, 1, 1, 1, 1);
    binomialPass(padded.data(), w + 2, h + 2, w + 2, full.data(), w);
    std::vector<T> out;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) out.push_back(full[static_cast<std::size_t>(2 * y) * w + 2 * x]);
    return out;
}

template <typename T>
void checkSizes(std::vector<T> const& values) {
    std::mt19937 rng(8);
    for (auto [w, h] : {std::pair{2, 2}, {3, 2}, {2, 5}, {9, 9}, {17, 10}, {64, 31}, {33, 64}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::vector<T> in(static_cast<std::size_t>(w) * h);
        for (T& v : in) v = values[rng() % values.size()];
        std::vector<T> out(static_cast<std::size_t>(w / 2) * (h / 2), T(7));
        binomialDecimate(in.data(), w, h, w, out.data(), w / 2);
        EXPECT_EQ(out, passThenDecimate(in, w, h));
    }
}

}  // namespace

TEST(PyramidStep, BytesEqualAFullPassAndDecimation) {
    std::vector<unsigned char> values;
    for (int v = 0; v < 256; ++v) values.push_back(static_cast<unsigned char>(v));
    checkSizes(values);
}

TEST(PyramidStep, IntsEqualAFullPassAndDecimationAtTheEndsOfTheirRange) {
    // Sums beyond 32 bits and negative sums, whose shift rounds toward minus infinity.
    checkSizes(std::vector<int>{INT_MIN, INT_MIN + 1, -3, -1, 0, 1, 5, INT_MAX - 1, INT_MAX});
}

TEST(PyramidStep, StridedPlanes) {
    std::vector<unsigned char> in(12 * 6), out(8 * 3, 0);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 37);
    // The left 10 x 6 of a plane of stride 12 into the left 5 x 3 of one of stride 8.
    binomialDecimate(in.data(), 10, 6, 12, out.data(), 8);
    std::vector<unsigned char> dense(10 * 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) dense[static_cast<std::size_t>(y) * 10 + x] = in[static_cast<std::size_t>(y) * 12 + x];
    std::vector<unsigned char> const expected = passThenDecimate(dense, 10, 6);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out[static_cast<std::size_t>(y) * 8 + x], x < 5 ? expected[static_cast<std::size_t>(y) * 5 + x] : 0);
}
