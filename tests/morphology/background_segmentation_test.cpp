// "Background Segmentation" as a host drives it, against the same stages run one by one by the host.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "morphology/reference.h"
#include "support/host.h"

using namespace qvtest;
using morphtest::Bytes;

namespace {

using Byte = Image<unsigned char>;

// Ridges of period 7 inside a disc, a nearly flat ground around it.
Byte ridgePrint(int w, int h, char const* name = "print") {
    Bytes px(static_cast<std::size_t>(w * h));
    Bytes const noise = morphtest::randomBytes(w * h, 11);
    double const pi = 4.0 * std::atan(1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double const r = std::hypot(x - w / 2.0, y - h / 2.0);
            int v = 200 + noise[static_cast<std::size_t>(y * w + x)] % 5;
            // The cosine swings the grey value between 30 and 210, inside the byte range, so the
            // cast cannot wrap. Half of y is added to x, which slants the ridges: going down two
            // rows moves the pattern one pixel to the left.
            if (r < 0.35 * std::min(w, h)) v = static_cast<int>(120 + 90 * std::cos(2 * pi * (x + 0.5 * y) / 7.0));
            px[static_cast<std::size_t>(y * w + x)] = static_cast<unsigned char>(v);
        }
    return plane<unsigned char>(w, h, px, name);
}

// The named operator from the catalogue on `in` with the given integer parameters.
Byte stage(char const* name, Byte& in, std::vector<std::pair<char const*, int>> const& ints = {}) {
    auto op = create(name);
    for (auto const& [key, value] : ints) setInt(*op, key, value);
    return runOnce(*op, in);
}

Byte dyadic(char const* functor, Byte& a, Byte& b) {
    auto op = create("Dyadic Simple Operator");
    choose(*op, "dyadic functor", functor);
    Byte out;
    op->setInput("first input image", &a);
    op->setInput("second input image", &b);
    op->setOutput("output image", &out);
    op->execute();
    // The ports are cleared before the return, so that the operator, which ends with this call,
    // holds no pointer to the caller's images or to the result while it is destroyed.
    op->setInput("first input image", nullptr);
    op->setInput("second input image", nullptr);
    op->setOutput("output image", nullptr);
    return out;
}

// The segmentation's stages, each a catalogue operator run by the host.
Bytes stages(Byte& in, int mask, bool median) {
    // Without the median the first stage is left out and the toggle contrast gets the input
    // itself. Iterations is given as 1 explicitly, so the expected result does not hang on the
    // median's own default.
    Byte source = median ? stage("Median", in, {{"box width", 3}, {"box height", 3}, {"iterations", 1}}) : in;
    std::vector<std::pair<char const*, int>> const window = {{"box width", mask}, {"box height", mask}};
    Byte toggled = stage("Morphological Toggle Contrast", source, window);
    Byte low = stage("Average", toggled, {{"box width", 7}, {"box height", 7}});
    Byte high = dyadic("Difference", low, toggled);
    Byte smooth = stage("Average", high, {{"box width", 21}, {"box height", 21}});
    Byte opened = stage("Opening", smooth, window);
    Byte closed = stage("Closing", opened, window);
    // The image multiplied by itself is the saturating square that the ridge test checks: 15
    // becomes 225, while 16 would give 256 and ends at 255.
    return pixels(dyadic("Multiplier", closed, closed));
}

// Null when nothing is bound or when the bound object is not an ImagingOperatorDefault, so callers
// can test for both with one check. The key must name an existing parameter.
ImagingOperatorDefault* member(ImagingOperator& op, char const* key) {
    return dynamic_cast<ImagingOperatorDefault*>(op.parameter(WString(key))->object());
}

int intOf(ImagingOperator& op, char const* key) {
    auto* v = op.parameter(WString(key))->objectAs<IntValue>();
    return v ? v->value : INT_MIN;
}

// A host's operator whose result is one pixel, whatever it is given.
class OnePixel : public ImagingOperatorDefault {
public:
    OnePixel() : ImagingOperatorDefault(nullptr, nullptr, "ImagingOperatorDefault") {
        installInput(&images_, "input image", "input image", TypeImage, false);
        installOutput(&images_, "output image", "output image", TypeImage, false);
    }
    WString displayName() override { return "One Pixel"; }
    int category() override { return CategorySmoothing; }
    // The input is not looked at: one plane of 1 x 1 with value 0 comes out, so for the 24 x 20
    // print of the refusal test the size differs from what the next stage needs.
    void execute() override { outputAs<Byte>("output image")->create(1, 1, 1, 0); }

private:
    GenericAllocator<Byte> images_;
};

}  // namespace

