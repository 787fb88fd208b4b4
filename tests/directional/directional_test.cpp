// The directional filters ("DDSF-Operator", the two adaptive frequency equalizers, "ADBF-Operator")
// driven through the plug-in as a host drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "directional/reference.h"
#include "support/host.h"

using namespace qvtest;
using ddtest::Filter;

namespace {

using Bytes = Image<unsigned char>;

constexpr char const* kDdsf = "DDSF-Operator";
constexpr char const* kAfe = "Adaptive Frequence Equalizer";
constexpr char const* kAfe2 = "Adaptive Frequence Equalizer II";
constexpr char const* kAdbf = "ADBF-Operator";

struct Operator {
    char const* name;
    Filter filter;
    bool coherence;
};
Operator const kOperators[] = {
    {kDdsf, Filter::Smooth, false},
    {kAfe, Filter::Equalize, false},
    {kAfe2, Filter::Blend, true},
    {kAdbf, Filter::Binarize, false},
};

Bytes filled(int w, int h, unsigned char value, char const* name = "") {
    Bytes image(1, w, h, value);
    image.setName(WString(name));
    return image;
}

void put(Bytes& image, int x, int y, int value, int plane = 0) {
    image.channels[static_cast<std::size_t>(plane)]->data[y * image.width() + x] = static_cast<unsigned char>(value);
}

int get(Bytes const& image, int x, int y, int plane = 0) {
    return image.channels[static_cast<std::size_t>(plane)]->data[y * image.width() + x];
}

// The images of one run; the coherence image only where the operator has that port.
struct Images {
    Bytes input, orientation, coherence, output;
};

void bind(ImagingOperator& op, Images& im) {
    op.setInput("input image", &im.input);
    op.setInput("orientation image", &im.orientation);
    op.setInput("coherence image", &im.coherence);
    op.setOutput("output image", &im.output);
}

void unbind(ImagingOperator& op) {
    for (char const* key : {"input image", "orientation image", "coherence image"}) op.setInput(key, nullptr);
    op.setOutput("output image", nullptr);
}

Bytes run(ImagingOperator& op, Images& im) {
    bind(op, im);
    op.execute();
    unbind(op);
    return im.output;
}

ddtest::Plane planeOf(Bytes const& image, int c = 0) {
    ddtest::Plane p{image.width(), image.height(), {}};
    auto const px = pixels(image, c);
    p.px.assign(px.begin(), px.end());
    return p;
}

// ---------------------------------------------------------------------------------------------
// Catalogue, ports and defaults

TEST(Directional, PortsDefaultsAndOwnValueObjects) {
    for (Operator const& o : kOperators) {
        SCOPED_TRACE(o.name);
        auto op = create(o.name);
        ASSERT_TRUE(op);
        EXPECT_TRUE(op->displayName() == o.name);
        EXPECT_EQ(op->category(), CategoryAdaptive);

        struct Row {
            char const* key;
            char const* desc;
        };
        std::vector<Row> const params = {{"kernel size", "size of the filter kerne"}, {"iterations", "filter iterations"}};
        std::vector<Row> inputs = {{"orientation image", "orientation map of the input image"},
                                   {"input image", "input image"}};
        if (o.coherence) inputs.push_back({"coherence image", "coherence map of the input image"});
        ASSERT_EQ(op->numParameters(), 2);
        ASSERT_EQ(op->numInputs(), static_cast<int>(inputs.size()));
        ASSERT_EQ(op->numOutputs(), 1);
        for (int i = 0; i < 2; ++i) {
            OperatorProperty* p = op->parameter(i);
            EXPECT_TRUE(p->name() == params[static_cast<std::size_t>(i)].key) << i;
            EXPECT_TRUE(p->desc() == params[static_cast<std::size_t>(i)].desc) << i;
            EXPECT_EQ(p->type(), TypeInt);
            EXPECT_EQ(p->pclass(), ClassParameter);
            // Both share an allocator whose fresh values start at 5.
            ASSERT_NE(p->allocator(), nullptr);
            EXPECT_EQ(p->allocator(), op->parameter(0)->allocator());
            Object* fresh = p->allocator()->create();
            ASSERT_NE(dynamic_cast<IntValue*>(fresh), nullptr);
            EXPECT_EQ(dynamic_cast<IntValue*>(fresh)->value, 5);
            p->allocator()->destroy(fresh);
        }
        for (int i = 0; i < op->numInputs(); ++i) {
            OperatorProperty* p = op->input(i);
            EXPECT_TRUE(p->name() == inputs[static_cast<std::size_t>(i)].key) << i;
            EXPECT_TRUE(p->desc() == inputs[static_cast<std::size_t>(i)].desc) << i;
            EXPECT_EQ(p->type(), TypeImage);
            EXPECT_EQ(p->object(), nullptr);
        }
        EXPECT_TRUE(op->output(0)->name() == "output image");
        EXPECT_TRUE(op->output(0)->desc() == "output image");
        EXPECT_EQ(op->output(0)->type(), TypeImage);

        EXPECT_EQ(op->parameter(WString("kernel size"))->objectAs<IntValue>()->value, 9);
        EXPECT_EQ(op->parameter(WString("iterations"))->objectAs<IntValue>()->value, 1);
        // A caller's value object is used while bound; the defaults bring back the operator's own.
        Object* own = op->parameter(WString("kernel size"))->object();
        IntValue mine(3);
        op->setParameter("kernel size", &mine);
        setInt(*op, "iterations", 4);
        dynamic_cast<ImagingOperatorDefault*>(op.get())->setDefaultValues();
        EXPECT_EQ(op->parameter(WString("kernel size"))->object(), own);
        EXPECT_EQ(op->parameter(WString("kernel size"))->objectAs<IntValue>()->value, 9);
        EXPECT_EQ(op->parameter(WString("iterations"))->objectAs<IntValue>()->value, 1);
        EXPECT_EQ(mine.value, 3);
    }
}

// Without any orientation every filter returns its input, named after the input with its parameters.
TEST(Directional, UnorientedImageIsCopiedAndNamed) {
    std::mt19937 rng(5);
    for (Operator const& o : kOperators) {
        SCOPED_TRACE(o.name);
        auto op = create(o.name);
        Images im{filled(13, 7, 0, "thumb"), filled(13, 7, 0), filled(13, 7, 255), Bytes()};
        for (int i = 0; i < 13 * 7; ++i) im.input.channels[0]->data[i] = static_cast<unsigned char>(rng());
        Bytes const out = run(*op, im);
        EXPECT_EQ(pixels(out), pixels(im.input));
        EXPECT_EQ(out.name().toUtf8(), std::string(o.name) + "[9,1]@thumb");

        setInt(*op, "kernel size", 8);
        setInt(*op, "iterations", 3);
        EXPECT_EQ(run(*op, im).name().toUtf8(), std::string(o.name) + "[8,3]@thumb");
    }
}

// ---------------------------------------------------------------------------------------------
// Worked values on a 7 x 7 fixture: one oriented pixel at the centre, its four axis neighbours set
// apart so that a wrong direction shows.

struct Cross {
    int centre, above, below, left, right, rest;
};

Images crossFixture(Cross const& c, int orientation, int coherence) {
    Images im{filled(7, 7, static_cast<unsigned char>(c.rest)), filled(7, 7, 0),
              filled(7, 7, static_cast<unsigned char>(coherence)), Bytes()};
    put(im.input, 3, 3, c.centre);
    put(im.input, 3, 2, c.above);
    put(im.input, 3, 4, c.below);
    put(im.input, 2, 3, c.left);
    put(im.input, 4, 3, c.right);
    put(im.orientation, 3, 3, orientation);
    return im;
}

struct WorkedCase {
    char const* op;
    int kernelSize;
    int orientation;
    int coherence;
    Cross fixture;
    int expected;
};

TEST(Directional, WorkedValues) {
    WorkedCase const cases[] = {
        // Smoothing along the orientation: angle 0 is the row, angle 45 the falling diagonal.
        {kDdsf, 3, 1, 0, {100, 0, 0, 200, 200, 200}, 154},
        {kDdsf, 3, 46, 0, {100, 0, 0, 0, 0, 200}, 142},
        {kDdsf, 5, 1, 0, {100, 0, 0, 200, 200, 200}, 159},
        {kDdsf, 2, 1, 0, {100, 0, 0, 200, 200, 200}, 154},   // 2 acts as 3
        {kDdsf, 3, 158, 0, {100, 0, 0, 200, 200, 0}, 57},   // 157 degrees: the rising diagonal
        {kDdsf, 3, 159, 0, {100, 0, 0, 200, 200, 0}, 154},  // 158 degrees wraps to the row
        {kDdsf, 1, 1, 0, {100, 0, 0, 200, 200, 200}, 100},   // no ring
        {kDdsf, 0, 1, 0, {100, 0, 0, 200, 200, 200}, 100},
        // Across the orientation: angle 0 reads the column, angle 90 the row.
        {kAfe, 3, 1, 0, {100, 50, 50, 255, 255, 0}, 134},
        {kAfe, 3, 91, 0, {100, 255, 255, 50, 50, 0}, 134},
        {kAfe, 3, 1, 0, {200, 10, 10, 0, 0, 0}, 255},   // 327 clamps to 255
        {kAfe, 3, 1, 0, {10, 200, 200, 0, 0, 0}, 0},     // -116 clamps to 0
        {kAfe, 1, 1, 0, {100, 50, 50, 255, 255, 0}, 100},
        {kAfe, 3, 1, 0, {1, 0, 0, 0, 0, 0}, 2},
        // The blend by the fifth power of the coherence.
        {kAfe2, 3, 1, 0, {100, 50, 50, 255, 255, 0}, 100},
        {kAfe2, 3, 1, 128, {100, 50, 50, 255, 255, 0}, 101},
        {kAfe2, 3, 1, 200, {100, 50, 50, 255, 255, 0}, 110},
        {kAfe2, 3, 1, 254, {100, 50, 50, 255, 255, 0}, 133},
        {kAfe2, 3, 1, 255, {100, 50, 50, 255, 255, 0}, 134},
        {kAfe2, 3, 1, 255, {200, 10, 10, 0, 0, 0}, 255},
        {kAfe2, 3, 1, 255, {1, 0, 0, 0, 0, 0}, 1},  // a mean of 0 leaves the pixel
        // Binarization across the orientation, strictly brighter than the truncated mean.
        {kAdbf, 3, 1, 0, {100, 50, 50, 255, 255, 0}, 255},
        {kAdbf, 3, 1, 0, {50, 100, 100, 0, 0, 0}, 0},
        {kAdbf, 3, 1, 0, {100, 100, 101, 0, 0, 0}, 0},    // mean 100.33 truncates to the pixel
        {kAdbf, 3, 1, 0, {101, 100, 101, 0, 0, 0}, 255},  // mean 100.67 truncates below it
        {kAdbf, 3, 91, 0, {100, 0, 0, 100, 100, 0}, 0},   // flat across the ridge
        {kAdbf, 1, 1, 0, {100, 50, 50, 255, 255, 0}, 0},  // no ring: the mean is the pixel
    };
    for (WorkedCase const& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " kernel " + std::to_string(c.kernelSize) + " orientation " +
                     std::to_string(c.orientation) + " coherence " + std::to_string(c.coherence));
        auto op = create(c.op);
        setInt(*op, "kernel size", c.kernelSize);
        Images im = crossFixture(c.fixture, c.orientation, c.coherence);
        Bytes const out = run(*op, im);
        EXPECT_EQ(get(out, 3, 3), c.expected);
        // Every other pixel has no orientation and keeps its value.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                if (x == 3 && y == 3) continue;
                ASSERT_EQ(get(out, x, y), get(im.input, x, y)) << x << "," << y;
            }
    }
}

