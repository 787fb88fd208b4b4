/*
 * Drives an OverlayPainter through drawing, underlay and copy calls, then reads back the lists it
 * keeps. Drawing calls append to painter()->primitives in call order, so a record is found by the
 * position of its call. Underlays are plain pointers in a second list, which lets the tests pass
 * objects from their own stack. Copies are read after their source is deleted, which shows that
 * the records were duplicated rather than shared.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/overlay_painter.h"

using namespace quorvex;

namespace {

struct FakeImage : Object {};

// The result serves only as an address to compare. FakeImage is not an AbstractImage, so calling a
// method through this pointer would be undefined.
AbstractImage* fake(FakeImage& f) { return reinterpret_cast<AbstractImage*>(&f); }

}  // namespace

TEST(OverlayPainter, EachPrimitiveRecordsOnlyItsFields) {
    OverlayPainter p;
    Rgba const red(245, 0, 0, 0);
    p.drawPoint(1, 2, red);
    p.drawRect(1, 2, 3, 4, 2, red);
    p.fillRect(1, 2, 3, 4, red);
    p.drawLine(5, 6, 7, 8, 3, red);
    p.drawCircle(9, 10, 4, 1, red);
    p.fillCircle(9, 10, 4, red);
    p.drawTime(11, 12, 14, "ignored", red);
    p.drawText(13, 14, 10, "Courier", "EAN-13: 4006381333931", Rgba(0, 0, 255, 0), false, true);

    auto const& prims = p.painter()->primitives;
    // Must stop the test on a mismatch, because the loop below uses prims.size() to index a table
    // of eight rows.
    ASSERT_EQ(prims.size(), 8u);
    struct Expect {
        int kind, lineWidth;
        bool filled;
        int x1, y1, x2, y2, radius, fontSize;
    };
    // Rows follow the order of the calls above. Outlined and filled shapes share a kind and differ
    // in filled and lineWidth, and calls without a font size leave it at 8.
    Expect const table[] = {{0, 0, false, 1, 2, 0, 0, 0, 8},   {1, 2, false, 1, 2, 3, 4, 0, 8},
                            {1, 0, true, 1, 2, 3, 4, 0, 8},    {2, 3, false, 5, 6, 7, 8, 0, 8},
                            {4, 1, false, 9, 10, 0, 0, 4, 8},  {4, 0, true, 9, 10, 0, 0, 4, 8},
                            {5, 0, false, 11, 12, 0, 0, 0, 14}, {6, 0, false, 13, 14, 0, 0, 0, 10}};
    for (std::size_t i = 0; i < prims.size(); ++i) {
        SCOPED_TRACE(i);
        Expect const& e = table[i];
        OverlayPrimitive const& q = prims[i];
        EXPECT_EQ(q.kind, e.kind);
        EXPECT_EQ(q.lineWidth, e.lineWidth);
        EXPECT_EQ(q.filled, e.filled);
        EXPECT_EQ(q.x1, e.x1);
        EXPECT_EQ(q.y1, e.y1);
        EXPECT_EQ(q.x2, e.x2);
        EXPECT_EQ(q.y2, e.y2);
        EXPECT_EQ(q.radius, e.radius);
        EXPECT_EQ(q.fontSize, e.fontSize);
    }
    EXPECT_TRUE(prims[0].font == "Tahoma");
    EXPECT_TRUE(prims[0].text.isEmpty());
    EXPECT_FALSE(prims[0].firstFlag || prims[0].secondFlag);
    EXPECT_EQ(prims[0].color.word(), Rgba(245, 0, 0, 0).word());
    // Record 6 comes from drawTime, whose string argument does not reach the text field.
    EXPECT_TRUE(prims[6].text.isEmpty());
    EXPECT_TRUE(prims[7].font == "Courier");
    EXPECT_TRUE(prims[7].text == "EAN-13: 4006381333931");
    EXPECT_TRUE(prims[7].secondFlag);
    EXPECT_EQ(prims[7].color.blue(), 255);
}

TEST(OverlayPainter, UnderlaysAreUniqueAndNotOwned) {
    FakeImage a, b;
    OverlayPainter p;
    p.addUnderlay(fake(a));
    p.addUnderlay(fake(a));
    p.addUnderlay(fake(b));
    EXPECT_EQ(p.numUnderlays(), 2);
    p.removeUnderlay(nullptr);
    EXPECT_EQ(p.numUnderlays(), 2);
    EXPECT_EQ(p.underlay(1), fake(b));
    // An index equal to the count gives null, while a negative one throws.
    EXPECT_EQ(p.underlay(2), nullptr);
    EXPECT_THROW(p.underlay(-1), std::out_of_range);
    p.removeUnderlay(fake(a));
    EXPECT_EQ(p.underlay(0), fake(b));
    p.drawPoint(0, 0, Rgba());
    p.clear();
    EXPECT_EQ(p.numUnderlays(), 0);
    EXPECT_TRUE(p.painter()->primitives.empty());
}

TEST(OverlayPainter, CopiesAreDeep) {
    FakeImage a;
    auto* source = new OverlayPainter(nullptr, "named");
    source->drawText(1, 1, 8, "Tahoma", "kept", Rgba(), false, false);
    source->addUnderlay(fake(a));
    OverlayPainter copy(*source);
    OverlayPainter assigned;
    // Gives the target a record of its own, so a size of 1 after the assignment shows replacement,
    // not appending.
    assigned.drawPoint(5, 5, Rgba());
    assigned = *source;
    delete source;  // the copies must not refer to the source's records
    for (OverlayPainter* p : {&copy, &assigned}) {
        ASSERT_EQ(p->painter()->primitives.size(), 1u);
        EXPECT_TRUE(p->painter()->primitives[0].text == "kept");
        EXPECT_EQ(p->underlay(0), fake(a));
    }
    EXPECT_TRUE(copy.name().isEmpty());
    // Self-assignment must not empty the list before reading from it.
    assigned = assigned;
    EXPECT_EQ(assigned.painter()->primitives.size(), 1u);
}
