/*
 * Checks how an OperatorProperty holds what it is given: an allocator or a list of selectable
 * objects, a key and description, and an attached value object. Copying and assigning carry the
 * pointers over, so both properties refer to the same objects, and destroying a property leaves
 * those objects to their owner. The property's key and the name in its Object base are two
 * separate strings.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/operator_property.h"

using namespace quorvex;

TEST(OperatorProperty, AllocatorPortIsNotSelectable) {
    IntValue::Allocator alloc(1);
    OperatorProperty p(nullptr, &alloc, "box width", "the width", TypeInt, ClassParameter, nullptr, "");
    EXPECT_EQ(p.numSelectables(), 0);
    EXPECT_FALSE(p.isSelectable());
    EXPECT_EQ(p.selectable(0), nullptr);
    EXPECT_THROW(p.selectable(-1), std::out_of_range);
    // EXPECT_THROW checks only the type, so the call is repeated to compare the message text.
    try {
        p.selectable(-1);
    } catch (std::out_of_range const& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_EQ(p.allocator(), &alloc);
    EXPECT_EQ(p.object(), nullptr);
}

TEST(OperatorProperty, CopiesShareObjectsAndChoicesButNotTheObjectName) {
    WStringObject a("rows"), b("columns");
    IntValue value(3);
    OperatorProperty p(nullptr, std::vector<Object*>{&a, &b}, "direction", "scan direction", TypeString,
                       ClassParameter, nullptr, "named");
    p.setPropertyObject(&value);
    OperatorProperty copy(p);
    EXPECT_TRUE(copy.name() == "direction");
    EXPECT_TRUE(copy.desc() == "scan direction");
    EXPECT_EQ(copy.type(), TypeString);
    EXPECT_EQ(copy.pclass(), ClassParameter);
    EXPECT_EQ(copy.object(), &value);
    EXPECT_EQ(copy.allocator(), nullptr);
    ASSERT_EQ(copy.numSelectables(), 2);
    EXPECT_EQ(copy.selectable(1), &b);
    // p was built with the object name "named"; the copy takes the key "direction" but starts with
    // an empty object name.
    EXPECT_TRUE(copy.Object::name().isEmpty());

    OperatorProperty target(nullptr, nullptr, "x", "y", TypeInt, ClassInput, nullptr, "target name");
    target = p;
    EXPECT_TRUE(target.name() == "direction");
    // Assignment replaces the key yet leaves the target's own object name as it was, unlike a
    // copy, which starts without one.
    EXPECT_TRUE(target.Object::name() == "target name");
    EXPECT_TRUE(target.connect(&p));
    EXPECT_TRUE(target.disconnect(&p));
}

TEST(OperatorProperty, DestructionLeavesAttachedObjectsAlone) {
    auto* value = new IntValue(3);
    {
        // The inner block ends the property's life before value is read and deleted below.
        OperatorProperty p(nullptr, nullptr, "k", "d", TypeInt, ClassParameter, nullptr, "");
        p.setPropertyObject(value);
    }
    EXPECT_EQ(value->value, 3);  // still alive: the sanitizer build would flag a use after free
    delete value;
}
