#include <gtest/gtest.h>

#include "imagemodel/lut_functors.h"
#include "imagemodel/image.h"

namespace quorvex {
namespace {

template <typename T>
class ImageTyped : public ::testing::Test {};
using PixelTypes = ::testing::Types<unsigned char, short, int, float, double>;
TYPED_TEST_SUITE(ImageTyped, PixelTypes);

TYPED_TEST(ImageTyped, CreateCopyAssign) {
    Image<TypeParam> a(3, 4, 2, TypeParam(7));
    EXPECT_EQ(a.numChannels(), 3);
    EXPECT_EQ(a.width(), 4);
    EXPECT_EQ(a.height(), 2);
    EXPECT_EQ(a.bytesPerChannel(), static_cast<int>(8 * sizeof(TypeParam)));
    EXPECT_EQ(a.channel(2)->get(3, 1), TypeParam(7));
    Image<TypeParam> b(a);
    EXPECT_EQ(b.channel(1)->get(0, 0), TypeParam(7));
    b = b;
    EXPECT_EQ(b.numChannels(), 3);
    EXPECT_EQ(b.pixelTypeName(), WString(PixelTraits<TypeParam>::name));
}

TEST(HistogramBasic, MedianOfDistinctValues) {
    Matrix<unsigned char> m(1002, 1, 10);
    m.data[0] = 200;
    m.data[1] = 250;
    auto const h = m.histogram();
    EXPECT_EQ(h.medianValue, 200);
    EXPECT_EQ(h.total, 1002u);
}

}  // namespace
}  // namespace quorvex