TEST(BackgroundSegmentation, PortsDefaultsAndMembers) {
    auto op = create("Background Segmentation");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->category(), CategoryBinary);
    EXPECT_EQ(op->library(), library());
    EXPECT_EQ(op->name().toUtf8(), "ImagingOperatorDefault");
    struct Port {
        char const* key;
        int type;
        char const* desc;
    };
    Port const expected[] = {
        {"morphological mask", TypeInt, "the size of morphological mask for the object postprocessing"},
        {"use median", TypeInt, "using median"},
        {"low-pass operator", TypeOperatorList, "low-pass operator for the building of high-pass"},
        {"post-smoothing operator", TypeOperatorList, "lowpass operator for the smoothing of high-pass"},
    };
    ASSERT_EQ(op->numParameters(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(op->parameter(i)->name().toUtf8(), expected[i].key);
        EXPECT_EQ(op->parameter(i)->type(), expected[i].type);
        EXPECT_EQ(op->parameter(i)->desc().toUtf8(), expected[i].desc);
    }
    EXPECT_EQ(intOf(*op, "morphological mask"), 11);
    EXPECT_EQ(intOf(*op, "use median"), 1);
    for (auto [key, side] : {std::pair{"low-pass operator", 7}, std::pair{"post-smoothing operator", 21}}) {
        SCOPED_TRACE(key);
        OperatorProperty* p = op->parameter(WString(key));
        ASSERT_EQ(p->numSelectables(), 1);
        EXPECT_EQ(p->selectable(0), p->object());
        ImagingOperatorDefault* smoothing = member(*op, key);
        ASSERT_NE(smoothing, nullptr);
        EXPECT_EQ(smoothing->displayName().toUtf8(), "Average");
        EXPECT_EQ(smoothing->library(), library());
        EXPECT_EQ(intOf(*smoothing, "box width"), side);
        EXPECT_EQ(intOf(*smoothing, "box height"), side);
        EXPECT_EQ(intOf(*smoothing, "iterations"), 1);
    }
    // Two separate objects are required: with one shared Average, setting the window of one stage
    // would change the other.
    EXPECT_NE(member(*op, "low-pass operator"), member(*op, "post-smoothing operator"));
    ASSERT_EQ(op->numInputs(), 1);
    ASSERT_EQ(op->numOutputs(), 1);
    EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
    EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image");
    EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");
    EXPECT_EQ(op->output(0)->desc().toUtf8(), "segmentated image");
}

// Disturbs the parameters in different ways, by a new value, by another object and by unbinding,
// then asks for the defaults. The mask goes back to 11, the low-pass to its width of 7 and the
// post-smoothing to one iteration, while use median keeps the 0 set here.
TEST(BackgroundSegmentation, DefaultsComeBackButUseMedianStays) {
    auto op = create("Background Segmentation");
    setInt(*op, "use median", 0);
    setInt(*op, "morphological mask", 3);
    IntValue own(5);
    op->setParameter("morphological mask", &own);
    setInt(*member(*op, "low-pass operator"), "box width", 2);
    // Changed before the next line unbinds the member, as it could not be reached through the
    // parameter afterwards. The check further down thus shows that the default comes back with its
    // own values, not merely as a bound object.
    setInt(*member(*op, "post-smoothing operator"), "iterations", 4);
    op->setParameter("post-smoothing operator", nullptr);
    dynamic_cast<ImagingOperatorDefault&>(*op).setDefaultValues();
    EXPECT_EQ(intOf(*op, "use median"), 0);
    EXPECT_EQ(intOf(*op, "morphological mask"), 11);
    EXPECT_EQ(own.value, 5) << "the host's value is left alone, only unbound";
    ASSERT_NE(member(*op, "post-smoothing operator"), nullptr);
    EXPECT_EQ(intOf(*member(*op, "low-pass operator"), "box width"), 7);
    EXPECT_EQ(intOf(*member(*op, "post-smoothing operator"), "iterations"), 1);
}