// The weighted sums run from the outermost ring inwards, which decides their rounding. Kernel 13 at
// 34 degrees: the outermost ring's partner (6,5) weighs exp(-30.5), about 6e-14; one such partner a
// level below an otherwise flat neighbourhood moves the quotient by less than its rounding, and the
// order of the additions decides on which side of the level it truncates.
TEST(Directional, SmoothingSumsRunFromTheOutermostRing) {
    struct Case {
        int centre, expected;
    };
    auto op = create(kDdsf);
    setInt(*op, "kernel size", 13);
    for (Case c : {Case{149, 148}, Case{173, 173}}) {
        Images im{filled(15, 13, static_cast<unsigned char>(c.centre)), filled(15, 13, 0), Bytes(), Bytes()};
        put(im.input, 7 + 6, 6 + 5, c.centre - 1);
        put(im.orientation, 7, 6, 35);
        EXPECT_EQ(get(run(*op, im), 7, 6), c.expected) << c.centre;
    }
}

// Flat images and linear ramps: a smoothing filter returns them as they are, and so do the
// equalizers, whose cross mean is then the pixel; the binarization gives 0 (never brighter).
TEST(Directional, FlatImagesAndRampsAreKept) {
    for (Operator const& o : kOperators) {
        SCOPED_TRACE(o.name);
        auto op = create(o.name);
        for (int kernel : {3, 5, 9, 15}) {
            setInt(*op, "kernel size", kernel);
            // One column per angle, every coherence level.
            Images im{filled(180, 4, 0), filled(180, 4, 0), filled(180, 4, 0), Bytes()};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 180; ++x) {
                    put(im.orientation, x, y, x + 1);
                    put(im.coherence, x, y, (x + 180 * y) % 256);
                }
            for (int value = 0; value < 256; ++value) {
                std::fill_n(im.input.channels[0]->data, 180 * 4, static_cast<unsigned char>(value));
                Bytes const out = run(*op, im);
                int const expected = o.filter == Filter::Binarize ? 0 : value;
                auto const px = pixels(out);
                auto wrong = std::find_if(px.begin(), px.end(), [&](unsigned char p) { return p != expected; });
                ASSERT_EQ(wrong, px.end()) << "value " << value << " kernel " << kernel << " at "
                                           << (wrong - px.begin()) << " gives " << int(*wrong);
            }
        }
    }
    // A ramp along the rows under DDSF at every angle: each pair of ring partners averages to the
    // centre wherever the mirrored margin does not reach.
    auto op = create(kDdsf);
    Images im{filled(200, 20, 0), filled(200, 20, 0), Bytes(), Bytes()};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) {
            put(im.input, x, y, 10 + x);
            put(im.orientation, x, y, 1 + (x * 7 + y * 13) % 180);
        }
    Bytes const out = run(*op, im);
    for (int y = 0; y < 20; ++y)
        for (int x = 4; x < 196; ++x) ASSERT_EQ(get(out, x, y), 10 + x) << x << "," << y;
}

