// "Frequence Equalizer (Byte)" and "(Integer)" as a host runs them: the clamped 2 s - l with
// stand-in smoothers of known output, and with the offered choices against the catalogue's own
// operators run by the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "bandpass/stand_in.h"
#include "support/host.h"

using namespace qvtest;
using bandtest::StandIn;
using bandtest::unbound;

namespace {

// The pixel type selects the operator: int gives the integer version and any other type the byte
// one, so T should be unsigned char or int. Both ports hold addresses, so the input image must
// outlive the runs and the struct should not be copied.
template <typename T>
struct Equalizer {
    OperatorPtr op;
    Image<T> out;

    explicit Equalizer(Image<T>& in)
        : op(create(std::is_same_v<T, int> ? "Frequence Equalizer (Integer)" : "Frequence Equalizer (Byte)")) {
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
    }
};

}  // namespace

TEST(FrequenceEqualizer, PortsAndChoices) {
    struct Case {
        char const* name;
        char const* average;
        char const* binomial;
    };
    for (Case c : {Case{"Frequence Equalizer (Byte)", "Average Int (byte)", "Binomial (Byte)"},
                   Case{"Frequence Equalizer (Integer)", "Average Int (integer)", "Binomial (Integer)"}}) {
        SCOPED_TRACE(c.name);
        auto op = create(c.name);
        EXPECT_EQ(op->category(), CategoryEqualizer);
        // ASSERT stops here on a wrong count, since the loops below index the parameters up to 2.
        ASSERT_EQ(op->numParameters(), 3);
        // The first array holds the keys that setParameter and setInt look up; the descriptions
        // differ from them in spelling and are checked apart.
        char const* const keys[] = {"pre-smoothing operator", "low-pass operator", "iterations"};
        char const* const descs[] = {"presmoothing operator", "low frequence operator", "iterations"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(op->parameter(i)->name().toUtf8(), keys[i]);
            EXPECT_EQ(op->parameter(i)->desc().toUtf8(), descs[i]);
        }
        std::vector<Object*> offered;
        for (int i = 0; i < 2; ++i) {
            OperatorProperty* p = op->parameter(i);
            EXPECT_EQ(p->type(), TypeOperatorList);
            EXPECT_EQ(p->object(), nullptr);
            ASSERT_EQ(p->numSelectables(), 2);
            EXPECT_EQ(dynamic_cast<Operator*>(p->selectable(0))->displayName().toUtf8(), c.average);
            EXPECT_EQ(dynamic_cast<Operator*>(p->selectable(1))->displayName().toUtf8(), c.binomial);
            offered.push_back(p->selectable(0));
            offered.push_back(p->selectable(1));
        }
        // Entries 0 and 1 come from the first list, 2 and 3 from the second, so this compares the
        // two averages.
        EXPECT_NE(offered[0], offered[2]);  // each list holds operators of its own
        // One pass is the default, which the tests that never set "iterations" rely on.
        EXPECT_EQ(op->parameter(2)->objectAs<IntValue>()->value, 1);
        EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image for this operator");
        EXPECT_EQ(op->output(0)->desc().toUtf8(), "output image that will be produced from this operator");
    }
}

