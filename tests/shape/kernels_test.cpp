// The shape kernels and value types called directly: the line rasterizer, the closing's free function,
// the small owning array and thinning of larger images against the plain whole-image loop.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "operators/morphology/close_half_plane.h"
#include "operators/morphology/kernels/half_plane.h"
#include "operators/morphology/kernels/thinning.h"
#include "operators/morphology/skeletonizer.h"
#include "operators/morphology/vector.h"
#include "imagemodel/test_support.h"
#include "shape/fixtures.h"

using namespace quorvex;

// A case lists one offset, y * stride + x, for each pixel, then the lengths of the stretches that
// stay in one row (flat) or one column (steep).
TEST(RasterizeLine, OffsetsAndRunsFollowTheBiasedTruncation) {
    struct Case {
        char const* what;
        int x0, y0, x1, y1, stride, count;
        std::vector<int> offsets, runs;
    };
    // Truncation goes towards zero, also below row 0. In the upward diagonal, y = trunc(x - 0.5 -
    // 3) is trunc(-1.5) = -1 at x = 2, so the offset is -1 * 10 + 2 = -8. Negative offsets are
    // expected: the line is not clipped to an image.
    std::vector<Case> const cases = {
        // y = trunc(0.4 x + 0.5): 0 0 1 1 2 2
        {"flat, rising rows", 0, 0, 5, 2, 10, 6, {0, 1, 12, 13, 24, 25}, {2, 2, 2}},
        // x = trunc(y / 3 + 0.5 + 9): 9 9 10 10
        {"steep, drifting right", 9, 0, 10, 3, 10, 4, {9, 19, 30, 40}, {2, 2}},
        // heading left and up: y = trunc(0.25 x - 0.5 + 3): 3 3 2 2 after the start at row 4
        {"leftwards, bias against the travel", 4, 4, 0, 3, 10, 5, {44, 33, 32, 21, 20}, {1, 2, 2}},
        {"diagonal upwards from row 0", 3, 0, 0, -3, 10, 4, {3, -8, -19, -30}, {1, 1, 1, 1}},
        {"vertical", 2, 0, 2, 5, 7, 3, {2, 9, 16}, {3}},
        {"horizontal", 1, 1, 9, 1, 8, 3, {9, 10, 11}, {3}},
        {"a single pixel", 5, 6, 9, 9, 10, 1, {65}, {1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects -1000, so a pixel left unwritten shows up as a mismatch. A line has at
        // most one run per pixel, hence count entries for the runs too.
        std::vector<int> offsets(static_cast<std::size_t>(c.count), -1000), runs(static_cast<std::size_t>(c.count), 0);
        rasterizeLine(c.x0, c.y0, c.x1, c.y1, offsets.data(), runs.data(), c.stride, c.count);
        EXPECT_EQ(offsets, c.offsets);
        // The entries behind the expected runs are dropped before the comparison, so the cases say
        // nothing about them.
        runs.resize(c.runs.size());
        EXPECT_EQ(runs, c.runs);
    }
    // With a count of 0 neither output may be touched, not even for the start pixel, so one int
    // can stand in for both.
    int untouched = 7;
    rasterizeLine(0, 0, 3, 3, &untouched, &untouched, 10, 0);
    EXPECT_EQ(untouched, 7);
}

TEST(CloseHalfPlane, FreeFunctionMakesAOnePlaneImageOrRefuses) {
    Image<unsigned char> source(2, 5, 4, 0);
    source.channels[0]->data[7] = 99;  // (2, 1)
    // The 200 in the second channel must not reach the result, which is made from channel 0 alone.
    source.channels[1]->data[0] = 200;
    // Direction (0, 21) is vertical, so each column is one line. Only column 2 has a maximum from
    // both sides of 99, and the 99 therefore fills that column and no other.
    std::unique_ptr<Image<unsigned char>> const closed(closeHalfPlane(source, 0, 21));
    ASSERT_EQ(closed->numChannels(), 1);
    ASSERT_EQ(closed->width(), 5);
    ASSERT_EQ(closed->height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(closed->channels[0]->data[y * 5 + x], x == 2 ? 99 : 0) << x << "," << y;

    Image<unsigned char> empty;
    // The caller owns the returned image, so delete frees it if the call should return instead of
    // throwing.
    EXPECT_EQ(thrownInt([&] { delete closeHalfPlane(empty, 1, 1); }), 0);
    EXPECT_THROW(delete closeHalfPlane(source, 0, 0), ImagingOperator::ExceptionEnum);
}

TEST(CloseHalfPlane, LinesCoverEveryPixelOnceForAnyDirection) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{17, 6}, std::pair{6, 17}}) {
        for (auto [dx, dy] : convexHullDirections(64)) {
            HalfPlaneLines const lines = halfPlaneLines(w, h, dx, dy);
            std::vector<int> onLine(static_cast<std::size_t>(lines.count), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // A steep line moves sideways from row to row, so its shift is looked up by
                    // row, and a flat line's by column. Each pixel gets one line number this way,
                    // and the counts below check that the numbers 0 to count - 1 are all used.
                    int const k = lines.steep ? x + lines.shift[static_cast<std::size_t>(y)]
                                              : y + lines.shift[static_cast<std::size_t>(x)];
                    ASSERT_GE(k, 0);
                    ASSERT_LT(k, lines.count);
                    ++onLine[static_cast<std::size_t>(k)];
                }
            // A digital line of either kind meets each row (steep) or column (flat) once: no line is empty
            // and none holds more pixels than the plane's side.
            for (int n : onLine) {
                EXPECT_GE(n, 1);
                EXPECT_LE(n, lines.steep ? h : w);
            }
        }
    }
    auto const fan = convexHullDirections(16);
    ASSERT_EQ(fan.size(), 16u);
    // Index k of n stands for the angle 180 * k / n degrees, and a pair holds 100 times its sine
    // and cosine. Index 8 of 16 is 90 degrees, hence (100, 0).
    EXPECT_EQ(fan[0], (std::pair{0, 100}));
    EXPECT_EQ(fan[8], (std::pair{100, 0}));
    // Components are whole numbers from -100 to 100, so only a limited number of pairs exists and
    // a finer fan adds no new ones at some point.
    EXPECT_EQ(convexHullDirections(100000).size(), convexHullDirections(200000).size());  // repeats fold away
}