// ---------------------------------------------------------------------------------------------
// Whole runs against the plain reference

TEST(Directional, MatchesThePlainReference) {
    std::mt19937 rng(2024);
    auto orientationValue = [&rng]() {
        int const r = static_cast<int>(rng() % 10);
        if (r == 0) return 0;                                    // no orientation
        if (r == 1) return 181 + static_cast<int>(rng() % 75);  // beyond the angles: none either
        return 1 + static_cast<int>(rng() % 180);
    };
    struct Size {
        int w, h;
    };
    for (Operator const& o : kOperators) {
        auto op = create(o.name);
        for (Size s : {Size{1, 1}, Size{3, 17}, Size{40, 36}, Size{23, 9}}) {
            // Two input planes, both filtered with plane 0 of a two-plane orientation map.
            Images im{Bytes(2, s.w, s.h, 0), Bytes(2, s.w, s.h, 0), Bytes(1, s.w, s.h, 0), Bytes()};
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    put(im.input, x, y, static_cast<int>(rng() % 256), 0);
                    put(im.input, x, y, static_cast<int>(rng() % 256), 1);
                    put(im.orientation, x, y, orientationValue(), 0);
                    put(im.orientation, x, y, orientationValue(), 1);
                    put(im.coherence, x, y, static_cast<int>(rng() % 256));
                }
            for (int kernel : {0, 1, 2, 3, 4, 5, 9, 12}) {
                for (int iterations : {1, 2, 3}) {
                    SCOPED_TRACE(std::string(o.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                                 " kernel " + std::to_string(kernel) + " iterations " + std::to_string(iterations));
                    setInt(*op, "kernel size", kernel);
                    setInt(*op, "iterations", iterations);
                    Bytes const out = run(*op, im);
                    ASSERT_EQ(out.numChannels(), 2);
                    for (int c = 0; c < 2; ++c) {
                        ddtest::Plane const expected =
                            ddtest::filterPlane(o.filter, planeOf(im.input, c), planeOf(im.orientation, 0),
                                                planeOf(im.coherence), kernel, iterations);
                        ASSERT_EQ(planeOf(out, c).px, expected.px) << "plane " << c;
                    }
                }
            }
        }
    }
}

