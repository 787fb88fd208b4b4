/*
 * Checks how images of any pixel type are turned into 8-bit grey values and Rgba colours for
 * display. The helpers build an image from literal planes, run toGrey or toRgba into a zeroed
 * buffer and return plain integers that can be compared and printed. Typed suites first cover what
 * all pixel types share, then the byte type and the wider types get tests of their own. For wider
 * types the outcome depends on the range of the data: values within 0..255 pass unchanged, others
 * are stretched for grey and shifted for colour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "imagemodel/image.h"
#include "imagemodel/test_support.h"

namespace quorvex {
namespace {

// One image of the given planes, each a list of width * height values.
template <typename T>
Image<T> imageOf(int w, int h, std::vector<std::vector<double>> const& planes) {
    // Each inner list is one plane in row order and must hold at least w * h values. The cast
    // truncates fractions for integer types, so NaN and infinities belong in float or double
    // images only.
    Image<T> image(static_cast<int>(planes.size()), w, h, T(0));
    for (std::size_t c = 0; c < planes.size(); ++c)
        for (int i = 0; i < w * h; ++i) image.channels[c]->data[i] = static_cast<T>(planes[c][static_cast<std::size_t>(i)]);
    return image;
}

template <typename T>
std::vector<int> greyOf(Image<T> const& image) {
    // The zero fill means that a mapping which fails inside toGrey shows up here as zeros, not as
    // an error.
    std::vector<unsigned char> out(static_cast<std::size_t>(image.width() * image.height()), 0);
    image.toGrey(out.data());
    return std::vector<int>(out.begin(), out.end());
}

struct Colour {
    int r, g, b, a;
    bool operator==(Colour const&) const = default;
};

void PrintTo(Colour const& c, std::ostream* os) { *os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")"; }

template <typename T>
std::vector<Colour> coloursOf(Image<T> const& image) {
    // toRgba combines its result with what the entries already hold, so these must start out as
    // zero, which a default Rgba is.
    std::vector<Rgba> out(static_cast<std::size_t>(image.width() * image.height()));
    image.toRgba(out.data());
    std::vector<Colour> result;
    for (Rgba const& c : out) result.push_back({c.red(), c.green(), c.blue(), c.alpha()});
    return result;
}

// Expected colours for grey pixels: the three channels are equal and alpha is 0, not 255.
std::vector<Colour> greys(std::vector<int> const& values) {
    std::vector<Colour> result;
    for (int v : values) result.push_back({v, v, v, 0});
    return result;
}

template <typename T>
class DisplayAllTypes : public ::testing::Test {};
TYPED_TEST_SUITE(DisplayAllTypes, AllPixelTypes);

// Values within 0..255 are shown as they are, whatever the pixel type.
TYPED_TEST(DisplayAllTypes, ByteRangeIsShownUnchanged) {
    auto const image = imageOf<TypeParam>(3, 1, {{0, 100, 200}});
    EXPECT_EQ(greyOf(image), (std::vector<int>{0, 100, 200}));
    EXPECT_EQ(coloursOf(image), greys({0, 100, 200}));
    // Three planes of two pixels: the first pixel takes the first value of each plane, (1, 30,
    // 250).
    auto const colour = imageOf<TypeParam>(2, 1, {{1, 2}, {30, 40}, {250, 255}});
    EXPECT_EQ(coloursOf(colour), (std::vector<Colour>{{1, 30, 250, 0}, {2, 40, 255, 0}}));
}

TYPED_TEST(DisplayAllTypes, ImageWithoutPixelsProducesNothing) {
    Image<TypeParam> empty;
    // 42 is a marker that must survive. Null buffers are accepted below because there is no pixel
    // to write.
    unsigned char grey = 42;
    empty.toGrey(&grey);
    EXPECT_EQ(grey, 42);
    Rgba colour(1, 2, 3, 4);
    empty.toRgba(&colour);
    EXPECT_EQ(colour.word(), Rgba(1, 2, 3, 4).word());
    empty.toGrey(nullptr);
    empty.toRgba(nullptr);
}

// A plane of another size than plane 0 is an error inside the mapping, which toGrey keeps to itself.
TYPED_TEST(DisplayAllTypes, InconsistentPlanesProduceNothing) {
    Image<TypeParam> image(2, 4, 4, TypeParam(9));
    image.channels[1]->resize(2, 2, TypeParam(1));
    std::vector<unsigned char> grey(16, 7);
    image.toGrey(grey.data());
    // Only the last entry is checked; whether earlier ones were written before the error is left
    // open.
    EXPECT_EQ(grey[15], 7);
    std::vector<Rgba> colours(16);
    image.toRgba(colours.data());
    EXPECT_EQ(colours[15].word(), 0u);
    EXPECT_THROW((*image.greyFunctor)(grey.data(), &image), int);
}

TEST(DisplayBytes, PlanesAreShownAsTheyAre) {
    EXPECT_EQ(coloursOf(imageOf<unsigned char>(1, 1, {{200}})), greys({200}));
    EXPECT_EQ(greyOf(imageOf<unsigned char>(1, 1, {{200}})), (std::vector<int>{200}));
    // The mean of the planes is truncated: (10 + 21) / 2 = 15.5 shows as 15.
    auto const two = imageOf<unsigned char>(1, 1, {{10}, {21}});
    EXPECT_EQ(greyOf(two), (std::vector<int>{15}));
    EXPECT_EQ(coloursOf(two), greys({15}));
    // With four byte planes the fourth becomes alpha in the colour mapping, while grey takes the
    // mean of all four, 10 / 4 = 2.5, shown as 2.
    auto const four = imageOf<unsigned char>(1, 1, {{1}, {2}, {3}, {4}});
    EXPECT_EQ(coloursOf(four), (std::vector<Colour>{{1, 2, 3, 4}}));
    EXPECT_EQ(greyOf(four), (std::vector<int>{2}));
    // Five planes have no colour meaning and fall back to the mean, 1021 / 5 = 204. The sum
    // exceeds a byte, so it has to be kept in a wider type.
    auto const five = imageOf<unsigned char>(1, 1, {{255}, {255}, {255}, {255}, {1}});
    EXPECT_EQ(coloursOf(five), greys({204}));
}

TEST(DisplayBytes, ColoursAreCombinedIntoTheirEntryValue) {
    auto const image = imageOf<unsigned char>(1, 1, {{0x0f}});
    Rgba colour(0xf0, 0, 0, 0);
    image.toRgba(&colour);
    EXPECT_EQ(colour.red(), 0xff);
    EXPECT_EQ(colour.green(), 0x0f);
}

template <typename T>
class DisplayWide : public ::testing::Test {};
using WideTypes = ::testing::Types<short, int, float, double>;
TYPED_TEST_SUITE(DisplayWide, WideTypes);

struct WideCase {
    char const* what;
    std::vector<double> values;
    std::vector<int> grey;
    std::vector<int> rgb;
};

TYPED_TEST(DisplayWide, OnePlaneMappings) {
    // Grey maps the minimum to 0 and the maximum to 255: for -200..300 the scale is 255 / 500, so
    // 0 gives 200 * 0.51 = 102. Colour only subtracts the minimum, adds 127 if that is negative,
    // and clamps: -10 gives 127, 10 gives 147, and 0 in the -200 case gives 327, cut to 255. A
    // constant plane outside 0..255 has no range to stretch and shows grey 0.
    WideCase const cases[] = {
        {"above 255 stretched for grey, shifted for colour", {0, 1000}, {0, 255}, {0, 255}},
        {"negative range", {-10, 10}, {0, 255}, {127, 147}},
        {"constant above 255", {300, 300}, {0, 0}, {0, 0}},
        {"range starting above 0", {256, 383, 511}, {0, 127, 255}, {0, 127, 255}},
        {"negative range saturates", {-200, 0, 300}, {0, 102, 255}, {127, 255, 255}},
        {"constant negative", {-5, -5}, {0, 0}, {127, 127}},
    };
    for (auto const& c : cases) {
        auto const image = imageOf<TypeParam>(static_cast<int>(c.values.size()), 1, {c.values});
        EXPECT_EQ(greyOf(image), c.grey) << c.what;
        EXPECT_EQ(coloursOf(image), greys(c.rgb)) << c.what;
    }
}

TYPED_TEST(DisplayWide, WithoutPlanesTheMappingsThrowIntZero) {
    Image<TypeParam> empty;
    unsigned char grey = 0;
    Rgba colour;
    EXPECT_THROW((*empty.greyFunctor)(&grey, &empty), int);
    EXPECT_THROW((*empty.rgbFunctor)(&colour, &empty), int);
    // EXPECT_THROW checks only the type, so the value is caught separately. The checks above
    // already fail if nothing is thrown.
    try {
        (*empty.greyFunctor)(&grey, &empty);
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
}

TYPED_TEST(DisplayWide, ThreePlanesGiveColoursOtherCountsTheMean) {
    auto const three = imageOf<TypeParam>(1, 1, {{10}, {20}, {30}});
    EXPECT_EQ(coloursOf(three), (std::vector<Colour>{{10, 20, 30, 0}}));
    // Unlike in byte images, a fourth plane is not alpha here: all four are averaged, 100 / 4 =
    // 25.
    auto const four = imageOf<TypeParam>(1, 1, {{10}, {20}, {30}, {40}});
    EXPECT_EQ(coloursOf(four), greys({25}));
    EXPECT_EQ(greyOf(four), (std::vector<int>{25}));
}

// The range comes from the single planes, not from the means. Colour adds 3 + 127, so -1 gives 129
// and -1.5 gives 128.5, cut to 128. Grey scales by 255 / 8: 2 * 31.875 = 63.75 and 1.5 * 31.875 =
// 47.8.
TEST(DisplayWide, MeanIsTruncatedForIntegerTypesOnly) {
    // Mean of (-3, 0) is -1 for int and -1.5 for double; the range is -3 .. 5.
    auto const integer = imageOf<int>(2, 1, {{-3, 5}, {0, 5}});
    auto const real = imageOf<double>(2, 1, {{-3, 5}, {0, 5}});
    EXPECT_EQ(coloursOf(integer), greys({129, 135}));
    EXPECT_EQ(coloursOf(real), greys({128, 135}));
    EXPECT_EQ(greyOf(integer), (std::vector<int>{63, 255}));
    EXPECT_EQ(greyOf(real), (std::vector<int>{47, 255}));
}

// With the offset lost, -0.5 scales to a negative number and clamps to 0, and the maximum reaches
// only 10 * 24.28 = 242, not 255.
TEST(DisplayWide, RealOffsetIsTruncated) {
    // min -0.5: offset trunc(0.5) = 0, scale 255 / 10.5.
    auto const image = imageOf<float>(2, 1, {{-0.5, 10}});
    EXPECT_EQ(greyOf(image), (std::vector<int>{0, 242}));
}

TEST(DisplayWide, NotANumber) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // NaN has no place in the range and shows as 0, wherever it stands.
    auto const first = imageOf<float>(3, 1, {{nan, 0, 100}});
    EXPECT_EQ(greyOf(first), (std::vector<int>{0, 0, 100}));
    EXPECT_EQ(coloursOf(first), greys({0, 0, 100}));
    auto const stretched = imageOf<double>(3, 1, {{0, nan, 1000}});
    EXPECT_EQ(greyOf(stretched), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(coloursOf(stretched), greys({0, 0, 255}));
    auto const allNan = imageOf<double>(2, 1, {{nan, nan}});
    EXPECT_EQ(greyOf(allNan), (std::vector<int>{0, 0}));
    EXPECT_EQ(coloursOf(allNan), greys({0, 0}));
    // The infinite range makes the grey scale 0, and infinity times 0 is NaN, hence 0 for both
    // pixels. Colour does not scale, so +infinity clamps to 255 and only -infinity plus the
    // infinite offset ends as NaN.
    auto const infinite = imageOf<double>(2, 1, {{-inf, inf}});
    EXPECT_EQ(greyOf(infinite), (std::vector<int>{0, 0}));
    EXPECT_EQ(coloursOf(infinite), greys({0, 255}));
}

// The one-plane grey stretch against its formula written plainly, on random wide-range data.
TEST(DisplayWide, GreyStretchMatchesReference) {
    std::vector<double> values;
    for (int i = 0; i < 97; ++i) values.push_back(std::fmod(i * 7919.37, 5000.0) - 1234.5);
    auto const image = imageOf<float>(97, 1, {values});
    double lo = values[0], hi = values[0];
    for (double v : values) {
        // Values go through float because the image stores them so; comparing with the unrounded
        // doubles could shift a result by one.
        lo = std::min(lo, double(float(v)));
        hi = std::max(hi, double(float(v)));
    }
    double const scale = 255.0 / (hi - lo), offset = std::trunc(-lo);
    std::vector<int> expected;
    for (double v : values) {
        double const x = (offset + double(float(v))) * scale;
        expected.push_back(x < 0 ? 0 : x > 255 ? 255 : int(x));
    }
    EXPECT_EQ(greyOf(image), expected);
}

}  // namespace
}  // namespace quorvex