// On a uniform image the average equals the toggled image, so their difference is 0 and the later
// stages keep it at 0. The values 0 and 255 cover both ends of the byte range. The result's name
// holds the mask, the use median value and the input's name.
TEST(BackgroundSegmentation, UniformImagesAreAllBackground) {
    for (int value : {0, 100, 255}) {
        auto op = create("Background Segmentation");
        Byte in = plane<unsigned char>(40, 30, Bytes(1200, static_cast<unsigned char>(value)), "thumb");
        Byte out = runOnce(*op, in);
        EXPECT_EQ(pixels(out), Bytes(1200, 0)) << value;
        EXPECT_EQ(out.name().toUtf8(), "Background Segmentation[11,1]@thumb");
    }
}

TEST(BackgroundSegmentation, AnImageWithoutPlanesGivesOneWithoutPlanes) {
    auto op = create("Background Segmentation");
    // The output starts with a 2 x 2 plane, so a count of 0 afterwards proves that the run removed
    // it and did not just leave the image alone.
    Byte empty, out = plane<unsigned char>(2, 2, Bytes(4, 1));
    op->setInput("input image", &empty);
    op->setOutput("output image", &out);
    // Here -1 means that nothing was thrown: an image without planes is a valid input.
    EXPECT_EQ(thrownCode([&] { op->execute(); }), -1);
    EXPECT_EQ(out.numChannels(), 0);
    op->setInput("input image", nullptr);
    op->setOutput("output image", nullptr);
}

TEST(BackgroundSegmentation, RunsTheStagesInOrder) {
    struct Case {
        int mask, useMedian;
    };
    // An even mask and a negative use median are paired in {4, -2}: a value other than 0 turns the
    // median on, and the name still shows -2. With mask 1 the window is the pixel itself, so the
    // toggle contrast, the opening and the closing change nothing.
    Case const cases[] = {{11, 1}, {11, 0}, {5, 1}, {4, -2}, {1, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + ", use median " + std::to_string(c.useMedian));
        auto op = create("Background Segmentation");
        setInt(*op, "morphological mask", c.mask);
        setInt(*op, "use median", c.useMedian);
        Byte in = ridgePrint(72, 60);
        Byte out = runOnce(*op, in);
        EXPECT_EQ(pixels(out), stages(in, c.mask, c.useMedian != 0));
        EXPECT_EQ(out.name().toUtf8(),
                  "Background Segmentation[" + std::to_string(c.mask) + "," + std::to_string(c.useMedian) + "]@print");
    }
}

TEST(BackgroundSegmentation, RidgesComeOutBrightAndTheGroundDark) {
    auto op = create("Background Segmentation");
    int const w = 120, h = 100;
    Byte in = ridgePrint(w, h);
    Bytes const out = pixels(runOnce(*op, in));
    // Only pixels well away from the disc's edge count: with h = 100 the disc ends at 35, the
    // inner mean takes r < 20 and the outer r > 50. Between them the 21-wide average and the
    // 11-wide windows mix ridges and ground.
    double inside = 0, outside = 0;
    int nIn = 0, nOut = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double const r = std::hypot(x - w / 2.0, y - h / 2.0);
            int const v = out[static_cast<std::size_t>(y * w + x)];
            // The saturating square: only squares below 255, or 255.
            int const root = static_cast<int>(std::lround(std::sqrt(v)));
            // Rounding the root to the nearest integer makes the test exact: 225 gives 15 and
            // passes, 224 also gives 15 and fails because 15 * 15 is not 224.
            ASSERT_TRUE(v == 255 || root * root == v) << v;
            if (r < 0.2 * h) inside += v, ++nIn;
            if (r > 0.5 * h) outside += v, ++nOut;
        }
    // No byte exceeds 255, so a mean of exactly 255 means that each inner pixel is saturated.
    EXPECT_EQ(inside / nIn, 255.0);
    EXPECT_LT(outside / nOut, 5.0);
}