TEST(Directional, NoPassesCopyTheInput) {
    for (Operator const& o : kOperators) {
        auto op = create(o.name);
        Images im{filled(9, 9, 0), filled(9, 9, 1), filled(9, 9, 255), Bytes()};
        for (int i = 0; i < 81; ++i) im.input.channels[0]->data[i] = static_cast<unsigned char>(i * 37);
        for (int iterations : {0, -1, INT_MIN}) {
            setInt(*op, "iterations", iterations);
            EXPECT_EQ(pixels(run(*op, im)), pixels(im.input)) << o.name << " " << iterations;
        }
    }
}

// Orientation values that name no angle (0 and everything above 180) leave their pixels alone, also
// at the corners where the largest rings reach far into the margin.
TEST(Directional, ValuesBeyondTheAnglesAreUnoriented) {
    std::mt19937 rng(11);
    for (Operator const& o : kOperators) {
        auto op = create(o.name);
        setInt(*op, "kernel size", 21);
        Images im{filled(6, 5, 0), filled(6, 5, 0), filled(6, 5, 255), Bytes()};
        for (int i = 0; i < 30; ++i) {
            im.input.channels[0]->data[i] = static_cast<unsigned char>(rng());
            im.orientation.channels[0]->data[i] = static_cast<unsigned char>(i % 2 ? 181 + i * 2 : 255 - i % 3 * 37);
        }
        im.orientation.channels[0]->data[0] = 0;
        im.orientation.channels[0]->data[29] = 181;
        EXPECT_EQ(pixels(run(*op, im)), pixels(im.input)) << o.name;
    }
}

