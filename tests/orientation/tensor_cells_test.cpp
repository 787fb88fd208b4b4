// The cell pass of "Local Orientation" and its tensor encoding on every vector level against plain
// references: the per-cell formulas in double, and the products smoothed by the plain box mean of
// tensor_reference.h.

#include "operators/orientation/kernels/tensor_cells.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "imagemodel/cpu_dispatch.h"
#include "operators/orientation/structure_tensor.h"
#include "orientation/tensor_reference.h"

using namespace quorvex;
using orienttest::Cells;
using orienttest::referenceCells;

namespace {

std::vector<unsigned char> noise(std::mt19937& rng, int w, int h) {
    std::vector<unsigned char> img(static_cast<std::size_t>(w * h));
    for (unsigned char& v : img) v = static_cast<unsigned char>(rng() % 256);
    return img;
}

// Concentric rings: every angle, and with it cells near every bin edge.
std::vector<unsigned char> rings(int w, int h, double period) {
    std::vector<unsigned char> img(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img[static_cast<std::size_t>(y * w + x)] = static_cast<unsigned char>(std::lround(
                127.5 + 120.0 * std::cos(6.283185307179586 * std::hypot(x - w / 2.3, y - h / 1.7) / period)));
    return img;
}

}  // namespace

TEST(TruncatingDivisor, QuotientsOfEveryWindowAtMultiplesAndExtremes) {
    for (int n = 1; n <= TruncatingDivisor::kLargest; ++n) {
        TruncatingDivisor const d(n);
        std::vector<long long> probes = {0, 1, -1, INT_MAX, -INT_MAX, n - 1, n, n + 1};
        for (long long k : {1LL, 2LL, 1000LL, 16646400LL, INT_MAX / n - 1LL, INT_MAX / n + 0LL})
            for (long long e : {-1LL, 0LL, 1LL}) probes.push_back(k * n + e);
        for (long long s : probes) {
            if (s > INT_MAX || s < -INT_MAX) continue;
            for (long long v : {s, -s})
                ASSERT_EQ(d.quotient(static_cast<int>(v)), static_cast<int>(v / n)) << v << " / " << n;
        }
    }
}

TEST(EncodeTensorRow, SameBytesAsTheFormulasOnEveryLevel) {
    std::mt19937 rng(11);
    std::vector<int> a, b, x;
    // Small values give exact special angles (0, 45, 90 degrees and their halves) and the bin edges
    // they meet; wide ones the general case, negative ones what a low-pass choice might give.
    for (int i = -12; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j)
            for (int k = 0; k <= 12; ++k) a.push_back(k), b.push_back(j), x.push_back(i);
    for (int i = 0; i < 20000; ++i) {
        int const range = i % 3 == 0 ? 1 << 24 : i % 3 == 1 ? 5000 : 1 << 30;
        a.push_back(static_cast<int>(rng() % range));
        b.push_back(static_cast<int>(rng() % range));
        x.push_back(static_cast<int>(rng() % range) - range / 2);
        if (i % 7 == 0) a.back() = -a.back();
    }
    // Tensors whose angle lies within a few units of the last place of a bin edge, on both sides: B - A
    // and 2X around R (cos, sin) of twice the edge angle.
    for (int n : {7, 180, 255})
        for (int edge = 0; edge <= n; ++edge) {
            double const phi = (edge - 0.5) * (180.0 / n) * 2.0 * 3.141592653589793 / 180.0;
            for (int d = -3; d <= 3; ++d) {
                int const along = static_cast<int>(std::lround(8.0e6 * std::cos(phi))) + d;
                int const half = static_cast<int>(std::lround(4.0e6 * std::sin(phi)));
                int const base = along < 0 ? -along + 5 : 5;
                a.push_back(base), b.push_back(base + along), x.push_back(half);
            }
        }
    int const count = static_cast<int>(a.size());
    for (SimdLevel level : supportedSimdLevels()) {
        ScopedSimdLevel pin(level);
        for (int n : {1, 2, 7, 8, 90, 179, 180, 181, 255}) {
            SCOPED_TRACE(std::string(simdLevelName(level)) + " bins " + std::to_string(n));
            OrientationBins const bins(n);
            std::vector<unsigned char> orientation(a.size()), coherence(a.size());
            encodeTensorRow(a.data(), b.data(), x.data(), count, bins, orientation.data(), coherence.data());
            for (std::size_t i = 0; i < a.size(); ++i) {
                double const A = a[i], B = b[i], X = x[i];
                ASSERT_EQ(orientation[i], bins.value(A, B, X)) << a[i] << " " << b[i] << " " << x[i];
                ASSERT_EQ(coherence[i], coherenceByte(A, B, X)) << a[i] << " " << b[i] << " " << x[i];
            }
        }
    }
}

TEST(SmoothedTensorCells, MatchesSamplingBoxMeanAndEncodingOnEveryLevel) {
    struct Case {
        int w, h, grid, rx, ry, bins;
    };
    // Defaults and their neighbours; windows reaching the whole grid less one cell; one-cell and
    // one-row grids; grids of 1, 3 and 5, whose last cells keep zero products; the widest window.
    std::vector<Case> const cases = {{64, 48, 2, 7, 7, 180},  {65, 49, 2, 7, 7, 180}, {96, 70, 2, 7, 7, 8},
                                     {31, 40, 2, 14, 3, 255}, {40, 31, 2, 3, 14, 7},  {30, 30, 1, 0, 0, 180},
                                     {23, 37, 1, 5, 2, 180},  {50, 41, 3, 4, 6, 90},  {77, 52, 5, 3, 2, 179},
                                     {3, 9, 3, 0, 1, 180},    {2, 20, 2, 0, 5, 1},    {300, 12, 2, 63, 2, 180},
                                     {12, 300, 2, 1, 63, 180}};
    std::mt19937 rng(5);
    for (SimdLevel level : supportedSimdLevels()) {
        ScopedSimdLevel pin(level);
        for (Case const& c : cases)
            for (int image = 0; image < 2; ++image) {
                SCOPED_TRACE(std::string(simdLevelName(level)) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                             " g" + std::to_string(c.grid) + " box " + std::to_string(c.rx) + "," +
                             std::to_string(c.ry) + (image ? " rings" : " noise"));
                std::vector<unsigned char> const img = image ? rings(c.w, c.h, 5.5) : noise(rng, c.w, c.h);
                Cells const want = referenceCells(img, c.w, c.h, c.grid, c.rx, c.ry, c.bins);
                Cells got{std::vector<unsigned char>(want.orientation.size(), 77),
                          std::vector<unsigned char>(want.orientation.size(), 77)};
                ASSERT_TRUE(smoothedTensorCells(img.data(), c.w, c.h, c.w, c.grid, c.rx, c.ry, OrientationBins(c.bins),
                                                got.orientation.data(), got.coherence.data()));
                EXPECT_EQ(got.orientation, want.orientation);
                EXPECT_EQ(got.coherence, want.coherence);
            }
    }
}

TEST(SmoothedTensorCells, LeavesWindowsItDoesNotCoverToTheOperator) {
    std::vector<unsigned char> const img(40 * 30, 9);
    std::vector<unsigned char> orientation(20 * 15, 77), coherence(20 * 15, 77);
    OrientationBins const bins(180);
    struct Case {
        int w, h, grid, rx, ry;
    };
    // A border reflected twice, windows over 127, no cell, no grid.
    for (Case const& c : {Case{40, 30, 2, 20, 1}, Case{40, 30, 2, 1, 15}, Case{40, 30, 2, 64, 1},
                          Case{40, 30, 2, 1, 64}, Case{1, 30, 2, 0, 0}, Case{40, 30, 0, 1, 1}}) {
        EXPECT_FALSE(smoothedTensorCells(img.data(), c.w, c.h, c.w, c.grid, c.rx, c.ry, bins, orientation.data(),
                                         coherence.data()));
    }
    EXPECT_EQ(orientation, std::vector<unsigned char>(20 * 15, 77));
    EXPECT_EQ(coherence, std::vector<unsigned char>(20 * 15, 77));
}
