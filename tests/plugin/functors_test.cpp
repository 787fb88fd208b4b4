/*
 * Checks the pixel functors that two operators offer as choices: unary ones under "transform
 * functor", binary ones under "dyadic functor". The tests create the operator, pick a functor out
 * of its port's selectables and call it directly, so no operator is run and no image is bound.
 * Expected values sit in tables that concentrate on clamping, truncation and threshold edges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/imaging_functor.h"
#include "support/host.h"

using namespace qvtest;

namespace {

using Unary = UnaryTransformFunctor<unsigned char>;
using Binary = BinaryTransformFunctor<unsigned char>;

// Walks the port's selectables, skipping objects that are not an F. A missing port and an unknown
// name both end in a recorded failure and nullptr, so callers must check before dereferencing.
template <typename F>
F* offered(ImagingOperator& op, char const* key, char const* name) {
    OperatorProperty* p = op.parameter(WString(key));
    for (int i = 0; p && i < p->numSelectables(); ++i) {
        auto* f = dynamic_cast<F*>(p->selectable(i));
        if (f && f->displayName() == name) return f;
    }
    ADD_FAILURE() << "no functor " << name;
    return nullptr;
}

// Sets a functor parameter as a host does: a value made by the port's own allocator.
void setFunctorParameter(Operator& f, char const* key, double value) {
    OperatorProperty* p = f.parameter(WString(key));
    // Inside a helper this assertion leaves only the helper; the calling test goes on.
    ASSERT_NE(p, nullptr) << key;
    EXPECT_EQ(p->pclass(), ClassInput);
    EXPECT_EQ(p->object(), nullptr);
    // The allocator decides the value's class, and the casts below find out which it is. The
    // port's type is not enough: "threshold" reports TypeInt but takes a ByteValue.
    Object* v = p->allocator()->create();
    if (auto* b = dynamic_cast<ByteValue*>(v)) b->value = static_cast<unsigned char>(value);
    else if (auto* i = dynamic_cast<IntValue*>(v)) i->value = static_cast<int>(value);
    else if (auto* r = dynamic_cast<RealValue*>(v)) r->value = value;
    else ADD_FAILURE() << "unexpected value kind for " << key;
    f.setParameter(WString(key), v);
    // The value is gone before the functor is first applied, so the functor must have taken its
    // content during setParameter.
    p->allocator()->destroy(v);
    EXPECT_EQ(p->object(), nullptr);
}

struct UnaryCase {
    char const* name;
    // Set in this order; empty means the functor runs on its defaults.
    std::vector<std::pair<char const*, double>> parameters;
    std::vector<std::pair<int, int>> map;
};

}  // namespace

TEST(UnaryFunctors, MapValuesAsTabled) {
    auto op = create("Simple Pixel Transformer");
    // Fractions are cut off and results clamped to 0..255. Equalizer stretches the range between
    // its thresholds: with 55 and 106, input 80 gives (80 - 55) * 255 / 51 = 125; equal thresholds
    // leave values unchanged. The default power is 0, hence 1 everywhere; power -1 sends 0 to
    // infinity, clamped to 255, and 2 to 0.5, cut to 0. With a NaN power only 1 keeps a number,
    // since pow(1, NaN) is 1. Norm-Exponent follows (e^x - 1) / (e - 1): 5 gives 85.8, so 85.
    std::vector<UnaryCase> const cases = {
        {"Threshold Functor", {}, {{128, 0}, {129, 255}, {0, 0}}},
        {"Threshold Functor", {{"threshold", 10}}, {{10, 0}, {11, 255}}},
        {"Unary Add Functor", {{"add factor", 100}}, {{0, 100}, {155, 255}, {200, 255}}},
        {"Unary Add Functor", {{"add factor", -100}}, {{50, 0}, {150, 50}}},
        {"Equalizer", {}, {{0, 0}, {77, 77}, {255, 255}}},
        {"Equalizer", {{"threshold1", 55}, {"threshold2", 106}}, {{55, 0}, {80, 125}, {106, 255}, {200, 255}, {10, 0}}},
        {"Equalizer", {{"threshold1", 60}, {"threshold2", 60}}, {{10, 10}, {60, 60}, {200, 200}}},
        {"Equalizer", {{"threshold1", 0}, {"threshold2", 255}}, {{10, 10}, {200, 200}}},
        {"Equalizer", {{"threshold1", 50}, {"threshold2", 100}}, {{100, 254}, {50, 0}}},
        {"Unary Pow Functor", {}, {{0, 1}, {200, 1}}},
        {"Unary Pow Functor", {{"pow factor", 2.0}}, {{15, 225}, {16, 255}}},
        {"Unary Pow Functor", {{"pow factor", -1.0}}, {{0, 255}, {2, 0}}},
        {"Unary Pow Functor", {{"pow factor", std::nan("")}}, {{0, 0}, {1, 1}, {200, 0}}},
        {"SQRT-Functor", {}, {{255, 15}, {16, 4}, {0, 0}}},
        {"Quad-Functor", {}, {{16, 255}, {15, 225}}},
        {"Norm-Exponent Functor", {}, {{0, 0}, {1, 1}, {2, 3}, {3, 11}, {4, 31}, {5, 85}, {6, 234}, {7, 255}, {255, 255}}},
        {"Invertor", {}, {{0, 255}, {100, 155}, {255, 0}}},
    };
    for (UnaryCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh operator per case, so parameters do not carry over.
        auto fresh = create("Simple Pixel Transformer");
        auto* f = offered<Unary>(*fresh, "transform functor", c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->category(), CategoryUnaryFunctor);
        EXPECT_EQ(f->name().toUtf8(), "ImagingFunctor");
        for (auto const& [key, value] : c.parameters) setFunctorParameter(*f, key, value);
        for (auto [in, expected] : c.map) {
            unsigned char const v = static_cast<unsigned char>(in);
            EXPECT_EQ(f->apply(v), expected) << "input " << in;
            unsigned char out = 0;
            // A plane of one pixel must agree with the single-value call.
            f->applyPlane(&v, &out, 1);
            EXPECT_EQ(out, expected) << "plane input " << in;
        }
    }
    // The table names eight different functors, so a newly offered one fails here until the count
    // is raised.
    EXPECT_EQ(op->parameter(WString("transform functor"))->numSelectables(), 8);
}

TEST(UnaryFunctors, ParameterPortsFollowTheRules) {
    auto op = create("Simple Pixel Transformer");
    auto* threshold = offered<Unary>(*op, "transform functor", "Threshold Functor");
    auto* equalizer = offered<Unary>(*op, "transform functor", "Equalizer");
    auto* invert = offered<Unary>(*op, "transform functor", "Invertor");
    ASSERT_TRUE(threshold && equalizer && invert);
    EXPECT_EQ(threshold->numParameters(), 1);
    EXPECT_EQ(threshold->parameter(1), nullptr);
    EXPECT_EQ(threshold->parameter(0)->type(), TypeInt);
    EXPECT_TRUE(threshold->parameter(0)->desc() == "threshold");
    EXPECT_EQ(equalizer->numParameters(), 2);
    EXPECT_TRUE(equalizer->parameter(1)->name() == "threshold2");
    EXPECT_EQ(invert->numParameters(), 0);
    EXPECT_EQ(invert->parameter(0), nullptr);
    EXPECT_TRUE(threshold->selfcheck());

    // A value of the wrong class is ignored.
    IntValue wrong(5);
    // With 5 accepted as threshold, 6 would map to 255; 0 shows the default still holds.
    threshold->setParameter("threshold", &wrong);
    EXPECT_EQ(threshold->apply(6), 0);  // still at 128
    EXPECT_EQ(threshold->apply(129), 255);
    EXPECT_EQ(threshold->apply(128), 0);
    ByteValue right(5);
    threshold->setParameter("threshold", &right);
    EXPECT_EQ(threshold->apply(6), 255);
    // A functor without parameters ignores an unknown key: 255 - 5 = 250 as before.
    invert->setParameter("threshold", &right);
    EXPECT_EQ(invert->apply(5), 250);
}

TEST(BinaryFunctors, CombineValuesAsTabled) {
    auto op = create("Dyadic Simple Operator");
    struct Case {
        char const* name;
        std::vector<std::array<int, 3>> map;  // a, b, result
    };
    // The order of rows matters, as they are matched to selectables by index. Average must add in
    // more than eight bits: (255 + 254) / 2 is 254. Divider gives 255 for a nonzero value over
    // zero, but 0 for 0 over 0. Bit Not And yields a truth value, not a mask: 1 when the operands
    // share no bit, otherwise 0.
    std::vector<Case> const cases = {
        {"Difference", {{10, 30, 20}, {30, 10, 20}, {0, 255, 255}}},
        {"Add", {{100, 100, 200}, {200, 100, 255}}},
        {"Maximum", {{3, 9, 9}, {9, 3, 9}}},
        {"Minimum", {{3, 9, 3}, {9, 3, 3}}},
        {"Average", {{255, 254, 254}, {1, 2, 1}}},
        {"Multiplier", {{10, 20, 200}, {16, 16, 255}}},
        {"Divider", {{100, 3, 33}, {5, 0, 255}, {0, 0, 0}, {255, 1, 255}}},
        {"Bit Not And", {{0x0F, 0xF0, 1}, {3, 1, 0}}},
        {"Bit And", {{0x0F, 0x3C, 0x0C}}},
        {"Bit Xor", {{0x0F, 0x3C, 0x33}}},
        {"Bit Or", {{0x0F, 0x3C, 0x3F}}},
    };
    EXPECT_EQ(op->parameter(WString("dyadic functor"))->numSelectables(), static_cast<int>(cases.size()));
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        Case const& c = cases[static_cast<std::size_t>(i)];
        SCOPED_TRACE(c.name);
        auto* f = dynamic_cast<Binary*>(op->parameter(WString("dyadic functor"))->selectable(i));
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->displayName() == c.name);  // offered in this order
        EXPECT_EQ(f->category(), CategoryBinary);
        EXPECT_EQ(f->name().toUtf8(), "ImagingFunctor");
        for (auto [a, b, r] : c.map)
            EXPECT_EQ(f->apply(static_cast<unsigned char>(a), static_cast<unsigned char>(b)), r) << a << "," << b;
    }
}
