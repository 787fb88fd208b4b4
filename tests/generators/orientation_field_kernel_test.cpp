// The line-marking kernel of the vector field alone: refused lengths and the clipping at the mask's
// edges, where a point must never be written into the next row or past the storage.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plugin/kernels/orientation_field.h"

using namespace quorvex;

namespace {

int marked(std::vector<unsigned char> const& mask) {
    int n = 0;
    for (unsigned char v : mask) n += v == 255;
    return n;
}

}  // namespace

TEST(OrientationSegment, RefusesLengthsOutsideTheUnitInterval) {
    std::vector<unsigned char> mask(30 * 45, 0);
    for (double length : {-0.01, 1.01, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(drawOrientationSegment(mask.data(), 30, 45, 15, 0, 0, 0.0, length), -1) << length;
        EXPECT_EQ(marked(mask), 0);
    }
    EXPECT_EQ(drawOrientationSegment(mask.data(), 30, 45, 15, 1, 0, 30.0, 0.0), 0);
    EXPECT_EQ(marked(mask), 1);
    EXPECT_EQ(mask[8 * 30 + 23], 255);  // the centre of block (1, 0) alone
    EXPECT_EQ(drawOrientationSegment(mask.data(), 30, 45, 15, 0, 1, 90.0, 1.0), 0);
    EXPECT_EQ(marked(mask), 1 + 15);
}

TEST(OrientationSegment, PointsBeyondTheMaskAreNotMarked) {
    // The right and lower half-lines of the last block reach one pixel past a grid of whole blocks.
    std::vector<unsigned char> guard(16 * 17 + 64, 0);
    unsigned char* mask = guard.data();
    EXPECT_EQ(drawOrientationSegment(mask, 15, 15, 15, 0, 0, 0.0, 1.0), 0);
    EXPECT_EQ(drawOrientationSegment(mask, 15, 15, 15, 0, 0, 90.0, 1.0), 0);
    for (std::size_t i = 15 * 15; i < guard.size(); ++i) ASSERT_EQ(guard[i], 0) << i;
    // Nothing of the horizontal line wrapped into the first column of another row.
    for (int y = 0; y < 15; ++y)
        if (y < 7 || y > 9) {
            EXPECT_EQ(mask[y * 15], 0) << y;
        }
    // A block wholly outside a small mask marks nothing.
    std::vector<unsigned char> tiny(4 * 4, 0);
    EXPECT_EQ(drawOrientationSegment(tiny.data(), 4, 4, 15, 1, 1, 45.0, 1.0), 0);
    EXPECT_EQ(marked(tiny), 0);
}

TEST(OrientationField, RefusesDegenerateGrids) {
    std::vector<unsigned char> out(20 * 20, 1), maps(20 * 20, 0);
    EXPECT_EQ(drawOrientationField(out.data(), maps.data(), maps.data(), 20, 20, 0, 5, 180), -1);
    EXPECT_EQ(drawOrientationField(out.data(), maps.data(), maps.data(), 20, 20, 15, 5, 0), -1);
    EXPECT_EQ(out, std::vector<unsigned char>(20 * 20, 1));
    EXPECT_EQ(drawOrientationField(out.data(), maps.data(), maps.data(), 20, 20, 15, 5, 180), 0);
    EXPECT_EQ(out[8 * 20 + 8], 5);
}
