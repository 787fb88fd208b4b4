/*
 * Checks the default bounds of Range, the range check inside NumericValue, and the allocators that
 * create such values as Object pointers. A write goes through the bounds of the value being
 * written, and a refused write leaves the old value in place without reporting an error.
 */
#include <gtest/gtest.h>

#include <limits>

#include "imagemodel/port_values.h"

using namespace quorvex;

TEST(Range, DefaultBoundsAreTheTablesFullRanges) {
    EXPECT_EQ(Range<int>().lower, std::numeric_limits<int>::min());
    EXPECT_EQ(Range<int>().upper, std::numeric_limits<int>::max());
    EXPECT_EQ(Range<unsigned char>().upper, 255);
    EXPECT_EQ(Range<char>().lower, -128);
    EXPECT_EQ(Range<unsigned short>().upper, 65535);
    // The bounds of long are the 32-bit ones even on platforms where long has 64 bits.
    EXPECT_EQ(Range<long>().lower, -2147483648L);
    EXPECT_EQ(Range<long>().upper, 2147483647L);
    EXPECT_EQ(Range<unsigned long>().upper, 4294967295UL);
    EXPECT_EQ(Range<double>().lower, -1.7976931348623157e308);
    EXPECT_EQ(Range<float>().lower, -3.4028234663852886e38f);
    EXPECT_EQ(Range<long long>().upper, 0);  // any other type
    EXPECT_TRUE(Range<int>().contains(0));
}

TEST(NumericValue, ConstructsNamedWithFullRange) {
    IntValue v(5);
    EXPECT_TRUE(v.name() == "NumericValue");
    EXPECT_EQ(v.value, 5);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no
    // direct int literal.
    EXPECT_EQ(v.range.lower, -2147483647 - 1);
    ByteValue b;
    b.setValue(255);
    EXPECT_EQ(b.value, 255);
    b.setValue(0);
    EXPECT_EQ(b.value, 0);
    RealValue r;
    r.setValue(-1e300);
    EXPECT_EQ(r.value, -1e300);
}

TEST(NumericValue, OutOfRangeWritesAreIgnored) {
    IntValue v(3);
    v.range.upper = 10;
    v.setValue(11);
    EXPECT_EQ(v.value, 3);
    IntValue big(20);
    // 20 lies above v's upper bound of 10, so v keeps 3 and the expression yields v's state, not
    // big's. The bounds of v also survive the assignment.
    IntValue const returned = (v = big);
    EXPECT_EQ(v.value, 3);
    EXPECT_EQ(returned.value, 3);
    EXPECT_EQ(v.range.upper, 10);
    v += IntValue(8);  // 11 is out of range
    EXPECT_EQ(v.value, 3);
    // 3 + 7 = 10 equals the upper bound, which is inclusive.
    v += IntValue(7);
    EXPECT_EQ(v.value, 10);
    // 10 + 20 = 30 passes because the sum is a new value with the full int range, not v's bound of
    // 10.
    IntValue const sum = v + big;  // not range-checked
    EXPECT_EQ(sum.value, 30);
    EXPECT_EQ(sum.range.upper, std::numeric_limits<int>::max());
}

TEST(Allocators, CreateWithTheCurrentDefault) {
    IntValue::Allocator a(4);
    Object* first = a.create();
    // create() reads defaultValue at the time of the call, so the object made earlier keeps its 4.
    a.defaultValue = 9;
    Object* second = a.create();
    EXPECT_EQ(dynamic_cast<IntValue*>(first)->value, 4);
    EXPECT_EQ(dynamic_cast<IntValue*>(second)->value, 9);
    a.destroy(first);
    a.destroy(second);
    a.destroy(nullptr);

    GenericAllocator<WStringObject> s;
    Object* o = s.create();
    auto* text = dynamic_cast<WStringObject*>(o);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isEmpty());
    // The qualified call reads the name held by the Object base, which is separate from the
    // string's text.
    EXPECT_TRUE(text->Object::name().isEmpty());
    s.destroy(o);
    WStringObject choice("rows");
    EXPECT_TRUE(static_cast<WString const&>(choice) == "rows");
}
