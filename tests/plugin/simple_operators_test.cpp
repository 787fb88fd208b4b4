/*
 * Drives the point operators the way a host does: create one by its display name, bind images and
 * a functor to named ports, execute, then compare pixels, the output's name and the code thrown.
 * Bindings and chosen functors stay in place after a run, so later steps in a test rebind just the
 * port they are about. Results are named from the functor or operator, an "@" and the name of the
 * first input. Two functors written in the test itself show what the functor interface needs at
 * the least.
 */
#include <gtest/gtest.h>

#include "plugin/imaging_functor.h"
#include "support/host.h"

using namespace qvtest;

namespace {

using Byte = Image<unsigned char>;

}  // namespace

TEST(SimplePixelTransformer, PortsAndChecks) {
    auto op = create("Simple Pixel Transformer");
    ASSERT_EQ(op->numParameters(), 1);
    EXPECT_EQ(op->parameter(0)->type(), TypeUnaryFunctorList);
    EXPECT_TRUE(op->parameter(0)->desc() == "transform operator");
    EXPECT_EQ(op->parameter(0)->object(), nullptr);
    EXPECT_TRUE(op->input(0)->name() == "input image");
    EXPECT_TRUE(op->output(0)->name() == "output image");

    // The planes are 3 wide and 1 high; both images are bound before the first run so that the
    // unset functor is the one thing left to fail.
    Byte in = plane<unsigned char>(3, 1, {0, 100, 255}), out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
    choose(*op, "transform functor", "Invertor");
    // The functor stays chosen from here on, and each following step spoils a single port.
    op->setInput("input image", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    // An image of another pixel type gives the same code as no image at all: the operator works on
    // byte planes and refuses this one before reading it.
    Image<int> wrongType(1, 3, 1, 0);
    op->setInput("input image", &wrongType);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    // The good input has to come back first, so that the null output is the sole fault of the last
    // run.
    op->setInput("input image", &in);
    op->setOutput("output image", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
}

TEST(SimplePixelTransformer, InvertsEveryPlaneAndNamesTheOutput) {
    auto op = create("Simple Pixel Transformer");
    choose(*op, "transform functor", "Invertor");
    Byte in(3, 2, 2, 0);
    // The planes hold 0 to 3, 100 to 103 and 200 to 203, so a plane that was skipped or read from
    // the wrong source would show. The largest value, 203, still fits a byte.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 4; ++i) in.channels[p]->data[i] = static_cast<unsigned char>(p * 100 + i);
    in.setName("thumb");
    Byte out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->execute();
    ASSERT_EQ(out.numChannels(), 3);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out.channels[p]->data[i], 255 - (p * 100 + i));
    EXPECT_EQ(out.name().toUtf8(), "Invertor@thumb");
    EXPECT_TRUE(in.name() == "thumb");

    // The output still has three planes from the first run; a one-plane input must shrink it to
    // one as well as replace its pixels.
    Byte single = plane<unsigned char>(3, 1, {0, 100, 255}, "scan");
    op->setInput("input image", &single);
    op->execute();
    EXPECT_EQ(pixels(out), (std::vector<unsigned char>{255, 155, 0}));
    EXPECT_EQ(out.numChannels(), 1);
}

TEST(SimplePixelTransformer, WorksInPlaceAndOnEmptyImages) {
    auto op = create("Simple Pixel Transformer");
    choose(*op, "transform functor", "Invertor");
    // One image sits on both ports. Each pixel must be inverted exactly once (1 gives 254), and
    // the old name must be read before the new one is written over it.
    Byte image = plane<unsigned char>(2, 2, {1, 2, 3, 4}, "self");
    op->setInput("input image", &image);
    op->setOutput("output image", &image);
    op->execute();
    EXPECT_EQ(pixels(image), (std::vector<unsigned char>{254, 253, 252, 251}));
    EXPECT_EQ(image.name().toUtf8(), "Invertor@self");

    // The output starts with a plane holding 9, so a count of 0 afterwards proves that the run
    // emptied it and did not simply return early. The name is still passed on.
    Byte empty, out = plane<unsigned char>(1, 1, {9});
    empty.setName("none");
    op->setInput("input image", &empty);
    op->setOutput("output image", &out);
    op->execute();
    EXPECT_EQ(out.numChannels(), 0);
    EXPECT_EQ(out.name().toUtf8(), "Invertor@none");
}

TEST(SimplePixelTransformer, AcceptsHostImagesAndForeignFunctors) {
    // The image was made here in the host, the functor's value by the host too: run-time type tests
    // across modules must accept both.
    auto op = create("Simple Pixel Transformer");
    // The functor has a parameter of its own, which is reached by casting the chosen object to
    // Operator.
    auto* threshold = dynamic_cast<Operator*>(choose(*op, "transform functor", "Threshold Functor"));
    ByteValue level(50);
    threshold->setParameter("threshold", &level);
    // The values 50 and 51 lie on both sides of the limit: a pixel equal to the threshold gives 0,
    // and the first one above it gives 255.
    Byte in = plane<unsigned char>(4, 1, {0, 50, 51, 255}), out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->execute();
    EXPECT_EQ(pixels(out), (std::vector<unsigned char>{0, 0, 255, 255}));
    // An input without a name leaves nothing after the "@", but the "@" itself stays.
    EXPECT_EQ(out.name().toUtf8(), "Threshold Functor@");
}

namespace {

// Functors a host writes itself, with no more than the functor interface asks for.
class HostHalving : public UnaryTransformFunctor<unsigned char> {
public:
    WString displayName() override { return "Halving"; }
    unsigned char apply(unsigned char const& v) const override { return static_cast<unsigned char>(v / 2); }
};

// Subtracts and stops at 0. The order of the operands matters, so swapped inputs would be noticed:
// 10 and 4 give 6, but 4 and 10 give 0.
class HostFirstMinusSecond : public BinaryTransformFunctor<unsigned char> {
public:
    WString displayName() override { return "Minus"; }
    unsigned char apply(unsigned char const& a, unsigned char const& b) const override {
        // Both operands are promoted to int, and the difference is taken just when a is the
        // larger, so the result lies between 0 and 255 and the cast loses nothing.
        return static_cast<unsigned char>(a > b ? a - b : 0);
    }
};

}  // namespace

TEST(SimpleOperators, AcceptFunctorsThatSupplyOnlyApply) {
    Byte a = plane<unsigned char>(3, 1, {10, 101, 255}, "a"), b = plane<unsigned char>(3, 1, {4, 200, 5}), out;
    // Declared before the operator that receives its address, so the operator is destroyed first.
    HostHalving halving;
    auto pixel = create("Simple Pixel Transformer");
    // The functor goes straight to the port as an object, without being picked from the list of
    // offered ones.
    pixel->setParameter("transform functor", &halving);
    pixel->setInput("input image", &a);
    pixel->setOutput("output image", &out);
    pixel->execute();
    EXPECT_EQ(pixels(out), (std::vector<unsigned char>{5, 50, 127}));
    EXPECT_EQ(out.name().toUtf8(), "Halving@a");

    HostFirstMinusSecond minus;
    auto dyadic = create("Dyadic Simple Operator");
    dyadic->setParameter("dyadic functor", &minus);
    dyadic->setInput("first input image", &a);
    dyadic->setInput("second input image", &b);
    dyadic->setOutput("output image", &out);
    dyadic->execute();
    // 10 - 4 is 6, 101 - 200 stops at 0, and 255 - 5 is 250.
    EXPECT_EQ(pixels(out), (std::vector<unsigned char>{6, 0, 250}));
    EXPECT_EQ(out.name().toUtf8(), "Minus@a");
}

TEST(DyadicSimpleOperator, CombinesTwoImagesAndChecksSizes) {
    auto op = create("Dyadic Simple Operator");
    ASSERT_EQ(op->numInputs(), 2);
    Byte a = plane<unsigned char>(2, 2, {10, 20, 30, 40}, "left");
    Byte b = plane<unsigned char>(2, 2, {5, 25, 30, 0});
    // The output begins with another size, pixel and name, so the run has to change all three.
    Byte out = plane<unsigned char>(1, 1, {7}, "before");
    op->setInput("first input image", &a);
    op->setInput("second input image", &b);
    op->setOutput("output image", &out);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);  // no functor
    choose(*op, "dyadic functor", "Difference");
    op->execute();
    // The difference is absolute: 20 against 25 gives 5, neither 0 nor a wrapped 251.
    EXPECT_EQ(pixels(out), (std::vector<unsigned char>{5, 5, 0, 40}));
    EXPECT_EQ(out.name().toUtf8(), "Difference@left");

    // Same height but one column less than the first input. Unequal sizes count as a
    // ParameterError, although both images are valid on their own.
    Byte narrow = plane<unsigned char>(1, 2, {1, 2});
    // A fresh output with a pixel and a name to recognise: both must survive, which shows that the
    // sizes are compared before the output is touched.
    Byte kept = plane<unsigned char>(1, 1, {7}, "kept");
    op->setInput("second input image", &narrow);
    op->setOutput("output image", &kept);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
    EXPECT_EQ(pixels(kept), (std::vector<unsigned char>{7}));
    EXPECT_EQ(kept.name().toUtf8(), "kept");
    op->setInput("second input image", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
}

TEST(DyadicSimpleOperator, PlaneCountsAndAliasing) {
    auto op = create("Dyadic Simple Operator");
    choose(*op, "dyadic functor", "Divider");
    // Three planes of 100 against a single plane; the first input decides how many planes are
    // combined.
    Byte colour(3, 2, 1, 100), grey = plane<unsigned char>(2, 1, {0, 3}), out;
    op->setOutput("output image", &out);

    op->setInput("first input image", &colour);
    op->setInput("second input image", &grey);
    // With the three-plane image first, the second input has no plane to match the later ones. The
    // image model reports that by throwing the int 0, which is caught here by its type.
    bool threwPlaneIndex = false;
    try {
        op->execute();
    } catch (int e) {
        threwPlaneIndex = e == 0;
    }
    EXPECT_TRUE(threwPlaneIndex);

    // Swapped, the run succeeds: one plane is combined, and the two extra planes of the second
    // input are ignored.
    op->setInput("first input image", &grey);
    op->setInput("second input image", &colour);
    op->execute();
    ASSERT_EQ(out.numChannels(), 1);
    EXPECT_EQ(pixels(out), (std::vector<unsigned char>{0, 0}));  // 0/100 and 3/100

    // The second input doubles as the output and loses planes: it must be read before it changes.
    op->setInput("first input image", &colour);
    op->setInput("second input image", &grey);
    Byte first = plane<unsigned char>(2, 1, {200, 9});
    Byte second(3, 2, 1, 2);
    op->setInput("first input image", &first);
    op->setInput("second input image", &second);
    op->setOutput("output image", &second);
    op->execute();
    ASSERT_EQ(second.numChannels(), 1);
    // 200 / 2 is 100 and 9 / 2 is 4 in whole numbers; the divisor 2 comes from the very image that
    // receives the result.
    EXPECT_EQ(pixels(second), (std::vector<unsigned char>{100, 4}));
}

TEST(AutoContrast, StretchesEachPlaneByItsOwnRange) {
    auto op = create("Auto Contrast");
    EXPECT_EQ(op->category(), CategoryPoint);
    EXPECT_EQ(op->numParameters(), 0);
    Byte in = plane<unsigned char>(4, 1, {55, 80, 106, 90}, "scan"), out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->execute();
    // The plane spans 55 to 106, a range of 51, so the factor is 255 / 51 = 5: 80 becomes 25 * 5 =
    // 125 and 90 becomes 35 * 5 = 175.
    EXPECT_EQ(pixels(out), (std::vector<unsigned char>{0, 125, 255, 175}));
    EXPECT_EQ(out.name().toUtf8(), "Auto Contrast@scan");

    // Two planes that must come out unchanged: a flat one has a range of 0, which gives no factor
    // to divide out, and a full one already spans 0 to 255, which makes the factor 1.
    Byte flat(1, 3, 3, 42), full = plane<unsigned char>(3, 1, {0, 128, 255});
    for (Byte* image : {&flat, &full}) {
        std::vector<unsigned char> const before = pixels(*image);
        op->setInput("input image", image);
        op->execute();
        EXPECT_EQ(pixels(out), before);
    }

    // The planes span 10 to 20, 0 to 5 and 7 to 7. With one range of 0 to 20 for all of them, the
    // 5 in the second plane would stay far below 255 and the 7s would move.
    Byte colour(3, 2, 1, 0);
    colour.channels[0]->data[0] = 10, colour.channels[0]->data[1] = 20;
    colour.channels[1]->data[0] = 0, colour.channels[1]->data[1] = 5;
    colour.channels[2]->data[0] = 7, colour.channels[2]->data[1] = 7;
    op->setInput("input image", &colour);
    op->setOutput("output image", &colour);  // in place
    op->execute();
    EXPECT_EQ(pixels(colour, 0), (std::vector<unsigned char>{0, 255}));
    EXPECT_EQ(pixels(colour, 1), (std::vector<unsigned char>{0, 255}));
    EXPECT_EQ(pixels(colour, 2), (std::vector<unsigned char>{7, 7}));
}

TEST(AutoContrast, RefusesOtherPlaneCounts) {
    auto op = create("Auto Contrast");
    Byte out;
    op->setOutput("output image", &out);
    // The accepted counts are 1 and 3, so these are the neighbours on either side of them. The
    // image is otherwise valid, and the count is printed when a case fails.
    for (int planes : {0, 2, 4}) {
        Byte in(planes, 2, 2, 1);
        op->setInput("input image", &in);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError) << planes;
    }
    Byte in(1, 2, 2, 1);
    op->setInput("input image", &in);
    op->setOutput("output image", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);

    // A plane slot a host left empty is the image model's plane error, not a crash.
    op->setOutput("output image", &out);
    for (int planes : {1, 3}) {
        Byte holed(planes, 2, 2, 1);
        // The plane is deleted before its slot is cleared, since the slot holds the pointer to it;
        // the null then leaves no dangling pointer behind in the image.
        delete holed.channels.back();
        holed.channels.back() = nullptr;
        op->setInput("input image", &holed);
        // Starts at a value other than the expected 0, so a run that throws nothing cannot pass.
        int code = -1;
        try {
            op->execute();
        } catch (int e) {
            code = e;
        }
        EXPECT_EQ(code, 0) << planes;
    }
}

