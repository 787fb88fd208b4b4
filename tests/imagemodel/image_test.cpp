/*
 * Checks an image made of separate pixel planes: creation, copying, moving, cropping, filling from
 * bytes, its reported class name and the dispatch from the abstract base to the concrete type.
 * Many tests paint an image with fillPattern, run one operation and compare planes through
 * expectRegionOf, which reads the source at an offset. Refused requests show up as thrown ints
 * caught by thrownInt, 1 for sizes and 0 for a channel index. Plane and buffer addresses are
 * compared too, because equal pixels alone can't tell a deep copy from planes that were taken
 * over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "imagemodel/image.h"
#include "imagemodel/test_support.h"

namespace quorvex {
namespace {

template <typename T>
class ImageTest : public ::testing::Test {};
// The fixture is empty and serves only to run each TYPED_TEST body once per type in the list, so
// literals in the bodies must fit the narrowest pixel type.
TYPED_TEST_SUITE(ImageTest, AllPixelTypes);

// Pixel (x, y) of plane c gets a value unique within a small image.
template <typename T>
void fillPattern(Image<T>& image) {
    // Within one plane the values stay distinct while the width is at most 10, since a row step
    // adds 10. The largest value must fit unsigned char: the 10x8 image with two planes used below
    // ends at 50 + 70 + 9 = 129.
    for (int c = 0; c < image.numChannels(); ++c)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.channels[c]->data[y * image.width() + x] = static_cast<T>(c * 50 + y * 10 + x);
}

template <typename T>
void expectRegionOf(Image<T> const& part, Image<T> const& whole, int x0, int y0) {
    // The loops are bounded by the part, so an empty part would pass without comparing anything.
    // Callers therefore check the plane count or size first where that could happen. A failed
    // ASSERT leaves only this helper, not the calling test.
    for (int c = 0; c < part.numChannels(); ++c)
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                ASSERT_EQ(part.channels[c]->get(x, y), whole.channels[c]->get(x0 + x, y0 + y)) << c << " " << x << " " << y;
}

TYPED_TEST(ImageTest, NewImageIsEmptyWithDefaults) {
    Image<TypeParam> image;
    EXPECT_EQ(image.numChannels(), 0);
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
    EXPECT_EQ(image.bytesPerChannel(), 0);
    EXPECT_TRUE(image.name().isEmpty());
    // Both functors exist before there are any planes, so a null functor marks a failed create and
    // not merely an empty image.
    EXPECT_NE(image.rgbFunctor, nullptr);
    EXPECT_NE(image.greyFunctor, nullptr);
    EXPECT_EQ(image.resolution.name(), WString("Resolution"));
    EXPECT_EQ(image.resolution.value, 0.0);
    EXPECT_EQ(image.resolution.code, 0);
    EXPECT_TRUE(image.intList().empty());
    EXPECT_EQ(image.pixelTypeName(), WString(PixelTraits<TypeParam>::name));
    // Reading pixels of an image without planes is allowed at any coordinates, negative ones
    // included, and gives zero.
    EXPECT_EQ(image.rgbaAt(3, 4).word(), 0u);
    EXPECT_EQ(image.greyAt(-1, 9), 0);
    EXPECT_EQ(image.reserved3(7), &image);
}

TYPED_TEST(ImageTest, CreateFillsEveryPlane) {
    Image<TypeParam> image;
    image.create(3, 4, 2, TypeParam(7));
    ASSERT_EQ(image.numChannels(), 3);
    EXPECT_EQ(image.width(), 4);
    EXPECT_EQ(image.height(), 2);
    // The size is in bytes, not pixels: 4 * 2 = 8 pixels make 8 bytes for unsigned char and 64 for
    // double.
    EXPECT_EQ(image.bytesPerChannel(), static_cast<int>(8 * sizeof(TypeParam)));
    for (auto* plane : image.channels) {
        EXPECT_EQ(plane->name(), WString("Matrix"));
        EXPECT_EQ(plane->border.left + plane->border.right + plane->border.top + plane->border.bottom, 0);
        for (int i = 0; i < plane->size; ++i) EXPECT_EQ(plane->data[i], TypeParam(7));
    }
}

TYPED_TEST(ImageTest, SizeErrorsAreIntOne) {
    // The order of the steps matters: the same image goes from valid, to empty with functors, to
    // the state a refused create leaves behind, and the later calls run on that last state.
    Image<TypeParam> image(2, 3, 3, TypeParam(1));
    image.create(0, -1, -1, TypeParam(0));  // no plane asked for: no error
    EXPECT_EQ(image.numChannels(), 0);
    EXPECT_NE(image.rgbFunctor, nullptr);

    // One plane is asked for here, so the zero width counts. The refusal comes after the old
    // contents are gone: no planes remain and both functors are null, unlike the request for zero
    // planes above.
    EXPECT_EQ(thrownInt([&] { image.create(1, 0, 5, TypeParam(0)); }), 1);
    EXPECT_EQ(image.numChannels(), 0);
    EXPECT_EQ(image.rgbFunctor, nullptr);
    EXPECT_EQ(image.greyFunctor, nullptr);
    // The 9 is a marker that shows whether toGrey wrote to the buffer.
    std::vector<unsigned char> grey(4, 9);
    image.toGrey(grey.data());  // no functor: nothing happens
    EXPECT_EQ(grey[0], 9);

    EXPECT_EQ(thrownInt([] { Image<TypeParam>(1, 5, -2, TypeParam(0)); }), 1);
    // The delete is there for the case where no exception comes, so that a wrongly returned image
    // doesn't leak.
    EXPECT_EQ(thrownInt([&] { delete image.newImage(2, 0, 1); }), 1);
    // The braces are needed: with parentheses this would declare a function named fromEmpty
    // instead of building an image.
    EXPECT_EQ(thrownInt([] { Image<TypeParam> fromEmpty{ImageChannel<TypeParam>()}; }), 1);
    std::vector<Rgba> colours(4);
    // The pointers are valid in these two calls, so it is the zero side that is refused. A null
    // pointer is handled differently, as a call without effect.
    EXPECT_EQ(thrownInt([&] { image.setRgba(colours.data(), 0, 4, false); }), 1);
    EXPECT_EQ(thrownInt([&] { image.setGrey(grey.data(), 4, 0); }), 1);
    // A plane count times a size beyond int is refused the same way, not wrapped.
    EXPECT_EQ(thrownInt([&] { image.create(1, 1 << 16, 1 << 16, TypeParam(0)); }), 1);
}

// There are two ways to a plane and they fail differently: channel() throws the int 0, while at()
// on the container throws std::out_of_range. Code that catches one doesn't catch the other.
TYPED_TEST(ImageTest, ChannelIndexErrorsAreIntZero) {
    Image<TypeParam> image(2, 2, 2, TypeParam(0));
    EXPECT_EQ(image.channel(1), image.channels[1]);
    EXPECT_EQ(thrownInt([&] { image.channel(2); }), 0);
    EXPECT_EQ(thrownInt([&] { image.channel(-1); }), 0);
    EXPECT_THROW(image.channels.at(2), std::out_of_range);
}

TYPED_TEST(ImageTest, CreateWithoutStorageMakesEmptyPlanes) {
    Image<TypeParam> image;
    // With just a plane count the planes exist but have null data and no size. Code that walks
    // planes can't infer storage from numChannels() being above zero.
    image.create(2);
    ASSERT_EQ(image.numChannels(), 2);
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.channels[1]->data, nullptr);
    EXPECT_NE(image.greyFunctor, nullptr);
    // Copying such an image has no size to make planes of.
    EXPECT_EQ(thrownInt([&] { Image<TypeParam> copy(image); }), 1);
}

TYPED_TEST(ImageTest, CopyTakesNameAndPixelsOnly) {
    Image<TypeParam> source(2, 5, 3, TypeParam(0));
    fillPattern(source);
    source.setName("source");
    // Info, lookup table and int list are all given non-default contents here, so that the checks
    // below can tell "not copied" from "copied but empty".
    ImageInfo info;
    info.setAuthor("someone");
    source.setInfo(info);
    LookupTable table;
    table.setPredefinedTable(8);
    source.setLookupTable(table);
    source.intValues.push_back(4);

    Image<TypeParam> copy(source);
    EXPECT_EQ(copy.name(), WString("source"));
    EXPECT_EQ(copy.info().author(), nullptr);
    // The copy must have the table of a fresh image, so colour 1 is compared with that of a
    // default LookupTable.
    EXPECT_EQ(copy.lookupTable().color(1).word(), LookupTable().color(1).word());
    EXPECT_TRUE(copy.intList().empty());
    ASSERT_EQ(copy.numChannels(), 2);
    expectRegionOf(copy, source, 0, 0);
    EXPECT_NE(copy.channels[0]->data, source.channels[0]->data);
    // Each image has functors of its own; a shared one would tie the copy to the source's lifetime
    // or state.
    EXPECT_NE(copy.rgbFunctor, source.rgbFunctor);
    // The pattern puts 0 at the first pixel of plane 0, so the copy must still read 0 after the
    // source is overwritten with 99.
    source.channels[0]->data[0] = TypeParam(99);
    EXPECT_EQ(copy.channels[0]->data[0], TypeParam(0));
}

// Assignment replaces name, planes and size but leaves the target's info and lookup table alone.
// This differs from copy construction, where the new image has defaults for both.
TYPED_TEST(ImageTest, AssignKeepsOwnInfoAndTable) {
    Image<TypeParam> a(1, 2, 2, TypeParam(1));
    ImageInfo info;
    info.setSource("mine");
    a.setInfo(info);
    LookupTable table;
    // Inverting makes the table differ from a default one, so a reset during the assignment would
    // be noticed.
    table.invert();
    a.setLookupTable(table);
    Image<TypeParam> b(3, 4, 3, TypeParam(0));
    fillPattern(b);
    b.setName("b");

    a.assign(b);
    EXPECT_EQ(a.name(), WString("b"));
    ASSERT_EQ(a.numChannels(), 3);
    EXPECT_EQ(a.width(), 4);
    expectRegionOf(a, b, 0, 0);
    EXPECT_STREQ(a.info().source(), "mine");
    EXPECT_EQ(a.lookupTable().color(0).word(), table.color(0).word());

    // The operator is expected to give the same name and pixels as assign().
    Image<TypeParam> c;
    c = b;
    expectRegionOf(c, b, 0, 0);
    EXPECT_EQ(c.name(), WString("b"));
}

TYPED_TEST(ImageTest, SelfAssignmentLeavesImageAsItWas) {
    Image<TypeParam> image(2, 3, 2, TypeParam(0));
    fillPattern(image);
    image.setName("self");
    // The reference has to be a separate deep copy, since comparing the image with itself would
    // prove nothing.
    Image<TypeParam> const before(image);
    auto* plane = image.channels[0];
    image = image;
    image.assign(image);
    // An unchanged plane address shows that self-assignment returns early or at least doesn't
    // rebuild the planes, so pointers held to them stay valid.
    EXPECT_EQ(image.channels[0], plane);
    EXPECT_EQ(image.name(), WString("self"));
    expectRegionOf(image, before, 0, 0);
}

TYPED_TEST(ImageTest, FailedAssignLeavesTargetUnchanged) {
    Image<TypeParam> target(1, 2, 2, TypeParam(5));
    target.setName("target");
    Image<TypeParam> broken;
    broken.create(1);  // a plane without a size
    broken.setName("broken");
    // The source's size has to be rejected before the target is touched, because name, pixels and
    // functors are all expected to survive the exception. A create() on the target itself gives no
    // such guarantee.
    EXPECT_EQ(thrownInt([&] { target.assign(broken); }), 1);
    EXPECT_EQ(target.name(), WString("target"));
    ASSERT_EQ(target.numChannels(), 1);
    EXPECT_EQ(target.channels[0]->get(1, 1), TypeParam(5));
    EXPECT_NE(target.greyFunctor, nullptr);
}

// Moves give what the copies give, without copying the pixels.
TYPED_TEST(ImageTest, MovesTakeThePlanesOver) {
    Image<TypeParam> source(2, 4, 3, TypeParam(0));
    fillPattern(source);
    source.setName("result");
    // The border is set so that the move has something to drop: the taken-over plane must arrive
    // with a zero border.
    source.channels[1]->border = Rect<int>(1, 1, 1, 1);
    // The expected pixels are copied before the move, as the source has no planes afterwards.
    Image<TypeParam> const expected(source);
    auto* plane = source.channels[0];

    Image<TypeParam> target(1, 2, 2, TypeParam(5));
    ImageInfo info;
    info.setComment("kept");
    target.setInfo(info);
    target = std::move(source);
    // The same plane address proves that the plane itself changed owner and no pixels were copied.
    EXPECT_EQ(target.channels[0], plane);
    EXPECT_EQ(target.name(), WString("result"));
    EXPECT_STREQ(target.info().comment(), "kept");
    EXPECT_EQ(target.channels[1]->border.left, 0);
    expectRegionOf(target, expected, 0, 0);
    EXPECT_EQ(source.numChannels(), 0);

    Image<TypeParam> built(std::move(target));
    EXPECT_EQ(built.channels[0], plane);
    EXPECT_EQ(built.name(), WString("result"));
    // Move construction starts with default info, so the comment that target kept through its own
    // move assignment doesn't travel on.
    EXPECT_EQ(built.info().comment(), nullptr);
    EXPECT_NE(built.greyFunctor, nullptr);
    expectRegionOf(built, expected, 0, 0);

    // Going through a reference turns the next line into a self-move, which must not release the
    // planes it is about to take.
    auto& alias = built;
    built = std::move(alias);
    EXPECT_EQ(built.channels[0], plane);

    // A move from planes without a size is refused with 1, and the target still has its old
    // planes.
    Image<TypeParam> sizeless;
    sizeless.create(1);
    EXPECT_EQ(thrownInt([&] { built = std::move(sizeless); }), 1);
    EXPECT_EQ(built.channels[0], plane);
}

TYPED_TEST(ImageTest, FromPlaneCopiesPixelsAndBorder) {
    ImageChannel<TypeParam> plane(3, 2, TypeParam(4));
    // Rect takes left, right, top, bottom in that order, so this is one column on either side and
    // no rows.
    plane.border = Rect<int>(1, 1, 0, 0);
    Image<TypeParam> image(plane);
    ASSERT_EQ(image.numChannels(), 1);
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.channels[0]->get(2, 1), TypeParam(4));
    // Building from a single plane keeps its border, whereas moving a whole image clears it.
    EXPECT_EQ(image.channels[0]->border.left, 1);
    EXPECT_NE(image.channels[0]->data, plane.data);
}

// The right and bottom ends are exclusive: x0 = 2 and x1 = 7 ask for the five columns 2 to 6.
struct RegionCase {
    int x0, y0, x1, y1;      // asked for
    int cx0, cy0, cx1, cy1;  // what the image has of it
};

TYPED_TEST(ImageTest, RegionIsClippedToTheImage) {
    Image<TypeParam> image(2, 10, 8, TypeParam(0));
    fillPattern(image);
    image.setName("whole");
    RegionCase const cases[] = {
        {2, 3, 7, 5, 2, 3, 7, 5},  {0, 0, 10, 8, 0, 0, 10, 8}, {-4, -2, 3, 2, 0, 0, 3, 2},
        {8, 6, 20, 30, 8, 6, 10, 8}, {9, 7, 10, 8, 9, 7, 10, 8},
    };
    // The image is 10x8. Asking for (8, 6) to (20, 30) is cut to (8, 6) to (10, 8), a 2x2 part,
    // and asking from (-4, -2) to (3, 2) starts at the origin and gives 3x2.
    for (auto const& c : cases) {
        Image<TypeParam> const part = image.region(c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(part.numChannels(), 2);
        EXPECT_EQ(part.width(), c.cx1 - c.cx0);
        EXPECT_EQ(part.height(), c.cy1 - c.cy0);
        EXPECT_TRUE(part.name().isEmpty());
        expectRegionOf(part, image, c.cx0, c.cy0);
    }
    // Rect serves here as a holder of left, right, top, bottom. In turn these have no width,
    // reversed ends, and a place wholly right of, left of and below the image; all leave nothing
    // after clipping and are refused.
    for (auto const& empty : {Rect<int>(3, 3, 0, 4), Rect<int>(5, 2, 0, 4), Rect<int>(10, 12, 0, 4),
                              Rect<int>(-5, -1, 0, 4), Rect<int>(0, 4, 8, 9)})
        EXPECT_EQ(thrownInt([&] { image.region(empty.left, empty.top, empty.right, empty.bottom); }), 1);
    // Without planes there is nothing to cut, so the result is an empty image and not an error.
    EXPECT_EQ(Image<TypeParam>().region(0, 0, 5, 5).numChannels(), 0);
}

TYPED_TEST(ImageTest, SubImageRules) {
    Image<TypeParam> image(1, 10, 8, TypeParam(0));
    fillPattern(image);
    image.setName("named");
    // The arguments are x, y, width, height, not two corners as in region(). A negative origin
    // becomes 0 and a size of -1 means everything up to the edge, so this call copies the whole
    // image, though without its name.
    std::unique_ptr<AbstractImage> whole(image.subImage(-3, -3, -1, -1));
    auto const& copy = dynamic_cast<Image<TypeParam> const&>(*whole);
    EXPECT_EQ(copy.width(), 10);
    EXPECT_EQ(copy.height(), 8);
    EXPECT_TRUE(copy.name().isEmpty());
    expectRegionOf(copy, image, 0, 0);

    // From row 2 of 8 a height of -1 leaves 6 rows.
    std::unique_ptr<AbstractImage> part(image.subImage(4, 2, 3, -1));
    auto const& cut = dynamic_cast<Image<TypeParam> const&>(*part);
    EXPECT_EQ(cut.width(), 3);
    EXPECT_EQ(cut.height(), 6);
    expectRegionOf(cut, image, 4, 2);

    // Adding the largest int to x = 8 would overflow, so the width has to be limited without
    // forming that sum in int. Two columns remain.
    std::unique_ptr<AbstractImage> edge(image.subImage(8, 0, 2147483647, 2));
    EXPECT_EQ(edge->width(), 2);
    // A width of 0 is an error and doesn't mean "the rest" as -1 does.
    EXPECT_EQ(thrownInt([&] { delete image.subImage(2, 2, 0, 3); }), 1);
    EXPECT_EQ(thrownInt([&] { delete image.subImage(12, 0, 3, 3); }), 1);
}

TYPED_TEST(ImageTest, NewImageHasTheSamePixelType) {
    Image<TypeParam> image;
    std::unique_ptr<AbstractImage> made(image.newImage(2, 3, 4));
    // The cast succeeds only if the object's real type is the image of the same pixel type. Pixel
    // (2, 3) read below is the last one of the 3x4 plane, and new planes start at zero.
    auto const* typed = dynamic_cast<Image<TypeParam> const*>(made.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->numChannels(), 2);
    EXPECT_EQ(typed->channels[1]->get(2, 3), TypeParam(0));
}

TYPED_TEST(ImageTest, SetRgbaAndSetGreyStoreBytesUnscaled) {
    // Values above 127 are included so that bytes that turned negative on their way into a wider
    // type would be noticed.
    std::vector<Rgba> const colours{Rgba(10, 20, 30, 40), Rgba(250, 0, 128, 255)};
    Image<TypeParam> image;
    image.setRgba(colours.data(), 2, 1, false);
    ASSERT_EQ(image.numChannels(), 3);
    EXPECT_EQ(image.channels[0]->get(1, 0), TypeParam(250));
    EXPECT_EQ(image.channels[2]->get(0, 0), TypeParam(30));
    // The last argument decides whether alpha is stored: false gives three planes, true adds it as
    // a fourth.
    image.setRgba(colours.data(), 2, 1, true);
    ASSERT_EQ(image.numChannels(), 4);
    EXPECT_EQ(image.channels[3]->get(0, 0), TypeParam(40));
    EXPECT_EQ(image.channels[3]->get(1, 0), TypeParam(255));
    // A null pointer leaves the image as it is, so the four planes stay and the 5x5 size is
    // ignored.
    image.setRgba(nullptr, 5, 5, false);
    EXPECT_EQ(image.numChannels(), 4);

    std::vector<unsigned char> const bytes{0, 7, 255, 128, 1, 2};
    image.setGrey(bytes.data(), 3, 2);
    ASSERT_EQ(image.numChannels(), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.channels[0]->data[i], TypeParam(bytes[i]));
    image.setGrey(nullptr, 3, 2);
    EXPECT_EQ(image.width(), 3);
}

// The platform's (Itanium C++ ABI) spelling of quorvex::Image<T>, written out: the text hosts and
// the region cropping compare.
template <typename T>
std::string abiImageName() {
    char const code = std::is_same_v<T, unsigned char> ? 'h'
                      : std::is_same_v<T, short>       ? 's'
                      : std::is_same_v<T, int>         ? 'i'
                      : std::is_same_v<T, float>       ? 'f'
                                                       : 'd';
    // The digits are the lengths of the names that follow them. For short the result is
    // "N7quorvex5ImageIsEE".
    return std::string("N7quorvex5ImageI") + code + "EE";
}

TYPED_TEST(ImageTest, ClassNameIsThePlatformsNameOfTheImageType) {
    Image<TypeParam> image;
    // The name is asked for through both base types, as it must follow the object's real type and
    // not the type of the reference.
    AbstractImage const& abstract = image;
    Object const& object = image;
    EXPECT_EQ(std::string(object.getClassName()), abiImageName<TypeParam>());
    EXPECT_EQ(std::string(abstract.getClassName()), abiImageName<TypeParam>());
    EXPECT_EQ(image.className().toUtf8(), abiImageName<TypeParam>());
}

TYPED_TEST(ImageTest, DispatchFindsTheConcreteType) {
    Image<TypeParam> image(1, 2, 2, TypeParam(3));
    AbstractImage* abstract = &image;
    std::string seen;
    // The generic lambda is compiled for each pixel type that the dispatcher can pick, so the type
    // comparison inside has to be a run-time expectation; a static_assert would stop the build for
    // the types that don't match.
    bool const found = dispatchPixelType(abstract, [&](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        seen = typed->pixelTypeName().toUtf8();
        EXPECT_EQ(static_cast<AbstractImage*>(typed), abstract);
        // The extra parentheses keep the macro from splitting the template arguments at their
        // comma.
        EXPECT_TRUE((std::is_same_v<T, Image<TypeParam>>));
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(seen, PixelTraits<TypeParam>::name);
    // Constness carries over: from a const base pointer the callback receives a const image
    // pointer.
    AbstractImage const* constant = &image;
    EXPECT_TRUE(dispatchPixelType(constant, [](auto const* typed) { EXPECT_EQ(typed->width(), 2); }));
}

TEST(ImageDispatch, NullIsNotDispatched) {
    int calls = 0;
    // Null gives false without a callback call, so callers can use the result as their only check.
    EXPECT_FALSE(dispatchPixelType(static_cast<AbstractImage*>(nullptr), [&](auto*) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

TEST(PixelTraitsTable, NamesAndTruncation) {
    EXPECT_STREQ(PixelTraits<unsigned char>::name, "unsigned char");
    EXPECT_STREQ(PixelTraits<short>::name, "short");
    EXPECT_STREQ(PixelTraits<int>::name, "int");
    EXPECT_STREQ(PixelTraits<float>::name, "float");
    EXPECT_STREQ(PixelTraits<double>::name, "double");
    // Integer pixels are summed in 64-bit integers, which keeps the sums exact; float pixels use
    // double.
    static_assert(std::is_same_v<PixelTraits<unsigned char>::Accumulator, std::int64_t>);
    static_assert(std::is_same_v<PixelTraits<int>::Accumulator, std::int64_t>);
    static_assert(std::is_same_v<PixelTraits<float>::Accumulator, double>);

    struct Case {
        double in;
        unsigned char byte, byteClamped;
        short shortValue;
        int intValue;
    };
    // The truncate columns fit a cut to int that stops at the int limits, followed by dropping
    // high bits. So 300.7 becomes 300 and then 300 - 256 = 44 as a byte, and 1e12 stops at
    // 2147483647, whose low bits read 255 as a byte and -1 as a short. The clamped column stays
    // within 0 to 255.
    Case const cases[] = {
        {12.9, 12, 12, 12, 12},         {-0.9, 0, 0, 0, 0},           {-1.5, 255, 0, -1, -1},
        {300.7, 44, 255, 300, 300},     {65537.0, 1, 255, 1, 65537},  {-40000.0, 192, 0, 25536, -40000},
        {1e12, 255, 255, -1, 2147483647},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(PixelTraits<unsigned char>::truncate(c.in), c.byte) << c.in;
        EXPECT_EQ(PixelTraits<unsigned char>::clampTruncate(c.in), c.byteClamped) << c.in;
        EXPECT_EQ(PixelTraits<short>::truncate(c.in), c.shortValue) << c.in;
        EXPECT_EQ(PixelTraits<int>::truncate(c.in), c.intValue) << c.in;
    }
    // NaN has no integer value, so 0 is fixed as its result.
    EXPECT_EQ(PixelTraits<int>::truncate(std::nan("")), 0);
    EXPECT_EQ(PixelTraits<short>::clampTruncate(-1e9), -32768);
    EXPECT_EQ(PixelTraits<float>::truncate(2.5), 2.5f);
    // Clamping a double beyond float's range gives the largest finite float, not infinity.
    EXPECT_EQ(PixelTraits<float>::clampTruncate(1e300), std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace quorvex