// The output may be the input or one of the maps: the result is the same as into a fresh image.
TEST(Directional, OutputMayShareAnInputObject) {
    std::mt19937 rng(3);
    for (Operator const& o : kOperators) {
        SCOPED_TRACE(o.name);
        auto op = create(o.name);
        setInt(*op, "kernel size", 5);
        setInt(*op, "iterations", 2);
        Images im{Bytes(1, 17, 11, 0), Bytes(1, 17, 11, 0), Bytes(1, 17, 11, 0), Bytes()};
        for (int i = 0; i < 17 * 11; ++i) {
            im.input.channels[0]->data[i] = static_cast<unsigned char>(rng());
            im.orientation.channels[0]->data[i] = static_cast<unsigned char>(1 + rng() % 180);
            im.coherence.channels[0]->data[i] = static_cast<unsigned char>(rng());
        }
        Bytes const expected = run(*op, im);
        for (char const* shared : {"input image", "orientation image", "coherence image"}) {
            if (!o.coherence && std::string(shared) == "coherence image") continue;
            Images copy = im;
            bind(*op, copy);
            Bytes* target = std::string(shared) == "input image"         ? &copy.input
                            : std::string(shared) == "orientation image" ? &copy.orientation
                                                                         : &copy.coherence;
            op->setOutput("output image", target);
            op->execute();
            unbind(*op);
            EXPECT_EQ(pixels(*target), pixels(expected)) << shared;
        }
        // A three-plane input written into the one-plane orientation map that drives it.
        Images colour = im;
        colour.input = Bytes(3, 17, 11, 0);
        for (int c = 0; c < 3; ++c)
            std::copy_n(im.input.channels[0]->data, 17 * 11, colour.input.channels[static_cast<std::size_t>(c)]->data);
        bind(*op, colour);
        op->setOutput("output image", &colour.orientation);
        op->execute();
        unbind(*op);
        ASSERT_EQ(colour.orientation.numChannels(), 3);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pixels(colour.orientation, c), pixels(expected)) << c;
    }
}