TEST(SimpleOperators, PlanesOfAnotherSizeOrWithoutStorageReadAsZeros) {
    // A host can leave planes of an image unsized or size them apart; such a plane holds, for these
    // operators, what an image copy would hold: zeros.
    auto uneven = [] {
        Byte image(2, 2, 2, 9);
        // The second plane is filled with 7, a value that must not reach any result: inverted it
        // would give 248, and added to 1 it would give 8.
        image.channels[1]->resize(4, 4, 7);
        return image;
    };
    auto unsized = [] {
        Byte image(2, 2, 2, 9);
        image.channels[1]->freeData();
        return image;
    };
    struct Case {
        char const* name;
        Byte (*make)();
    };
    // The unary plus turns each lambda into the plain function pointer that Case stores, which
    // works because neither lambda captures anything.
    for (Case const& c : {Case{"uneven", +uneven}, Case{"unsized", +unsized}}) {
        SCOPED_TRACE(c.name);
        auto pixel = create("Simple Pixel Transformer");
        choose(*pixel, "transform functor", "Invertor");
        Byte in = c.make(), out;
        pixel->setInput("input image", &in);
        pixel->setOutput("output image", &out);
        pixel->execute();
        ASSERT_EQ(out.numChannels(), 2);
        // The sound plane gives 255 - 9 = 246; the other one is read as zeros and gives 255, in
        // the size of the first plane.
        EXPECT_EQ(pixels(out, 0), (std::vector<unsigned char>(4, 246)));
        EXPECT_EQ(pixels(out, 1), (std::vector<unsigned char>(4, 255)));

        auto dyadic = create("Dyadic Simple Operator");
        choose(*dyadic, "dyadic functor", "Add");
        Byte other(2, 2, 2, 1), sum;
        // Both orders are run, because the odd plane has to read as zeros on either side: 9 + 1 =
        // 10 in the first plane and 0 + 1 = 1 in the second.
        for (auto [first, second] : {std::pair{&in, &other}, std::pair{&other, &in}}) {
            dyadic->setInput("first input image", first);
            dyadic->setInput("second input image", second);
            dyadic->setOutput("output image", &sum);
            dyadic->execute();
            ASSERT_EQ(sum.numChannels(), 2);
            EXPECT_EQ(pixels(sum, 0), (std::vector<unsigned char>(4, 10)));
            EXPECT_EQ(pixels(sum, 1), (std::vector<unsigned char>(4, 1)));
        }
    }
}
