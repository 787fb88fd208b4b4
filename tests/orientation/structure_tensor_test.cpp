/*
 * Checks the structure-tensor code at three levels: hand-computed tensors, line directions swept
 * over many bin counts, and whole images. The tensor tests pass the squared x derivative, the
 * squared y derivative and their product, in that order, and expect an orientation byte equal to
 * the bin number plus one. The image tests compare the sampled products with a slow reference
 * written here, then check the in-place product step and the expansion of cells back to pixels on
 * small buffers. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "operators/orientation/structure_tensor.h"

using namespace quorvex;

namespace {

// One tensor with its expected results. The bin runs opposite to the tensor angle: 45 degrees
// gives bin 135, stored as 136, while 0 degrees stays in bin 0 and is stored as 1.
struct TensorCase {
    double a, b, x;
    int coherence;     // trunc(255 q)
    double degrees;    // tensor angle
    int value180;      // orientation byte with 180 bins
};

class TensorEncoding : public testing::TestWithParam<TensorCase> {};

TEST_P(TensorEncoding, CoherenceAngleAndBin) {
    TensorCase const& t = GetParam();
    EXPECT_EQ(coherenceByte(t.a, t.b, t.x), t.coherence);
    EXPECT_NEAR(tensorAngleDegrees(t.a, t.b, t.x), t.degrees, 1e-9);
    EXPECT_EQ(OrientationBins(180).value(t.a, t.b, t.x), t.value180);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TensorEncoding,
    testing::Values(
        TensorCase{0, 0, 0, 0, 0.0, 1},                 // no structure: bin 0
        TensorCase{1024, 0, 0, 255, 90.0, 91},          // gradient along x: vertical lines
        TensorCase{0, 1024, 0, 255, 0.0, 1},            // gradient along y: horizontal lines
        TensorCase{1024, 1024, 1024, 255, 45.0, 136},   // ramp x + y: lines at 135 degrees
        TensorCase{1024, 1024, -1024, 255, 135.0, 46},  // ramp x - y: lines at 45 degrees
        TensorCase{100, 100, 0, 0, 0.0, 1},             // isotropic: no coherence, atan2(0, 0) = 0
        TensorCase{3, 1, 0, 63, 90.0, 91},              // q = 4 / 16
        TensorCase{100, 100, 101, 255, 45.0, 136}));    // rounding pushes q above 1: fully coherent

TEST(OrientationBins, HalfBinBelow180WrapsToBinZero) {
    OrientationBins const bins(180);
    // theta = 179.6 degrees: tan(2 theta) < 0 with B - A > 0.
    double const t = 179.6 * std::atan(1.0) / 45.0;
    // Chosen so that b - a = 1000 cos(2t) and 2x = 1000 sin(2t), which makes atan2(2x, b - a)
    // equal 2t up to whole turns. Here that is -0.8 degrees; half of it is -0.4, which is 179.6
    // after adding 180.
    double const a = 1.0, b = 1.0 + std::cos(2 * t) * 1000, x = std::sin(2 * t) * 500;
    ASSERT_NEAR(tensorAngleDegrees(a, b, x), 179.6, 1e-9);
    EXPECT_EQ(bins.value(a, b, x), 1);
}

// The stored value of a line direction phi (degrees from x towards y, rows downwards) for a tensor
// whose gradient is perpendicular to the line.
unsigned char valueOfLine(OrientationBins const& bins, double phiDegrees) {
    double const r = phiDegrees * std::atan(1.0) / 45.0;
    // Gradient direction: perpendicular to (cos phi, sin phi).
    double const gx = -std::sin(r), gy = std::cos(r);
    return bins.value(gx * gx * 1e6, gy * gy * 1e6, gx * gy * 1e6);
}

TEST(OrientationBins, BinKIsTheLineDirectionTowardsTheRows) {
    // 255 is the largest count whose values, 1 to n, still fit in an unsigned char.
    for (int n : {1, 2, 4, 8, 12, 90, 180, 255}) {
        OrientationBins const bins(n);
        double const width = 180.0 / n;
        for (int k = 0; k < n; ++k) {
            // The bin centre and points just inside its half-width map to the bin.
            for (double d : {0.0, 0.4 * width, -0.4 * width}) {
                double const phi = k * width + d;
                // Only k = 0 with the negative offset goes below zero. With n = 4, phi = -18
                // becomes 162, the same undirected line, and must still give 1.
                EXPECT_EQ(valueOfLine(bins, phi < 0 ? phi + 180 : phi), k + 1) << "n " << n << " phi " << phi;
            }
        }
    }
}

// The sampling rule written out plainly.
void referenceProducts(std::vector<unsigned char> const& p, int w, int h, int g, std::vector<int>& xx,
                       std::vector<int>& yy, std::vector<int>& xy) {
    int const cw = w / g, ch = h / g;
    int u = cw * g, v = ch * g;
    // The 3x3 kernel reads x + 1, so when the cells reach the image border the limit drops by one.
    // When pixels are left over, that neighbour already exists.
    if (u == w) u -= 1;
    if (v == h) v -= 1;
    xx.assign(static_cast<std::size_t>(cw * ch), 0);
    yy = xx;
    xy = xx;
    auto at = [&](int x, int y) { return int(p[static_cast<std::size_t>(y * w + x)]); };
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c) {
            int const x = 1 + c * g, y = 1 + r * g;
            // Skipped cells keep the zero from the assign above. For an exact multiple this drops
            // the last cell at g = 2 and the last two at g = 1; for larger g the sample lies far
            // enough inside.
            if (!(x < u && y < v)) continue;
            // Left minus right, and gy is upper minus lower. Both signs are reversed together, so
            // the product xy is unaffected. Each magnitude is at most 16 * 255 = 4080, so the
            // squares fit in an int.
            int const gx = 3 * (at(x - 1, y - 1) - at(x + 1, y - 1)) + 10 * (at(x - 1, y) - at(x + 1, y)) +
                           3 * (at(x - 1, y + 1) - at(x + 1, y + 1));
            int const gy = 3 * (at(x - 1, y - 1) - at(x - 1, y + 1)) + 10 * (at(x, y - 1) - at(x, y + 1)) +
                           3 * (at(x + 1, y - 1) - at(x + 1, y + 1));
            std::size_t const i = static_cast<std::size_t>(r * cw + c);
            xx[i] = gx * gx;
            yy[i] = gy * gy;
            xy[i] = gx * gy;
        }
}

struct GridCase {
    int width, height, grid;
};

class GradientSampling : public testing::TestWithParam<GridCase> {};

TEST_P(GradientSampling, MatchesThePlainRule) {
    auto const [w, h, g] = GetParam();
    // Seeding from the sizes gives each case a repeatable image.
    std::mt19937 rng(static_cast<unsigned>(w * 131 + h * 7 + g));
    std::vector<unsigned char> p(static_cast<std::size_t>(w * h));
    for (auto& v : p) v = static_cast<unsigned char>(rng() % 256);
    std::vector<int> rxx, ryy, rxy;
    referenceProducts(p, w, h, g, rxx, ryy, rxy);
    int const cw = w / g, ch = h / g;
    // Zero-filled so that a cell the call leaves unwritten still matches the reference.
    std::vector<int> xx(static_cast<std::size_t>(cw * ch), 0), yy = xx, xy = xx;
    sampleGradientProducts(p.data(), w, h, w, g, xx.data(), yy.data(), xy.data(), cw);
    EXPECT_EQ(xx, rxx);
    EXPECT_EQ(yy, ryy);
    EXPECT_EQ(xy, rxy);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GradientSampling,
                         testing::Values(GridCase{100, 7, 2}, GridCase{101, 7, 2}, GridCase{9, 9, 1},
                                         GridCase{10, 11, 3}, GridCase{3, 3, 1}, GridCase{2, 2, 1},
                                         GridCase{1, 1, 1}, GridCase{17, 13, 4}, GridCase{5, 40, 5}));

TEST(GradientSampling, EdgeCellsOfTheSpecifiedLimits) {
    // W = 100, g = 2: cells 0..48 of a row are sampled, cell 49 keeps zero; W = 101 samples all 50.
    for (int w : {100, 101}) {
        std::vector<unsigned char> p(static_cast<std::size_t>(w * 6));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y * w + x)] = static_cast<unsigned char>(x);
        // Three rows of 50 cells, since 6 / 2 = 3.
        std::vector<int> xx(150, 0), yy = xx, xy = xx;
        sampleGradientProducts(p.data(), w, 6, w, 2, xx.data(), yy.data(), xy.data(), 50);
        // The ramp rises by 2 between the left and right neighbours, and the weights sum to 16, so
        // the derivative is -32.
        EXPECT_EQ(xx[48], 32 * 32) << w;
        EXPECT_EQ(xx[49], w == 100 ? 0 : 32 * 32) << w;
        EXPECT_EQ(xx[2 * 50 + 10], 0) << "row 2 samples y = 5 = v, outside";
    }
}

TEST(DerivativeProducts, RemovesTheOffsetAndSwapsTheSquares) {
    // With offset 127 the derivatives are d1 = {0, 3, -27} and d2 = {0, -7, 0}. Both input rows
    // are overwritten by the call.
    std::vector<int> r1{127, 130, 100}, r2{127, 120, 127}, xy(3);
    derivativeProducts(r1.data(), r2.data(), xy.data(), 3, 127);
    EXPECT_EQ(r1, (std::vector<int>{0, 49, 0}));      // d2²
    EXPECT_EQ(r2, (std::vector<int>{0, 9, 729}));     // d1²
    EXPECT_EQ(xy, (std::vector<int>{0, -21, 0}));     // d1·d2
}

TEST(ExpandCells, FillsBlocksAndZeroesTheUncoveredRim) {
    for (auto const [w, h, g] : {GridCase{7, 5, 2}, GridCase{6, 6, 3}, GridCase{4, 3, 1}, GridCase{5, 5, 5}}) {
        int const cw = w / g, ch = h / g;
        std::vector<unsigned char> cells(static_cast<std::size_t>(cw * ch));
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<unsigned char>(10 + i);
        // The filler 99 differs from the cell values, which start at 10, and from the rim's zero,
        // so an unwritten pixel fails. For 7x5 with g = 2, the rim is column 6 and row 4.
        std::vector<unsigned char> out(static_cast<std::size_t>(w * h), 99);
        expandCells(cells.data(), cw, ch, cw, g, out.data(), w, h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int const c = x / g, r = y / g;
                int const want = (c < cw && r < ch) ? cells[static_cast<std::size_t>(r * cw + c)] : 0;
                EXPECT_EQ(out[static_cast<std::size_t>(y * w + x)], want) << w << "x" << h << " g" << g;
            }
    }
}

}  // namespace
