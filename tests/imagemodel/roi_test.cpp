/*
 * Checks rectangular regions of an image: which points they hold, how they are copied, and what
 * createFrom cuts out of the image they refer to. A rectangle is given as left, top, right and
 * bottom, with right and bottom just outside it. The cutting tests fill an image with known
 * values, lay a region over it, take the returned image into a unique_ptr and mostly cast it down
 * to the expected pixel type before reading it. Bad rectangles are expected to throw an int, while
 * a region without an image gives a null result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/roi.h"
#include "imagemodel/image.h"

namespace quorvex {
namespace {

// Each pixel holds its plane number times 40 plus its raster index, so a value tells where it came
// from: (1, 2) in a plane 6 wide holds 2 * 6 + 1 = 13.
template <typename T>
Image<T> patterned(int planes, int w, int h) {
    Image<T> image(planes, w, h, T(0));
    for (int c = 0; c < planes; ++c)
        for (int i = 0; i < w * h; ++i) image.channels[c]->data[i] = static_cast<T>(c * 40 + i);
    return image;
}

TEST(RoIRectangle, MembershipAndCount) {
    RoIRectangle roi(nullptr, 2, 3, 12, 8);
    // (12 - 2) * (8 - 3) = 50, with the right and bottom edges left out.
    EXPECT_EQ(roi.numPoints(), 50);
    EXPECT_TRUE(roi.inRoI(2, 3));
    EXPECT_TRUE(roi.inRoI(11, 7));
    EXPECT_FALSE(roi.inRoI(12, 3));
    EXPECT_FALSE(roi.inRoI(2, 8));
    EXPECT_FALSE(roi.inRoI(1, 3));
    int l = 0, t = 0, r = 0, b = 0;
    roi.boundingBox(l, t, r, b);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(r, 12);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(roi.top, 3);
    EXPECT_EQ(roi.right, 12);
    EXPECT_EQ(roi.name(), WString());
}

TEST(RoIRectangle, EmptyOrHugeRectanglesCountSoundly) {
    EXPECT_EQ(RoIRectangle(nullptr, 5, 5, 2, 2).numPoints(), 0);  // inverted both ways: no point, not 9
    EXPECT_EQ(RoIRectangle(nullptr, 5, 0, 5, 9).numPoints(), 0);
    // 2^32 - 1 columns by 2 rows is far beyond int, so the count stops at the largest int. The
    // left edge is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(RoIRectangle(nullptr, -2147483647 - 1, 0, 2147483647, 2).numPoints(), 2147483647);
}

TEST(RoIRectangle, CopyAndAssign) {
    Image<unsigned char> image(1, 4, 4, 0);
    RoIRectangle a(&image, 0, 1, 2, 3);
    a.setName("a");
    RoIRectangle b(a);
    // The copy refers to the same image; no pixels are duplicated.
    EXPECT_EQ(b.image(), &image);
    EXPECT_EQ(b.name(), WString("a"));
    EXPECT_EQ(b.bottom, 3);
    RoIRectangle c(nullptr, 9, 9, 10, 10);
    c = a;
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.image(), &image);
    // Self-assignment must leave the fields as they were.
    c = c;
    EXPECT_EQ(c.right, 2);
}

TEST(RoIRectangle, ByteImageKeepsItsPixels) {
    auto image = patterned<unsigned char>(1, 6, 5);
    RoIRectangle roi(&image, 1, 2, 4, 5);
    std::unique_ptr<AbstractImage> cut(roi.createFrom());
    auto const* typed = dynamic_cast<Image<unsigned char> const*>(cut.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->width(), 3);
    EXPECT_EQ(typed->height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(typed->channels[0]->get(x, y), image.channels[0]->get(1 + x, 2 + y));
    // release() gives up ownership first; otherwise the unique_ptr would delete the image a second
    // time.
    roi.deleteCreatedFrom(cut.release());
}

TEST(RoIRectangle, ShortAndFloatKeepTheirValuesAcrossPlanes) {
    auto image = patterned<short>(2, 5, 4);
    // Index 6 is 1 * 5 + 1, pixel (1, 1), which becomes (0, 0) of the cut. A value of -300 would
    // not survive a detour through bytes.
    image.channels[1]->data[6] = -300;
    std::unique_ptr<AbstractImage> cut(RoIRectangle(&image, 1, 1, 3, 3).createFrom());
    auto const* typed = dynamic_cast<Image<short> const*>(cut.get());
    ASSERT_NE(typed, nullptr);
    ASSERT_EQ(typed->numChannels(), 2);
    EXPECT_EQ(typed->channels[1]->get(0, 0), -300);

    auto real = patterned<float>(1, 3, 3);
    real.channels[0]->data[4] = 1000.5f;
    std::unique_ptr<AbstractImage> realCut(RoIRectangle(&real, 1, 1, 2, 2).createFrom());
    auto const* realTyped = dynamic_cast<Image<float> const*>(realCut.get());
    ASSERT_NE(realTyped, nullptr);
    EXPECT_EQ(realTyped->channels[0]->get(0, 0), 1000.5f);
}

TEST(RoIRectangle, IntegerColourImageGivesDisplayValues) {
    Image<int> image(3, 4, 2, 0);
    for (int i = 0; i < 8; ++i) {
        image.channels[0]->data[i] = i * 100;  // beyond 255: shifted and saturated for display
        image.channels[1]->data[i] = 5;
        image.channels[2]->data[i] = 7;
    }
    // The display form of the whole image is the reference, so the cut must match what a viewer
    // would show at the same place.
    std::vector<Rgba> display(8);
    image.toRgba(display.data());
    std::unique_ptr<AbstractImage> cut(RoIRectangle(&image, 1, 0, 3, 2).createFrom());
    auto const* typed = dynamic_cast<Image<int> const*>(cut.get());
    ASSERT_NE(typed, nullptr);
    ASSERT_EQ(typed->numChannels(), 3);
    EXPECT_EQ(typed->width(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // The display buffer has rows of 4 pixels and the region starts at column 1, hence y *
            // 4 + 1 + x.
            Rgba const expected = display[static_cast<std::size_t>(y * 4 + 1 + x)];
            EXPECT_EQ(typed->channels[0]->get(x, y), expected.red());
            EXPECT_EQ(typed->channels[1]->get(x, y), expected.green());
            EXPECT_EQ(typed->channels[2]->get(x, y), expected.blue());
        }
    // This is source index 1 * 4 + 2 = 6, whose value 600 ends up saturated.
    EXPECT_EQ(typed->channels[0]->get(1, 1), 255);
}

TEST(RoIRectangle, OtherImagesGiveDisplayGrey) {
    Image<double> image(1, 3, 1, 0.0);
    image.channels[0]->data[0] = -10;
    image.channels[0]->data[2] = 10;
    std::unique_ptr<AbstractImage> cut(RoIRectangle(&image, 1, 0, 3, 1).createFrom());
    auto const* typed = dynamic_cast<Image<double> const*>(cut.get());
    ASSERT_NE(typed, nullptr);
    ASSERT_EQ(typed->numChannels(), 1);
    // The source row is -10, 0, 10 and the cut starts at the 0. Halfway between -10 and 10 gives
    // 127 and the top gives 255, which fits a range taken from the whole image, although -10 lies
    // outside the cut.
    EXPECT_EQ(typed->channels[0]->get(0, 0), 127.0);
    EXPECT_EQ(typed->channels[0]->get(1, 0), 255.0);

    // Two integer planes are neither kept nor treated as colour: the result is a single plane.
    Image<int> twoPlanes(2, 2, 2, 300);
    std::unique_ptr<AbstractImage> grey(RoIRectangle(&twoPlanes, 0, 0, 1, 1).createFrom());
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->numChannels(), 1);
    EXPECT_EQ(grey->width(), 1);
}

TEST(RoIRectangle, RectanglesAreClippedToTheImage) {
    auto image = patterned<unsigned char>(1, 4, 3);
    // Columns -5 to 100 shrink to 0 to 4 and rows 1 to 100 to 1 to 3, leaving 4 x 2 pixels.
    std::unique_ptr<AbstractImage> cut(RoIRectangle(&image, -5, 1, 100, 100).createFrom());
    EXPECT_EQ(cut->width(), 4);
    EXPECT_EQ(cut->height(), 2);
    Image<int> wide(3, 4, 3, 1);
    std::unique_ptr<AbstractImage> wideCut(RoIRectangle(&wide, 2, -1, 9, 2).createFrom());
    EXPECT_EQ(wideCut->width(), 2);
    EXPECT_EQ(wideCut->height(), 2);

    // Left equals the image width, so clipping leaves no column. An inverted rectangle and an
    // image without pixels fail in the same way.
    EXPECT_THROW(RoIRectangle(&image, 4, 0, 8, 3).createFrom(), int);
    EXPECT_THROW(RoIRectangle(&image, 2, 2, 1, 3).createFrom(), int);
    Image<double> empty;
    EXPECT_THROW(RoIRectangle(&empty, 0, 0, 1, 1).createFrom(), int);
    EXPECT_EQ(RoIRectangle(nullptr, 0, 0, 1, 1).createFrom(), nullptr);
}

TEST(RoIRectangle, DeleteCreatedFromSparesTheRegionsImage) {
    auto* image = new Image<unsigned char>(1, 2, 2, 1);
    RoIRectangle roi(image, 0, 0, 2, 2);
    roi.deleteCreatedFrom(nullptr);
    roi.deleteCreatedFrom(image);  // not the region's to delete
    EXPECT_EQ(image->width(), 2);
    // The cut is handed back for deletion, while the source must outlive it for the delete below.
    roi.deleteCreatedFrom(roi.createFrom());
    delete image;
}

}  // namespace
}  // namespace quorvex