TEST(FrequenceEqualizer, ClampsTwiceTheSmoothedMinusTheLowPass) {
    // The low-pass stand-in sees the pre-smoothed image, so it maps the pre-smoothing's constant.
    struct Case {
        int s, l, expected;
    };
    // Worked out as 2 s - l: 400 - 100 = 300 clamps to 255, 40 - 60 = -20 clamps to 0, 200 - 150 =
    // 50 passes through, and 510 - 0 clamps to 255.
    for (Case c : {Case{200, 100, 255}, Case{20, 60, 0}, Case{100, 150, 50}, Case{255, 0, 255}}) {
        SCOPED_TRACE(std::to_string(c.s) + "/" + std::to_string(c.l));
        Image<unsigned char> in = plane<unsigned char>(3, 2, {1, 2, 3, 4, 5, 6}, "bytes");
        Equalizer<unsigned char> eq(in);
        auto const s = static_cast<unsigned char>(c.s), l = static_cast<unsigned char>(c.l);
        StandIn<unsigned char> pre([s](unsigned char) { return s; }), low([l](unsigned char) { return l; });
        eq.op->setParameter("pre-smoothing operator", &pre);
        // A valid pre-smoothing choice alone is refused; both slots have to be filled.
        EXPECT_EQ(thrownCode([&] { eq.op->execute(); }), ImagingOperator::ParameterError);  // low-pass unpicked
        eq.op->setParameter("low-pass operator", &low);
        eq.op->execute();
        EXPECT_EQ(pixels(eq.out), std::vector<unsigned char>(6, static_cast<unsigned char>(c.expected)));
        EXPECT_EQ(eq.out.name().toUtf8(), "bytes");  // not renamed
        EXPECT_TRUE(unbound(pre));
        EXPECT_TRUE(unbound(low));
    }
    // int: no clamp short of the int range; beyond it the difference, formed in 64 bits, clamps.
    struct IntCase {
        int s, l, expected;
    };
    // Doubling INT_MAX already leaves 32 bits, yet 2 * INT_MAX - INT_MAX must come back as INT_MAX
    // exactly, so clamping before the subtraction would fail. The last case reaches -2500000000,
    // below INT_MIN.
    for (IntCase c : {IntCase{20, 60, -20}, IntCase{INT_MAX, INT_MIN, INT_MAX}, IntCase{INT_MIN, INT_MAX, INT_MIN},
                      IntCase{INT_MAX, INT_MAX, INT_MAX}, IntCase{-1000000000, 500000000, INT_MIN}}) {
        SCOPED_TRACE(std::to_string(c.s) + "/" + std::to_string(c.l));
        Image<int> in = plane<int>(2, 2, {1, 2, 3, 4}, "ints");
        Equalizer<int> eq(in);
        int const s = c.s, l = c.l;
        StandIn<int> pre([s](int) { return s; }), low([l](int) { return l; });
        eq.op->setParameter("pre-smoothing operator", &pre);
        eq.op->setParameter("low-pass operator", &low);
        eq.op->execute();
        EXPECT_EQ(pixels(eq.out), std::vector<int>(4, c.expected));
    }
}

TEST(FrequenceEqualizer, IterationsSmoothTheLastResult) {
    Image<int> in = plane<int>(3, 1, {1, 2, 3}, "ramp");
    Equalizer<int> eq(in);
    // Each pass gives 2 (x + 10) - (x + 10) = x + 10 of the previous result.
    StandIn<int> pre([](int v) { return v + 10; }), low([](int v) { return v; });
    eq.op->setParameter("pre-smoothing operator", &pre);
    eq.op->setParameter("low-pass operator", &low);
    for (int passes : {0, 1, 2, 5}) {
        // The operator and its output are reused, but every run starts again from `in`. If it
        // continued from the previous output, two passes after one would add 30 and not 20.
        setInt(*eq.op, "iterations", passes);
        eq.op->execute();
        // Zero passes still produce an output: a plain copy of the input.
        EXPECT_EQ(pixels(eq.out), (std::vector<int>{1 + 10 * passes, 2 + 10 * passes, 3 + 10 * passes})) << passes;
        EXPECT_EQ(eq.out.name().toUtf8(), "ramp");
    }
    // The pre-smoother runs once per pass, and 0 + 1 + 2 + 5 makes 8.
    EXPECT_EQ(pre.runs, 8);
    EXPECT_EQ(pixels(in), (std::vector<int>{1, 2, 3}));
}

