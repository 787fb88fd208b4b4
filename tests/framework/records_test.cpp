/*
 * Checks that the text records hold their own copies of the strings set on them, and that the
 * small geometry types store their arguments in the expected fields. A text that was not set reads
 * as null, and assignment carries that null over as well.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/info.h"
#include "imagemodel/geometry.h"

using quorvex::ImageInfo;
using quorvex::LibInfo;

TEST(ImageInfo, OwnsCopiesOfItsTexts) {
    ImageInfo info;
    EXPECT_EQ(info.source(), nullptr);
    EXPECT_EQ(info.disclaimer(), nullptr);
    char buffer[] = "camera";
    info.setSource(buffer);
    // Changing the caller's buffer after the call would show through if only the pointer had been
    // stored.
    buffer[0] = 'X';
    EXPECT_STREQ(info.source(), "camera");
    info.setSource(nullptr);
    EXPECT_EQ(info.source(), nullptr);
}

TEST(ImageInfo, AssignmentCopiesExactlyTheSetTexts) {
    ImageInfo a;
    a.setSource("scan");
    ImageInfo b;
    b.setSource("old");
    // a has no disclaimer, so the assignment has to reset this one to null instead of leaving it
    // behind.
    b.setDisclaimer("none");
    b = a;
    EXPECT_STREQ(b.source(), "scan");
    EXPECT_EQ(b.disclaimer(), nullptr);
    // Self-assignment must not release the text before it has been copied.
    b = b;
    EXPECT_STREQ(b.source(), "scan");
    ImageInfo* source = new ImageInfo;
    source->setComment("kept");
    ImageInfo copy(*source);
    delete source;
    EXPECT_STREQ(copy.comment(), "kept");
}

TEST(LibInfo, CopiesAndAssigns) {
    LibInfo a;
    a.setLibName("velmora");
    a.setVersion("1.0");
    LibInfo b(a);
    LibInfo c;
    c.setAuthors("x");
    c = b;
    EXPECT_STREQ(c.libName(), "velmora");
    EXPECT_STREQ(c.version(), "1.0");
    EXPECT_EQ(c.authors(), nullptr);
}

TEST(Geometry, RectArgumentOrderAndDefaults) {
    // The arguments run left, right, top, bottom, so 1 and 5 are the horizontal edges and 2 and 7
    // the vertical ones.
    quorvex::Rect<int> r(1, 5, 2, 7);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom, 7);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 5);
    quorvex::Point2D<double> p;
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    quorvex::Point2D<unsigned> q(3u, 4u);
    quorvex::Point2D<unsigned> q2(q);
    EXPECT_EQ(q2.x, 3u);
    EXPECT_EQ(q2.y, 4u);
    quorvex::Resolution<double> res;
    EXPECT_TRUE(res.name() == "Resolution");
    EXPECT_EQ(res.value, 0.0);
    EXPECT_EQ(res.code, 0);
}