TEST(BackgroundSegmentation, RefusesMissingOrUnusablePorts) {
    OnePixel shrinker;
    struct Case {
        char const* what;
        std::function<void(ImagingOperator&)> spoil;
        int code;
    };
    IntValue notAnOperator(7);
    std::vector<Case> const cases = {
        {"mask 0", [](ImagingOperator& op) { setInt(op, "morphological mask", 0); }, ImagingOperator::ParameterError},
        {"no mask", [](ImagingOperator& op) { op.setParameter("morphological mask", nullptr); },
         ImagingOperator::ParameterError},
        {"no use median", [](ImagingOperator& op) { op.setParameter("use median", nullptr); },
         ImagingOperator::ParameterError},
        {"no low-pass", [](ImagingOperator& op) { op.setParameter("low-pass operator", nullptr); },
         ImagingOperator::ParameterError},
        {"a number as post-smoothing",
         [&](ImagingOperator& op) { op.setParameter("post-smoothing operator", &notAnOperator); },
         ImagingOperator::ParameterError},
        {"no input", [](ImagingOperator& op) { op.setInput("input image", nullptr); }, ImagingOperator::InputError},
        {"no output", [](ImagingOperator& op) { op.setOutput("output image", nullptr); }, ImagingOperator::OutputError},
        {"a low-pass result of another size",
         [&](ImagingOperator& op) { op.setParameter("low-pass operator", &shrinker); },
         ImagingOperator::ParameterError},
        {"a post-smoothing result of another size",
         [&](ImagingOperator& op) { op.setParameter("post-smoothing operator", &shrinker); },
         ImagingOperator::ParameterError},
    };
    for (Case const& c : cases) {
        auto op = create("Background Segmentation");
        Byte in = ridgePrint(24, 20), out = plane<unsigned char>(1, 1, {42}, "out");
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        // The fault goes in after the ports are bound with valid images, so that it is the one
        // reason for the refusal and the code names the right kind of port.
        c.spoil(*op);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), c.code) << c.what;
        EXPECT_EQ(out.name().toUtf8(), "out") << c.what;
        // A chosen operator must not keep the run's images, even when its result is refused. In
        // the cases that do not use the shrinker these two checks hold from the start.
        EXPECT_EQ(shrinker.input(WString("input image"))->object(), nullptr) << c.what;
        EXPECT_EQ(shrinker.output(WString("output image"))->object(), nullptr) << c.what;
        op->setInput("input image", nullptr);
        op->setOutput("output image", nullptr);
    }
}

// Reached as choices, the smoothing members run from their own windows, which a run leaves bound;
// a failing choice's error passes on.
TEST(BackgroundSegmentation, SmoothingStagesKeepTheirOwnWindows) {
    auto op = create("Background Segmentation");
    ImagingOperatorDefault* low = member(*op, "low-pass operator");
    ImagingOperatorDefault* post = member(*op, "post-smoothing operator");
    Byte in = ridgePrint(30, 26);
    runOnce(*op, in);
    EXPECT_NE(low->parameter(WString("box width"))->object(), nullptr);
    EXPECT_NE(post->parameter(WString("box width"))->object(), nullptr);
    // Both members are run on the plain input after the segmentation's run: equal pixels show that
    // the mask of 11 has not replaced their windows.
    EXPECT_EQ(pixels(runOnce(*low, in)), pixels(stage("Average", in, {{"box width", 7}, {"box height", 7}})));
    EXPECT_EQ(pixels(runOnce(*post, in)), pixels(stage("Average", in, {{"box width", 21}, {"box height", 21}})));

    auto failing = create("Average");
    setInt(*failing, "box width", 0);
    op->setParameter("post-smoothing operator", failing.get());
    Byte out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
    op->setInput("input image", nullptr);
    op->setOutput("output image", nullptr);
}