TEST(FrequenceEqualizer, RefusesChoicesOfAnotherGeometry) {
    Image<unsigned char> in(2, 6, 5, 40);
    Equalizer<unsigned char> eq(in);
    StandIn<unsigned char> same([](unsigned char v) { return v; });
    // The same object fills both slots, so it has to be usable for the second step after finishing
    // the first.
    eq.op->setParameter("pre-smoothing operator", &same);
    eq.op->setParameter("low-pass operator", &same);
    eq.op->execute();
    // Two planes of 6 x 5 filled with 40: 2 * 40 - 40 leaves 40. Looking at plane 1 shows that the
    // work goes beyond the first plane.
    EXPECT_EQ(pixels(eq.out, 1), std::vector<unsigned char>(30, 40));

    for (auto [columns, planes] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        SCOPED_TRACE(std::to_string(columns) + " columns, " + std::to_string(planes) + " planes");
        StandIn<unsigned char> other([](unsigned char v) { return v; }, columns, planes);
        for (char const* key : {"pre-smoothing operator", "low-pass operator"}) {
            // The other slot keeps `same`, so the refusal can be traced to the slot under test,
            // and each slot is tried in turn.
            eq.op->setParameter(key, &other);
            // A 1 x 1 output with a known pixel shows that a refused run leaves the host's image
            // alone, in size as well as content.
            Image<unsigned char> kept = plane<unsigned char>(1, 1, {9}, "kept");
            eq.op->setOutput("output image", &kept);
            EXPECT_EQ(thrownCode([&] { eq.op->execute(); }), ImagingOperator::ParameterError) << key;
            EXPECT_EQ(pixels(kept), std::vector<unsigned char>{9});
            EXPECT_TRUE(unbound(other));
            // Restores a valid choice before the next slot is tried and before `other` goes out of
            // scope.
            eq.op->setParameter(key, &same);
        }
    }
    EXPECT_TRUE(unbound(same));
}

TEST(FrequenceEqualizer, OfferedChoicesAgainstTheCatalogueOperators) {
    // The fixed seed makes the noise the same on each run, so a failure can be repeated.
    std::mt19937 rng(4);
    Image<unsigned char> in(1, 29, 21, 0);
    for (int i = 0; i < 29 * 21; ++i) in.channels[0]->data[i] = static_cast<unsigned char>(rng());
    in.setName("noise");
    Equalizer<unsigned char> eq(in);
    Object* pre = choose(*eq.op, "pre-smoothing operator", "Average Int (byte)");
    choose(*eq.op, "low-pass operator", "Binomial (Byte)");
    // Width and height differ on purpose of the check: a 5 x 3 box would expose the two being
    // swapped.
    setInt(*dynamic_cast<ImagingOperator*>(pre), "box width", 5);
    setInt(*dynamic_cast<ImagingOperator*>(pre), "box height", 3);
    eq.op->execute();

    auto alone = [](char const* name, Image<unsigned char>& source, std::vector<std::pair<char const*, int>> values) {
        auto op = create(name);
        for (auto [key, value] : values) setInt(*op, key, value);
        Image<unsigned char> result;
        op->setInput("input image", &source);
        op->setOutput("output image", &result);
        op->execute();
        return result;
    };
    Image<unsigned char> s = alone("Average Int (byte)", in, {{"box width", 5}, {"box height", 3}});
    // The low-pass reads `s`, the pre-smoothed image, and not `in`; feeding it the original would
    // give a different reference.
    Image<unsigned char> l = alone("Binomial (Byte)", s, {});
    std::vector<unsigned char> expected;
    // The arithmetic is done in int, so s = 100 with l = 90 gives 110, while s = 10 with l = 30
    // gives -10 and is clamped to 0.
    for (int i = 0; i < 29 * 21; ++i)
        expected.push_back(static_cast<unsigned char>(
            std::clamp(2 * int(s.channels[0]->data[i]) - int(l.channels[0]->data[i]), 0, 255)));
    EXPECT_EQ(pixels(eq.out), expected);
    EXPECT_EQ(eq.out.name().toUtf8(), "noise");

    Image<unsigned char> flat(3, 9, 7, 77);  // a uniform image comes back unchanged
    eq.op->setInput("input image", &flat);
    // The same operator, box sizes included, now takes three planes of another size, so nothing
    // may linger from the one-plane run.
    eq.op->execute();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(pixels(eq.out, p), std::vector<unsigned char>(63, 77));

    // The settings are removed one after another and not put back, so each check also shows
    // precedence: a missing input is reported ahead of a missing output, and a missing parameter
    // ahead of both.
    eq.op->setOutput("output image", nullptr);
    EXPECT_EQ(thrownCode([&] { eq.op->execute(); }), ImagingOperator::OutputError);
    eq.op->setInput("input image", nullptr);
    EXPECT_EQ(thrownCode([&] { eq.op->execute(); }), ImagingOperator::InputError);
    eq.op->setParameter("iterations", nullptr);
    EXPECT_EQ(thrownCode([&] { eq.op->execute(); }), ImagingOperator::ParameterError);
}
