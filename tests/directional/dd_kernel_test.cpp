// The directional rings and the per-angle direction tables built from them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operators/orientation/kernels/dd_kernel.h"

using namespace quorvex;

namespace {

struct Step {
    int dx, dy;
};

TEST(DDKernel, RingsWalkHalfTheSquareBorder) {
    struct Case {
        int side;
        std::vector<Step> steps;
    };
    Case const cases[] = {
        {3, {{1, 0}, {1, 1}, {0, 1}, {-1, 1}}},
        {5, {{2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {-1, 2}, {-2, 2}, {-2, 1}}},
    };
    std::ptrdiff_t const stride = 31;
    for (Case const& c : cases) {
        DDKernel const ring(c.side, stride);
        int const count = static_cast<int>(c.steps.size());
        EXPECT_EQ(ring.size(), c.side);
        EXPECT_EQ(ring.count(), count);
        EXPECT_DOUBLE_EQ(ring.angularStep(), 180.0 / count);
        EXPECT_TRUE(ring.name().isEmpty());
        for (int j = 0; j < count; ++j) {
            Step const s = c.steps[static_cast<std::size_t>(j)];
            EXPECT_EQ(ring.forwardOffset(j), s.dy * stride + s.dx) << c.side << " " << j;
            EXPECT_EQ(ring.backwardOffset(j), -ring.forwardOffset(j));
            float const w = static_cast<float>(std::exp(-(s.dx * s.dx + s.dy * s.dy) / 2.0));
            EXPECT_EQ(ring.forwardWeight(j), w);
            EXPECT_EQ(ring.backwardWeight(j), w);
        }
    }
    // The 9 x 9 ring's axis direction weighs exp(-8).
    EXPECT_EQ(DDKernel(9, 100).forwardWeight(0), static_cast<float>(std::exp(-8.0)));
}

TEST(DDKernel, NearestDirectionByAngle) {
    struct Range {
        int first, last, direction;
    };
    // Four directions of 45 degrees: a tie (22.5 is never an integer) cannot occur; 158 and above
    // wrap to the row.
    for (Range r : {Range{0, 22, 0}, Range{23, 67, 1}, Range{68, 112, 2}, Range{113, 157, 3}, Range{158, 179, 0}})
        for (int d = r.first; d <= r.last; ++d) EXPECT_EQ(DDKernel::nearestDirection(4, d), r.direction) << d;
    // Twelve directions of 15 degrees: an angle exactly between two goes to the higher index.
    EXPECT_EQ(DDKernel::nearestDirection(12, 7), 0);
    EXPECT_EQ(DDKernel::nearestDirection(12, 8), 1);
    EXPECT_EQ(DDKernel::nearestDirection(16, 90), 8);
    // 180 / 24 = 7.5: West of 176.25 the last direction, then the row again.
    EXPECT_EQ(DDKernel::nearestDirection(24, 176), 23);
    EXPECT_EQ(DDKernel::nearestDirection(24, 177), 0);
}

TEST(DirectionTable, RingsOutermostFirstAndTheQuarterTurn) {
    EXPECT_EQ(DirectionTable::ringCount(0), 0);
    EXPECT_EQ(DirectionTable::ringCount(1), 0);
    EXPECT_EQ(DirectionTable::ringCount(2), 1);
    EXPECT_EQ(DirectionTable::ringCount(8), 4);
    EXPECT_EQ(DirectionTable::ringCount(9), 4);

    std::ptrdiff_t const stride = 40;
    DirectionTable const along = buildDirectionTable(5, stride, RingDirection::Along);
    DirectionTable const across = buildDirectionTable(5, stride, RingDirection::Across);
    ASSERT_EQ(along.rings, 2);
    ASSERT_EQ(along.offsets.size(), 360u);
    // Angle 0: (2,0) on the outer ring, (1,0) on the inner; across: (0,2) and (0,1).
    EXPECT_EQ(along.offsets[0], -2);
    EXPECT_EQ(along.offsets[1], -1);
    EXPECT_EQ(across.offsets[0], -2 * stride);
    EXPECT_EQ(across.offsets[1], -stride);
    // Angle 90 across: the row.
    EXPECT_EQ(across.offsets[90 * 2], -2);
    EXPECT_EQ(across.offsets[90 * 2 + 1], -1);
    // Angle 45 along: (2,2) and (1,1), weighted exp(-4) and exp(-1) in single precision.
    EXPECT_EQ(along.offsets[45 * 2], -(2 * stride + 2));
    EXPECT_EQ(along.offsets[45 * 2 + 1], -(stride + 1));
    double const outer = static_cast<float>(std::exp(-4.0)), inner = static_cast<float>(std::exp(-1.0));
    EXPECT_EQ(along.weights[45 * 2], outer);
    EXPECT_EQ(along.weights[45 * 2 + 1], inner);
    EXPECT_EQ(along.denominators[45], 2 * outer + 2 * inner + 1);
    EXPECT_TRUE(across.weights.empty());

    DirectionTable const none = buildDirectionTable(1, stride, RingDirection::Along);
    EXPECT_EQ(none.rings, 0);
    EXPECT_EQ(none.denominators[17], 1.0);
    EXPECT_TRUE(none.fits(1, stride, RingDirection::Along));
    EXPECT_FALSE(none.fits(1, stride + 1, RingDirection::Along));
    EXPECT_FALSE(none.fits(3, stride, RingDirection::Along));
    EXPECT_FALSE(none.fits(1, stride, RingDirection::Across));
    EXPECT_FALSE(DirectionTable().fits(0, 0, RingDirection::Along));
}

}  // namespace