TEST(SmallVector, OwnsItsItemsAndCopiesDeeply) {
    Vector<Point2D<int>> v;
    EXPECT_EQ(v.capacity, 0);
    EXPECT_EQ(v.items, nullptr);
    // Resizing provides storage but leaves size at 0; the caller sets size once the items count as
    // used.
    v.resize(3);
    EXPECT_EQ(v.capacity, 3);
    EXPECT_EQ(v.size, 0);
    v.size = 3;
    for (int i = 0; i < 3; ++i) v.items[i] = Point2D<int>(i, -i);

    Vector<Point2D<int>> copy(v);
    // Changing the source after the copy shows that the two do not share storage.
    v.items[0].x = 42;
    EXPECT_EQ(copy.items[0].x, 0);
    EXPECT_EQ(copy.size, 3);

    Vector<Point2D<int>> shorter;
    shorter.resize(2);
    shorter.size = 2;
    shorter.copyElements(v);  // min(size, other.size) items
    EXPECT_EQ(shorter.items[0].x, 42);
    EXPECT_EQ(shorter.items[1].y, -1);
    v.size = 9;  // a size beyond the storage never makes a copy read past it
    shorter.copyElements(v);

    Vector<Vector<Point2D<int>>> nested;
    nested.resize(2);
    nested.size = 2;
    // The inner vector is copied by assignment as well, so the later write of 7 must leave the 2
    // from copy in nestedCopy: depth has to hold at both levels.
    nested.items[1] = copy;
    Vector<Vector<Point2D<int>>> nestedCopy;
    nestedCopy = nested;
    nested.items[1].items[2].x = 7;
    EXPECT_EQ(nestedCopy.items[1].items[2].x, 2);
    nested.clear();
    EXPECT_EQ(nested.capacity, 0);
    EXPECT_EQ(nested.size, 0);
}

TEST(Skeletonizer, PixelTypeNameComesFromTheTraits) {
    OperatorSkeletonizer<unsigned char> op(nullptr);
    EXPECT_EQ(op.pixelTypeName().toUtf8(), "unsigned char");
}

TEST(Thinning, LargerShapesMatchThePlainLoop) {
    using shapetest::Grid;
    auto run = [](Grid const& g) {
        ImageChannel<unsigned char> work(g.width, g.height);
        for (int i = 0; i < work.size; ++i) work.data[i] = static_cast<unsigned char>(g.px[static_cast<std::size_t>(i)]);
        // The pixels are filled in first, while size is still width * height. Growing adds the
        // border of one pixel that thinning reads around the image, and it changes work.width,
        // which is the stride from here on.
        work.grow(1);
        // The pointer skips the top border row and one left border pixel, so it names image pixel
        // (0, 0). The thinning works in place.
        thinToSkeleton(work.data + work.width + 1, g.width, g.height, work.width);
        Grid out(g.width, g.height);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) out.at(x, y) = work.data[(y + 1) * work.width + x + 1];
        return out;
    };
    // The disc has an off-grid centre and so no mirror symmetry. The ring is crossed by diagonal
    // gaps one pixel wide, where x + y is 37, 74, 111 or 148; pixels on either side of a gap still
    // touch at corners.
    Grid disc(110, 104), annulus(90, 90);
    for (int y = 0; y < disc.height; ++y)
        for (int x = 0; x < disc.width; ++x) disc.at(x, y) = std::hypot(x - 54.3, y - 51.7) <= 48 ? 255 : 0;
    for (int y = 0; y < annulus.height; ++y)
        for (int x = 0; x < annulus.width; ++x) {
            double const d = std::hypot(x - 44.5, y - 44.5);
            annulus.at(x, y) = d <= 43 && d > 20 && (x + y) % 37 != 0 ? 255 : 0;
        }
    for (Grid const* g : {&disc, &annulus}) {
        Grid const expected = shapetest::thinned(*g);
        EXPECT_EQ(run(*g).px, expected.px);
    }
}
