/*
 * Checks where a minutia's mark ends at quarter turns: an offset to the right or down is 12, one
 * to the left or up is 11, as -11.5 truncates to -11.
 */
#include <gtest/gtest.h>

#include "operators/recognition/fingerprint_encoder.h"

using quorvex::minutiaMarkEnd;

TEST(FingerprintEncoder, DirectionMarkUsesTheOverlaysDegreeFactor) {
    struct Case {
        int angle, x, y;
    };
    // 90 degrees: dx = trunc(12 cos 1.57 + 0.5) = 0, dy = trunc(0.5 - 12 sin 1.57) = -11.
    for (Case c : {Case{0, 112, 100}, Case{90, 100, 89}, Case{180, 89, 100}, Case{270, 100, 112}}) {
        auto const end = minutiaMarkEnd(100, 100, c.angle);
        EXPECT_EQ(end.x, c.x) << c.angle;
        EXPECT_EQ(end.y, c.y) << c.angle;
    }
}
