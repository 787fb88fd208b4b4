/*
 * Pins down WString as a value type and the naming of Object: text compares exactly, copies stay
 * independent, and a derived object's name and class are read through its base.
 */
#include <gtest/gtest.h>

#include "base/object.h"

using quorvex::Object;
using quorvex::WString;

TEST(WString, ComparesExactlyAcrossEveryConstructor) {
    unsigned short const raw[] = {'b', 'o', 'x', 0};
    EXPECT_TRUE(WString("box") == WString(raw));
    EXPECT_TRUE(WString(u"box") == "box");
    EXPECT_FALSE(WString("Box") == "box");
    EXPECT_FALSE(WString("box") == "box ");
    EXPECT_TRUE(WString() == "");
    EXPECT_TRUE(WString("").isEmpty());
    // The cast picks one constructor; a bare nullptr would fit more than one pointer type.
    EXPECT_TRUE(WString(static_cast<char const*>(nullptr)).isEmpty());
}

TEST(WString, ConcatenatesAndAppends) {
    WString a("Median");
    WString const b = a + WString("@") + WString("thumb");
    EXPECT_EQ(b.toUtf8(), "Median@thumb");
    EXPECT_EQ(a.toUtf8(), "Median");
    a += WString("[1]");
    EXPECT_EQ(a.toUtf8(), "Median[1]");
    a = a;  // self-assignment keeps the text
    EXPECT_EQ(a.toUtf8(), "Median[1]");
    WString copy(a);
    // Assigning to the source after the copy shows that the two do not share later changes.
    a = WString("x");
    EXPECT_EQ(copy.toUtf8(), "Median[1]");
}

TEST(WString, HoldsUtf16BeyondAscii) {
    WString const s(u"\u00e9\u4e2d\U0001F600");
    // Length counts UTF-16 units: one each for the first two characters and a surrogate pair for
    // the third. In UTF-8 they take 2 + 3 + 4 bytes.
    EXPECT_EQ(s.length(), 4u);
    EXPECT_EQ(s.toUtf8(), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

namespace basetest {
struct Derived : Object {
    Derived() : Object(nullptr, "Derived") {}
};
}  // namespace basetest
using basetest::Derived;

TEST(Object, CarriesNameAndDynamicClassName) {
    Derived d;
    Object& base = d;
    EXPECT_TRUE(base.name() == "Derived");
    base.setName("renamed");
    EXPECT_TRUE(d.name() == "renamed");
    // The dynamic class, as the platform (Itanium C++ ABI) spells basetest::Derived.
    EXPECT_STREQ(base.getClassName(), "N8basetest7DerivedE");
    Object copy(d);
    EXPECT_TRUE(copy.name() == "renamed");
}
