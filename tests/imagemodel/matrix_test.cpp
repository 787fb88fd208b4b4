/*
 * Checks a single pixel plane and its matrix base: construction, deep assignment, conversion,
 * cutting and mirrored padding. planeOf builds a plane from row-major ints and valuesOf reads one
 * back as ints, so one literal list serves all pixel types. addBorder enlarges a plane in place
 * and records the amounts in border, which removeBorder then uses to undo it. The padding is
 * compared with reflectStepwise, a slow reflection that mirrorIndex is also checked against.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imagemodel/matrix.h"
#include "imagemodel/mirror.h"
#include "imagemodel/test_support.h"

namespace quorvex {
namespace {

template <typename T>
ImageChannel<T> planeOf(int w, int h, std::vector<int> const& values) {
    ImageChannel<T> plane(w, h);
    // The list needs at least w * h entries, row by row, as the index isn't checked.
    for (int i = 0; i < w * h; ++i) plane.data[i] = static_cast<T>(values[static_cast<std::size_t>(i)]);
    return plane;
}

template <typename T>
std::vector<int> valuesOf(Matrix<T> const& m) {
    // This needs live storage: after freeData() the size stays while data is null, so the range
    // would be invalid.
    return std::vector<int>(m.data, m.data + m.size);
}

template <typename T>
class MatrixTest : public ::testing::Test {};
TYPED_TEST_SUITE(MatrixTest, AllPixelTypes);

TYPED_TEST(MatrixTest, ConstructionAndNames) {
    Matrix<TypeParam> empty;
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0);
    // Default construction names the object "Matrix", while construction with a size leaves the
    // name empty.
    EXPECT_EQ(empty.name(), WString("Matrix"));
    EXPECT_EQ(ImageChannel<TypeParam>().name(), WString("Matrix"));
    EXPECT_EQ(MatrixNumerical<TypeParam>().name(), WString("Matrix"));
    Matrix<TypeParam> sized(4, 3, TypeParam(2));
    EXPECT_TRUE(sized.name().isEmpty());
    EXPECT_EQ(sized.size, 12);
    EXPECT_EQ(sized.get(3, 2), TypeParam(2));
    // The last pair is 2^20 * 2^12 = 2^32 pixels, which would wrap to 0 in 32 bits and has to be
    // refused like the empty and negative sizes.
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}, std::pair{1 << 20, 1 << 12}}) {
        EXPECT_EQ(thrownInt([&] { Matrix<TypeParam> m(w, h); }), 1) << w << "x" << h;
        EXPECT_EQ(thrownInt([&] { sized.resize(w, h); }), 1);
    }
    EXPECT_EQ(sized.size, 12);  // a refused resize keeps the storage
    sized.resize(2, 2, TypeParam(9));
    EXPECT_EQ(valuesOf(sized), (std::vector<int>{9, 9, 9, 9}));
}

TYPED_TEST(MatrixTest, Contains) {
    Matrix<TypeParam> m(10, 8);
    EXPECT_TRUE(m.contains(Point2D<unsigned>(9, 7)));
    // Coordinates count from 0 and the size itself is already outside, so (9, 7) is the last pixel
    // of 10x8.
    EXPECT_FALSE(m.contains(Point2D<unsigned>(10, 0)));
    EXPECT_FALSE(m.contains(Point2D<unsigned>(0, 8)));
}

TYPED_TEST(MatrixTest, AssignmentAndCopiesAreDeep) {
    auto a = planeOf<TypeParam>(2, 2, {1, 2, 3, 4});
    a.setName("a");
    a.border = Rect<int>(1, 0, 0, 1);
    ImageChannel<TypeParam> b(3, 1, TypeParam(0));
    b.setName("b");
    // Assignment takes over size, pixels and border but not the name, so b stays "b".
    b = a;
    EXPECT_EQ(b.name(), WString("b"));
    EXPECT_EQ(b.width, 2);
    EXPECT_EQ(valuesOf(b), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(b.border.left, 1);
    EXPECT_EQ(b.border.bottom, 1);
    EXPECT_NE(b.data, a.data);

    ImageChannel<TypeParam> copy(a);
    a.data[0] = TypeParam(8);
    EXPECT_EQ(copy.data[0], TypeParam(1));
    EXPECT_EQ(copy.border.left, 1);

    // Self-assignment must keep the same buffer; freeing it first would destroy the source.
    auto* before = b.data;
    b = b;
    EXPECT_EQ(b.data, before);
    EXPECT_EQ(valuesOf(b), (std::vector<int>{1, 2, 3, 4}));

    // An empty source of another size is refused and the target keeps its pixels.
    EXPECT_EQ(thrownInt([&] { b = ImageChannel<TypeParam>(); }), 1);
    EXPECT_EQ(valuesOf(b), (std::vector<int>{1, 2, 3, 4}));
    // Empty to empty is accepted, since the sizes agree and nothing has to be allocated.
    Matrix<TypeParam> plainEmpty, otherEmpty;
    plainEmpty = otherEmpty;
    EXPECT_EQ(plainEmpty.data, nullptr);
}

TYPED_TEST(MatrixTest, CopyDataNeverOverruns) {
    Matrix<TypeParam> small(2, 1, TypeParam(5));
    Matrix<TypeParam> large(3, 3, TypeParam(1));
    // The copy runs over the smaller of the two sizes and leaves the shape alone: the first two of
    // nine pixels become 5 and the third keeps its 1. In the other direction two pixels are
    // written.
    large.copyData(small);
    EXPECT_EQ(large.data[1], TypeParam(5));
    EXPECT_EQ(large.data[2], TypeParam(1));
    small.copyData(large);
    EXPECT_EQ(small.data[0], TypeParam(5));
    Matrix<TypeParam> empty;
    large.copyData(empty);
    EXPECT_EQ(large.data[0], TypeParam(5));
}

TYPED_TEST(MatrixTest, FreeDataAndInit) {
    Matrix<TypeParam> m(3, 2, TypeParam(1));
    m.freeData();
    EXPECT_EQ(m.data, nullptr);
    // Releasing the storage doesn't reset the dimensions, so 3 * 2 = 6 remains. Code has to test
    // data, not size, to learn whether there are pixels.
    EXPECT_EQ(m.size, 6);
    m.fill(TypeParam(2));  // no storage: nothing to write
    m.resize(1, 1, TypeParam(3));
    EXPECT_EQ(m.get(0, 0), TypeParam(3));
    Matrix<TypeParam> fresh;
    fresh.init();
    EXPECT_EQ(fresh.width, 0);
}

TYPED_TEST(MatrixTest, ConvertMatrixNeedsEqualSizes) {
    Matrix<TypeParam> a(4, 2, TypeParam(3)), b(4, 3, TypeParam(0)), c(4, 2, TypeParam(0));
    // The target comes first. Unequal sizes leave it untouched and raise no error, so callers have
    // to compare sizes themselves if they need to know.
    convertMatrix(&b, &a);
    EXPECT_EQ(b.data[0], TypeParam(0));
    convertMatrix(&c, &a);
    EXPECT_EQ(c.data[7], TypeParam(3));
    Matrix<double> d(4, 2, 0.0);
    convertMatrix(&d, &a);
    EXPECT_EQ(d.data[5], 3.0);
}

TYPED_TEST(MatrixTest, RegionCutsAndClips) {
    auto plane = planeOf<TypeParam>(4, 3, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
    plane.border = Rect<int>(1, 1, 1, 1);
    // The right and bottom ends are exclusive, so this takes columns 1 and 2 of rows 1 and 2. The
    // border isn't carried into the part.
    auto const part = plane.region(1, 1, 3, 3);
    EXPECT_EQ(part.width, 2);
    EXPECT_EQ(part.height, 2);
    EXPECT_EQ(valuesOf(part), (std::vector<int>{11, 12, 21, 22}));
    EXPECT_TRUE(part.name().isEmpty());
    EXPECT_EQ(part.border.left, 0);
    // In Rect's order of left, right, top, bottom this asks for columns 2 to 9 and rows -1 to 1,
    // clipped to columns 2 and 3 of row 0.
    EXPECT_EQ(valuesOf(plane.region(Rect<int>(2, 9, -1, 1))), (std::vector<int>{2, 3}));
    // No width, reversed ends, a start just past the last column and a plane without pixels all
    // leave nothing to cut.
    EXPECT_EQ(thrownInt([&] { plane.region(2, 0, 2, 3); }), 1);
    EXPECT_EQ(thrownInt([&] { plane.region(3, 0, 1, 3); }), 1);
    EXPECT_EQ(thrownInt([&] { plane.region(4, 0, 8, 3); }), 1);
    EXPECT_EQ(thrownInt([&] { ImageChannel<TypeParam>().region(0, 0, 1, 1); }), 1);
}

// Naive reference of the reflection: walk the index back into range one reflection at a time.
int reflectStepwise(int i, int n) {
    while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
    // The edge pixel is repeated, as -1 maps to 0. For i = -4 and n = 3 the steps are -1 + 4 = 3,
    // then 5 - 3 = 2. n must be at least 1, or the loop never ends.
    return i;
}

TEST(MirrorIndex, AgreesWithStepwiseReflection) {
    // The pattern repeats every 2 * n indices, so for n = 7 the range covers more than two periods
    // on either side of zero.
    for (int n = 1; n <= 7; ++n)
        for (int i = -40; i < 40; ++i) EXPECT_EQ(mirrorIndex(i, n), reflectStepwise(i, n)) << i << " in " << n;
    EXPECT_EQ(mirrorIndex(-1, 3), 0);
    EXPECT_EQ(mirrorIndex(3, 3), 2);
    EXPECT_EQ(mirrorIndex(1 << 30, 1), 0);
    EXPECT_EQ(mirrorIndex(-1000003, 5), reflectStepwise(-1000003, 5));
    // The lowest int is spelled as a subtraction because 2147483648 doesn't fit an int. Negating
    // this index would overflow, so it tests that the function avoids that.
    EXPECT_EQ(mirrorIndex(-2147483647 - 1, 5), 2);  // -2^31 = 2 mod 10, inside the forward half
}

TYPED_TEST(MatrixTest, MirrorPaddingExample) {
    auto plane = planeOf<TypeParam>(3, 1, {1, 2, 3});
    // The new columns on the left stand for indices -2 and -1, which reflect to 1 and 0 and give
    // 2, 1; on the right 3 and 4 reflect to 2 and 1 and give 3, 2.
    plane.addBorder(Rect<int>(2, 2, 0, 0));
    EXPECT_EQ(valuesOf(plane), (std::vector<int>{2, 1, 1, 2, 3, 3, 2}));
    plane.addBorder(Rect<int>(0, 0, 1, 1));
    EXPECT_EQ(plane.height, 3);
    EXPECT_EQ(valuesOf(plane), (std::vector<int>{2, 1, 1, 2, 3, 3, 2, 2, 1, 1, 2, 3, 3, 2, 2, 1, 1, 2, 3, 3, 2}));
    EXPECT_EQ(plane.border.top, 1);
    EXPECT_EQ(plane.border.left, 0);  // the second padding's record replaces the first
    // Just the last padding can be undone: the two rows go, while the columns from the first call
    // stay as ordinary pixels.
    plane.removeBorder();
    EXPECT_EQ(valuesOf(plane), (std::vector<int>{2, 1, 1, 2, 3, 3, 2}));
}

struct PadCase {
    int w, h;
    int left, right, top, bottom;
};

// Against a naive reference: every padded pixel is the pixel at the reflected coordinates.
TYPED_TEST(MatrixTest, MirrorPaddingMatchesReference) {
    std::mt19937 random(17);
    // Several paddings are wider than the plane, so an index reflects more than once. With width 2
    // and left 5, column -5 goes to 4, then -1, then 0.
    PadCase const cases[] = {
        {5, 4, 2, 3, 1, 2}, {1, 1, 3, 3, 3, 3}, {2, 3, 5, 4, 7, 6}, {3, 2, 3, 3, 2, 2},
        {8, 8, 0, 0, 0, 0}, {7, 1, 16, 1, 4, 0}, {4, 6, 9, 0, 0, 13},
    };
    for (auto const& c : cases) {
        ImageChannel<TypeParam> plane(c.w, c.h);
        for (int i = 0; i < plane.size; ++i) plane.data[i] = static_cast<TypeParam>(random() % 100);
        // Padding works in place, so the reference needs a copy taken beforehand.
        ImageChannel<TypeParam> const original(plane);
        plane.addBorder(Rect<int>(c.left, c.right, c.top, c.bottom));
        ASSERT_EQ(plane.width, c.w + c.left + c.right);
        ASSERT_EQ(plane.height, c.h + c.top + c.bottom);
        EXPECT_EQ(plane.border.left, c.left);
        EXPECT_EQ(plane.border.bottom, c.bottom);
        for (int y = 0; y < plane.height; ++y)
            for (int x = 0; x < plane.width; ++x)
                ASSERT_EQ(plane.get(x, y),
                          original.get(reflectStepwise(x - c.left, c.w), reflectStepwise(y - c.top, c.h)))
                    << c.w << "x" << c.h << " at " << x << "," << y;
        plane.removeBorder();
        EXPECT_EQ(valuesOf(plane), valuesOf(original));
        EXPECT_EQ(plane.border.right, 0);
    }
}

TYPED_TEST(MatrixTest, MirrorPaddingEdgeCases) {
    ImageChannel<TypeParam> empty;
    // A plane without pixels has nothing to mirror: the call does nothing, throws nothing and
    // records no border.
    empty.addBorder(Rect<int>(2, 2, 2, 2));
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.border.left, 0);

    auto plane = planeOf<TypeParam>(2, 1, {4, 5});
    plane.addBorder(Rect<int>(-3, 1, -1, 0));  // negative sides count as zero
    EXPECT_EQ(valuesOf(plane), (std::vector<int>{4, 5, 5}));
    // The record holds the amounts really added, 0 instead of -3, so that removeBorder cuts
    // exactly those.
    EXPECT_EQ(plane.border.left, 0);
    EXPECT_EQ(plane.border.right, 1);
    // The padded width would exceed int. The refusal comes before any change, so the pixels
    // survive.
    EXPECT_EQ(thrownInt([&] { plane.addBorder(Rect<int>(2147483000, 2147483000, 0, 0)); }), 1);
    EXPECT_EQ(valuesOf(plane), (std::vector<int>{4, 5, 5}));

    auto bare = planeOf<TypeParam>(2, 1, {6, 7});
    bare.removeBorder();
    EXPECT_EQ(valuesOf(bare), (std::vector<int>{6, 7}));
}

TYPED_TEST(MatrixTest, CropGrowShrink) {
    auto plane = planeOf<TypeParam>(4, 3, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
    plane.border = Rect<int>(1, 1, 1, 1);
    // The amounts to cut are left, right, top, bottom: 4 - 1 - 2 = 1 column and 3 - 1 = 2 rows
    // remain. The old border record is cleared, as it no longer describes the pixels.
    plane.crop(1, 2, 1, 0);
    EXPECT_EQ(plane.width, 1);
    EXPECT_EQ(plane.height, 2);
    EXPECT_EQ(valuesOf(plane), (std::vector<int>{11, 21}));
    EXPECT_EQ(plane.border.left, 0);

    auto square = planeOf<TypeParam>(2, 2, {1, 2, 3, 4});
    // Cutting 1 + 1 from a side of 2 leaves nothing, so the crop is refused and the pixels stay.
    EXPECT_EQ(thrownInt([&] { square.crop(1, 1, 1, 1); }), 1);
    EXPECT_EQ(valuesOf(square), (std::vector<int>{1, 2, 3, 4}));
    // Growing surrounds the plane with zeros instead of mirrored pixels, and shrinking by the same
    // amount restores it.
    square.grow(1);
    EXPECT_EQ(square.width, 4);
    EXPECT_EQ(valuesOf(square), (std::vector<int>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}));
    square.shrink(1);
    EXPECT_EQ(valuesOf(square), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(thrownInt([&] { square.shrink(1); }), 1);
    // grow and shrink refuse a negative amount, whereas crop below takes it as 0.
    EXPECT_EQ(thrownInt([&] { square.grow(-1); }), 1);
    EXPECT_EQ(thrownInt([&] { square.shrink(-1); }), 1);
    square.crop(-2, 0, 0, -5);  // negative amounts cut nothing
    EXPECT_EQ(valuesOf(square), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace quorvex