// ---------------------------------------------------------------------------------------------
// Errors

TEST(Directional, MissingPortsAndUnusableValuesThrowBeforeAnyWork) {
    for (Operator const& o : kOperators) {
        SCOPED_TRACE(o.name);
        auto op = create(o.name);
        Images im{filled(8, 6, 10, "in"), filled(8, 6, 1), filled(8, 6, 200), filled(2, 2, 7, "out")};
        auto expectRefused = [&](int code, char const* what) {
            bind(*op, im);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), code) << what;
            unbind(*op);
            EXPECT_EQ(im.output.width(), 2) << what;  // the output was not touched
            EXPECT_EQ(im.output.name().toUtf8(), "out") << what;
        };
        struct Unbound {
            char const* key;
            int cls;
            int code;
        };
        std::vector<Unbound> ports = {{"kernel size", ClassParameter, ImagingOperator::ParameterError},
                                      {"iterations", ClassParameter, ImagingOperator::ParameterError},
                                      {"orientation image", ClassInput, ImagingOperator::InputError},
                                      {"input image", ClassInput, ImagingOperator::InputError},
                                      {"output image", ClassOutput, ImagingOperator::OutputError}};
        if (o.coherence) ports.push_back({"coherence image", ClassInput, ImagingOperator::InputError});
        for (Unbound const& u : ports) {
            bind(*op, im);
            Object* kept = u.cls == ClassParameter ? op->parameter(WString(u.key))->object() : nullptr;
            if (u.cls == ClassParameter) op->setParameter(u.key, nullptr);
            if (u.cls == ClassInput) op->setInput(u.key, nullptr);
            if (u.cls == ClassOutput) op->setOutput(u.key, nullptr);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), u.code) << u.key;
            if (kept) op->setParameter(u.key, kept);
            unbind(*op);
        }
        // A real value where an int is expected is no kernel size.
        RealValue real(3.0);
        op->setParameter("kernel size", &real);
        expectRefused(ImagingOperator::ParameterError, "real kernel size");
        dynamic_cast<ImagingOperatorDefault*>(op.get())->setDefaultValues();

        for (int kernel : {-1, -2, INT_MIN, 100000, INT_MAX}) {
            setInt(*op, "kernel size", kernel);
            expectRefused(ImagingOperator::ParameterError, ("kernel size " + std::to_string(kernel)).c_str());
        }
        setInt(*op, "kernel size", 9);

        // Maps of another size than the input.
        for (Bytes map : {filled(8, 7, 1), filled(7, 6, 1), filled(9, 6, 1), filled(1, 1, 1)}) {
            Bytes const keep = im.orientation;
            im.orientation = map;
            expectRefused(ImagingOperator::ParameterError, "orientation size");
            im.orientation = keep;
            if (o.coherence) {
                Bytes const keepCoherence = im.coherence;
                im.coherence = map;
                expectRefused(ImagingOperator::ParameterError, "coherence size");
                im.coherence = keepCoherence;
            }
        }
        // A map without any plane: the image model's channel-index error.
        Bytes const keep = im.orientation;
        im.orientation = Bytes();
        bind(*op, im);
        EXPECT_THROW(op->execute(), int);
        unbind(*op);
        im.orientation = keep;
        EXPECT_EQ(im.output.name().toUtf8(), "out");

        // An empty plane slot in a map is that error too, even beside an input without planes and a
        // kernel size that no table could hold.
        Images empty{Bytes(), filled(8, 6, 1), filled(8, 6, 200), filled(2, 2, 7, "out")};
        delete empty.orientation.channels[0];
        empty.orientation.channels[0] = nullptr;
        setInt(*op, "kernel size", INT_MAX);
        bind(*op, empty);
        EXPECT_EQ(runCode(*op), 100);
        unbind(*op);
        EXPECT_EQ(empty.output.name().toUtf8(), "out");
    }
}

}  // namespace
