// The linear filters as a host drives them: created by display name from the loaded module, images and
// values bound by key, results compared with plain references written from the filter definitions.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "linear/reference.h"
#include "support/host.h"

using namespace qvtest;

namespace {

using Byte = Image<unsigned char>;

template <typename T>
Image<T> imageOf(lintest::Plane<T> const& p, char const* name = "") {
    return plane<T>(p.width, p.height, p.px, name);
}

// Brings one plane of an image into the reference code's form, so that results can be compared
// pixel by pixel.
template <typename T>
lintest::Plane<T> planeOf(Image<T> const& image, int c = 0) {
    return {image.width(), image.height(), pixels(image, c)};
}

// A name not listed here falls through to the isotropic Laplacian, so a new member of the Gaussian
// family needs its own line or it is compared with the wrong kernel.
lintest::Profile profileOf(std::string const& name) {
    if (name == "Gaussian") return lintest::Profile::Gaussian;
    if (name == "Derivative of Gaussian") return lintest::Profile::Derivative;
    if (name == "Laplacian of Gaussian") return lintest::Profile::Laplacian;
    return lintest::Profile::IsotropicLaplacian;
}

// What a parameter is expected to look like to a host. Integer defaults are held as double too,
// which represents them exactly.
struct Port {
    char const* key;
    int type;
    double value;  // the default of a numeric parameter
    char const* desc;
};

// The order counts: the test compares entry i with parameter i of the operator, and the values in
// an output name follow the same order.
std::vector<Port> const kGaussPorts = {{"sigma1", TypeReal, 2.0, "sigma1"},
                                       {"sigma2", TypeReal, 2.0, "sigma2"},
                                       {"angle", TypeInt, 45, "angle of the filter"},
                                       {"iterations", TypeInt, 1, "number of iterations"}};
std::vector<Port> const kBoxPorts = {{"box width", TypeInt, 11, "the width of the convolution window"},
                                     {"box height", TypeInt, 11, "the height of the convolution window"},
                                     {"iterations", TypeInt, 1, "number of iterations"}};
std::vector<Port> const kBinomialPorts = {{"iterations", TypeInt, 1, "number of iterations"}};

// Reads an integer or a real parameter as double. Anything else records a failure and returns 0,
// so the test carries on and reports the remaining ports.
double valueOf(OperatorProperty* p) {
    if (auto* i = p->objectAs<IntValue>()) return i->value;
    if (auto* r = p->objectAs<RealValue>()) return r->value;
    ADD_FAILURE() << p->name().toUtf8() << " holds no number";
    return 0;
}

}  // namespace

// Categories and catalogue places are the shared table's, checked with the whole catalogue.
TEST(LinearFilters, NamesPortsAndDefaults) {
    struct Case {
        char const* name;
        // Refers to one of the tables above, which outlive the cases, so several filters can share
        // a table.
        std::vector<Port> const& ports;
        char const* outputName;  // on an image named "thumb", with the defaults
        bool byteInput;
    };
    std::vector<Case> const cases = {
        {"Derivative of Gaussian", kGaussPorts, "Derivative of Gaussian[2.00,2.00,45,1]@thumb", true},
        {"Laplacian of Gaussian", kGaussPorts, "Laplacian of Gaussian[2.00,2.00,45,1]@thumb", true},
        {"Laplacian of Gaussian IC", kGaussPorts, "Laplacian of Gaussian IC[2.00,2.00,45,1]@thumb", true},
        {"Gaussian", kGaussPorts, "Gaussian[2.00,2.00,45,1]@thumb", true},
        {"Binomial (Byte)", kBinomialPorts, "Binomial (Byte)[1]@thumb", true},
        {"Binomial (Integer)", kBinomialPorts, "Binomial (Integer)[1]@thumb", false},
        {"Average", kBoxPorts, "Average[11,11,1]@thumb", true},
        {"Average Int (byte)", kBoxPorts, "Average Int (byte)[11,11,1]@thumb", true},
        {"Average Int (integer)", kBoxPorts, "Average Int (integer)[11,11,1]@thumb", false},
        {"Median", kBoxPorts, "Median[11,11,1]@thumb", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = create(c.name);
        ASSERT_NE(op, nullptr);
        // A fatal check, because the loop below indexes the expected ports by the operator's own
        // parameter count.
        ASSERT_EQ(op->numParameters(), static_cast<int>(c.ports.size()));
        for (int i = 0; i < op->numParameters(); ++i) {
            OperatorProperty* p = op->parameter(i);
            Port const& expected = c.ports[static_cast<std::size_t>(i)];
            EXPECT_EQ(p->name().toUtf8(), expected.key);
            EXPECT_EQ(p->desc().toUtf8(), expected.desc);
            EXPECT_EQ(p->type(), expected.type);
            EXPECT_EQ(valueOf(p), expected.value);
        }
        ASSERT_EQ(op->numInputs(), 1);
        ASSERT_EQ(op->numOutputs(), 1);
        EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
        EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image");
        EXPECT_EQ(op->input(0)->type(), TypeImage);
        // A new operator has its input port but no image bound to it.
        EXPECT_EQ(op->input(0)->object(), nullptr);
        EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");
        EXPECT_EQ(op->output(0)->desc().toUtf8(), "output image");

        // The input must have the pixel type the filter works on. The resulting name is the
        // filter's name, its parameters in brackets with reals to two decimals, then @ and the
        // input's name.
        if (c.byteInput) {
            Byte in = plane<unsigned char>(3, 2, {1, 2, 3, 4, 5, 6}, "thumb");
            EXPECT_EQ(runOnce(*op, in).name().toUtf8(), c.outputName);
        } else {
            Image<int> in = plane<int>(3, 2, {1, 2, 3, 4, 5, 6}, "thumb");
            EXPECT_EQ(runOnce(*op, in).name().toUtf8(), c.outputName);
        }
    }
}

// Runs the whole family against a plain convolution with equal parameters. The comparison is
// exact, so kernel rounding, division, byte wrapping and border handling must all agree to the
// last bit.
TEST(GaussianFamily, MatchesTheReferenceConvolution) {
    struct Case {
        char const* name;
        double sigma1, sigma2;
        int angle, iterations;
        int width, height;
    };
    std::vector<Case> const cases = {
        {"Gaussian", 2, 2, 45, 1, 23, 17},
        {"Gaussian", 1, 3, 30, 2, 19, 21},  // two passes read the border mirrored from the input
        {"Gaussian", 0.5, 3, 0, 1, 70, 5},  // a 19 x 3 kernel
        {"Derivative of Gaussian", 2, 2, 45, 1, 20, 20},
        {"Derivative of Gaussian", 1, 2, 100, 3, 9, 12},
        {"Laplacian of Gaussian", 2, 2, 45, 1, 18, 15},  // unbalanced weights: bytes wrap
        {"Laplacian of Gaussian", 1.5, 1, 10, 2, 31, 8},
        {"Laplacian of Gaussian IC", 2, 2, 45, 1, 25, 25},
        {"Laplacian of Gaussian IC", 1, 2, 0, 0, 7, 5},  // no pass: a copy
        {"Gaussian", 2, 2, 45, 1, 3, 1},                 // far narrower than the window
        {"Laplacian of Gaussian", 1, 1, 0, 2, 1, 1},
    };
    // Raised before each case, so every case gets its own random plane and a failure can be
    // repeated.
    unsigned seed = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        auto op = create(c.name);
        setReal(*op, "sigma1", c.sigma1);
        setReal(*op, "sigma2", c.sigma2);
        setInt(*op, "angle", c.angle);
        setInt(*op, "iterations", c.iterations);
        auto const in = lintest::randomPlane<unsigned char>(c.width, c.height, ++seed, 0, 255);
        Byte image = imageOf(in);
        Byte const out = runOnce(*op, image);
        auto const expected = lintest::gaussFilter(
            in, lintest::gaussKernel(profileOf(c.name), c.sigma1, c.sigma2, c.angle), c.iterations);
        EXPECT_EQ(planeOf(out).px, expected.px);
        EXPECT_EQ(out.width(), c.width);
        EXPECT_EQ(out.height(), c.height);
    }
}

TEST(GaussianFamily, DerivativeOfAUniformImageIsTheOffset) {
    auto op = create("Derivative of Gaussian");
    Byte in(1, 9, 6, 200);
    Byte const out = runOnce(*op, in);
    // The derivative's weights sum to 0, so any uniform image gives 0 plus the offset 127,
    // whatever its grey value. 9 * 6 gives the 54 pixels.
    EXPECT_EQ(pixels(out), std::vector<unsigned char>(54, 127));
}

TEST(GaussianFamily, FiltersEveryPlaneWithTheSameKernel) {
    auto op = create("Laplacian of Gaussian");
    Byte in(3, 12, 10, 0);
    std::vector<lintest::Plane<unsigned char>> planes;
    for (int c = 0; c < 3; ++c) {
        // A different seed for each plane, so that mixed-up planes or one filtered twice would
        // show.
        planes.push_back(lintest::randomPlane<unsigned char>(12, 10, 50 + c, 0, 255));
        std::copy(planes.back().px.begin(), planes.back().px.end(), in.channels[c]->data);
    }
    Byte const out = runOnce(*op, in);
    ASSERT_EQ(out.numChannels(), 3);
    // The parameters are left alone above, so the reference uses the defaults 2, 2 and 45.
    lintest::Kernel const k = lintest::gaussKernel(lintest::Profile::Laplacian, 2, 2, 45);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(pixels(out, c), lintest::gaussFilter(planes[c], k, 1).px) << c;
}

TEST(BoxFilters, MatchTheReferences) {
    struct Case {
        char const* name;
        int boxWidth, boxHeight, iterations;
        int width, height;
    };
    std::vector<Case> const cases = {
        {"Average", 3, 3, 1, 13, 9},
        {"Average", 10, 5, 2, 17, 12},  // 10 becomes 11
        {"Average", 1, 7, 1, 6, 20},
        {"Average", 21, 3, 1, 4, 2},  // window wider than the image
        {"Average Int (byte)", 5, 5, 3, 14, 10},
        {"Average Int (byte)", 11, 11, 1, 1, 1},
        {"Median", 3, 3, 1, 15, 11},
        {"Median", 4, 3, 2, 20, 9},  // a 5 x 3 window
        {"Median", 11, 11, 1, 3, 3},
        {"Median", 7, 1, 1, 30, 4},
        {"Average", 301, 3, 1, 5, 4},  // beyond the vector path's 16-bit sums
        {"Median", 301, 101, 1, 2, 2},
    };
    unsigned seed = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        auto op = create(c.name);
        setInt(*op, "box width", c.boxWidth);
        setInt(*op, "box height", c.boxHeight);
        setInt(*op, "iterations", c.iterations);
        auto const in = lintest::randomPlane<unsigned char>(c.width, c.height, ++seed, 0, 255);
        Byte image = imageOf(in);
        // The median reference takes half-widths and the mean takes full widths, but both make
        // even sizes odd in the same way: 4 / 2 = 2 on each side is a window of 5, and 10 | 1 is
        // 11. Odd sizes stay as they are.
        auto const expected = std::string(c.name) == "Median"
                                  ? lintest::median(in, c.boxWidth / 2, c.boxHeight / 2, c.iterations)
                                  : lintest::boxMean(in, c.boxWidth | 1, c.boxHeight | 1, c.iterations);
        EXPECT_EQ(planeOf(runOnce(*op, image)).px, expected.px);
    }
}

TEST(BoxFilters, IntegerAverageTruncatesTowardZero) {
    auto op = create("Average Int (integer)");
    setInt(*op, "box width", 3);
    setInt(*op, "box height", 5);
    setInt(*op, "iterations", 2);
    // The range spans both signs, since rounding down and rounding toward zero differ only for
    // negative sums. With two passes, an error in the first also reaches the second.
    auto const in = lintest::randomPlane<int>(11, 9, 3, -1000000, 1000000);
    Image<int> image = imageOf(in);
    EXPECT_EQ(planeOf(runOnce(*op, image)).px, lintest::boxMean(in, 3, 5, 2).px);
}

TEST(BoxFilters, EvenWindowIsWrittenBackOdd) {
    for (char const* name : {"Average", "Average Int (byte)"}) {
        auto op = create(name);
        setInt(*op, "box width", 10);
        Byte in = plane<unsigned char>(2, 2, {1, 2, 3, 4}, "p");
        Byte const out = runOnce(*op, in);
        // The mean filters store the corrected width in the bound parameter itself, so the host
        // sees 11 after the run, and the output name shows it too.
        EXPECT_EQ(op->parameter("box width")->objectAs<IntValue>()->value, 11) << name;
        EXPECT_EQ(out.name().toUtf8(), std::string(name) + "[11,11,1]@p");
    }
    auto median = create("Median");
    // The median also widens its window to 5, but its output name keeps the 4 that was set.
    setInt(*median, "box width", 4);
    Byte in = plane<unsigned char>(2, 2, {1, 2, 3, 4}, "p");
    EXPECT_EQ(runOnce(*median, in).name().toUtf8(), "Median[4,11,1]@p");
}

TEST(BoxFilters, TruncationAfterEachHalfPass) {
    // 255 on 0 through a 3 x 3 mean: 85 after the rows, 28 after the columns; 8 gives 2, then 0.
    for (unsigned char centre : {255, 8}) {
        auto op = create("Average");
        setInt(*op, "box width", 3);
        setInt(*op, "box height", 3);
        Byte in = plane<unsigned char>(5, 5, std::vector<unsigned char>(25, 0));
        // Index 12 is 2 * 5 + 2, the middle of the plane, whose 3 x 3 window does not touch the
        // border.
        in.channels[0]->data[12] = centre;
        Byte const out = runOnce(*op, in);
        EXPECT_EQ(out.channels[0]->data[12], centre == 255 ? 28 : 0);
    }
}

TEST(Binomial, MatchesTheReferenceAndKnownValues) {
    auto bytes = create("Binomial (Byte)");
    Byte spot = plane<unsigned char>(5, 5, std::vector<unsigned char>(25, 0));
    spot.channels[0]->data[12] = 255;
    // The weights 1, 2, 1 in both directions sum to 16. The centre gets 255 * 4 / 16 = 63, its
    // direct neighbours 255 * 2 / 16 = 31 and the diagonal ones 255 / 16 = 15, each with the
    // fraction dropped.
    EXPECT_EQ(pixels(runOnce(*bytes, spot)), (std::vector<unsigned char>{0,  0, 0, 0,  0,  0,  15, 31, 15, 0, 0, 31, 63,
                                                                     31, 0, 0, 15, 31, 15, 0,  0,  0,  0, 0, 0}));
    for (int iterations : {0, 1, 3}) {
        setInt(*bytes, "iterations", iterations);
        auto const in = lintest::randomPlane<unsigned char>(9, 7, 20 + iterations, 0, 255);
        Byte image = imageOf(in);
        EXPECT_EQ(planeOf(runOnce(*bytes, image)).px, lintest::binomial(in, iterations).px) << iterations;
    }

    auto ints = create("Binomial (Integer)");
    Image<int> minusOne(1, 4, 3, -1);  // the arithmetic shift rounds toward minus infinity
    EXPECT_EQ(pixels(runOnce(*ints, minusOne)), std::vector<int>(12, -1));
    setInt(*ints, "iterations", 2);
    // Pixels reach about 2^30 in magnitude and the weights sum to 16, so a sum can come near 2^34
    // and needs a 64-bit type.
    auto const in = lintest::randomPlane<int>(6, 10, 5, INT_MIN / 2, INT_MAX / 2);  // sums beyond 32 bits
    Image<int> image = imageOf(in);
    EXPECT_EQ(planeOf(runOnce(*ints, image)).px, lintest::binomial(in, 2).px);
}

// The median of nine values changes only when at least five of them do. One bright pixel stays
// below that even where mirroring at the border repeats it, so the whole plane must return to 40.
TEST(Median, RemovesASinglePixelEverywhere) {
    auto op = create("Median");
    setInt(*op, "box width", 3);
    setInt(*op, "box height", 3);
    for (int at : {0, 3, 9, 17}) {  // first inner column, middle, corners
        Byte in(1, 6, 3, 40);
        in.channels[0]->data[at] = 250;
        EXPECT_EQ(pixels(runOnce(*op, in)), std::vector<unsigned char>(18, 40)) << at;
    }
}

TEST(Smoothing, UniformImagesStayUniform) {
    // Only filters whose weights average to one belong in this list; the derivative, for example,
    // turns a uniform image into its offset.
    for (char const* name : {"Gaussian", "Average", "Average Int (byte)", "Binomial (Byte)", "Median"}) {
        for (int size : {1, 3, 40}) {
            auto op = create(name);
            // A weighted sum of equal pixels is 173 times the divisor, so even truncating division
            // must return exactly 173. The height differs from the width so that swapped
            // dimensions would show, and size 1 is far smaller than the default windows.
            Byte in(2, size, size + 1, 173);
            Byte const out = runOnce(*op, in);
            ASSERT_EQ(out.numChannels(), 2) << name;
            EXPECT_EQ(pixels(out, 1), std::vector<unsigned char>(static_cast<std::size_t>(size * (size + 1)), 173))
                << name << " " << size;
        }
    }
}

// In place means the same image is bound to both ports. The result must equal a run into a
// separate image, so no pixel may be overwritten while it is still needed as input.
TEST(Smoothing, WorksInPlaceAndOnEmptyImages) {
    for (char const* name : {"Gaussian", "Average", "Binomial (Byte)", "Median", "Laplacian of Gaussian"}) {
        auto op = create(name);
        auto const in = lintest::randomPlane<unsigned char>(12, 9, 77, 0, 255);
        Byte separate = imageOf(in, "self");
        Byte const expected = runOnce(*op, separate);
        Byte self = imageOf(in, "self");
        op->setInput("input image", &self);
        op->setOutput("output image", &self);
        op->execute();
        EXPECT_EQ(pixels(self), pixels(expected)) << name;
        // Both inputs were called "self", so the names agree only if the input's name is used
        // correctly although the output is the same object.
        EXPECT_EQ(self.name().toUtf8(), expected.name().toUtf8()) << name;

        Byte empty;
        empty.setName("none");
        // Starts with one pixel, so that ending with no planes proves the run emptied the output
        // rather than skipping it.
        Byte out = plane<unsigned char>(1, 1, {9});
        op->setInput("input image", &empty);
        op->setOutput("output image", &out);
        op->execute();
        EXPECT_EQ(out.numChannels(), 0) << name;
        // The images are declared after the operator and so are destroyed before it. Unbinding
        // them keeps the operator from holding pointers to dead images.
        op->setInput("input image", nullptr);
        op->setOutput("output image", nullptr);
    }
}

// Breaks one port at a time and checks which error comes out, while the output must stay untouched
// throughout.
TEST(LinearFilters, MissingPortsThrowBeforeAnyWork) {
    struct Case {
        char const* name;
        std::vector<char const*> parameters;
    };
    std::vector<Case> const cases = {
        {"Gaussian", {"sigma1", "sigma2", "angle", "iterations"}},
        {"Derivative of Gaussian", {"sigma1", "iterations"}},
        {"Laplacian of Gaussian IC", {"sigma2", "angle"}},
        {"Average", {"box width", "box height", "iterations"}},
        {"Average Int (byte)", {"box width", "iterations"}},
        {"Binomial (Byte)", {"iterations"}},
        {"Median", {"box width", "box height", "iterations"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = create(c.name);
        Byte in = plane<unsigned char>(2, 2, {1, 2, 3, 4}, "in");
        // The value 9 and the name "kept" are markers: any failed run that resized, wrote or
        // renamed the output would change them.
        Byte out = plane<unsigned char>(1, 1, {9}, "kept");
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        for (char const* key : c.parameters) {
            // Remembers the default value object, which is bound again below so that each key is
            // tested with all other parameters in order.
            Object* value = op->parameter(key)->object();
            op->setParameter(key, nullptr);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError) << key;
            // A byte value holds a number but is not the kind the port expects, and must be
            // refused like a missing one. It lives only for this turn of the loop, so the old
            // value has to be put back before the turn ends.
            ByteValue wrongKind(3);
            op->setParameter(key, &wrongKind);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError) << key;
            op->setParameter(key, value);
        }
        // The filters in this table all work on bytes, so an integer image counts as a wrong
        // input, with the same error as no image.
        Image<int> wrongType(1, 2, 2, 0);
        op->setInput("input image", &wrongType);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
        op->setInput("input image", nullptr);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
        // A valid input is needed again here, or the input error would hide the output error.
        op->setInput("input image", &in);
        op->setOutput("output image", nullptr);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
        EXPECT_EQ(pixels(out), std::vector<unsigned char>{9});
        EXPECT_EQ(out.name().toUtf8(), "kept");
    }
}

// The parameters here are present and of the right kind, but their values allow no window or
// kernel. Each must be refused before the output or the parameter itself is changed.
TEST(LinearFilters, UnusableParametersAreParameterErrors) {
    struct Case {
        char const* name;
        char const* key;
        double value;
    };
    std::vector<Case> const cases = {
        {"Average", "box width", 0},
        {"Average", "box height", -4},
        {"Average Int (byte)", "box width", 0},
        {"Average Int (integer)", "box height", 0},
        {"Median", "box width", 0},
        {"Median", "box height", -1},
        {"Average", "box width", INT_MAX - 1},  // made odd, but not written back
        {"Median", "box height", INT_MAX},      // padded plane beyond int
        {"Gaussian", "sigma1", 0},
        {"Gaussian", "sigma2", -2},
        {"Gaussian", "sigma1", 1e6},
        {"Laplacian of Gaussian", "sigma1", 0},
        {"Derivative of Gaussian", "sigma1", 0.1},  // a one-tap kernel that rounds to nothing
        {"Laplacian of Gaussian IC", "sigma1", 0.1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.key + " " + std::to_string(c.value));
        auto op = create(c.name);
        // The value 0.1 marks the cases that need both deviations small: with the other left at 2
        // the kernel would be wider than one tap. Comparing doubles for equality works because
        // both sides come from the same literal.
        if (c.value != 0.1) {
            // The port's own type decides between the setters. The integer values up to INT_MAX
            // pass through double without loss.
            if (op->parameter(c.key)->type() == TypeReal)
                setReal(*op, c.key, c.value);
            else
                setInt(*op, c.key, static_cast<int>(c.value));
        } else {
            setReal(*op, "sigma1", 0.1);
            setReal(*op, "sigma2", 0.1);
        }
        // The one filter in the table that needs integer images; with bytes it would fail on its
        // input instead of its parameter.
        bool const ints = std::string(c.name) == "Average Int (integer)";
        Byte bytes = plane<unsigned char>(2, 2, {1, 2, 3, 4}, "in"), bytesOut = plane<unsigned char>(1, 1, {9});
        Image<int> words = plane<int>(2, 2, {1, 2, 3, 4}, "in"), wordsOut = plane<int>(1, 1, {9});
        // The cast gives both branches of the conditional a common type, as pointers to the two
        // image types do not convert to each other.
        op->setInput("input image", ints ? static_cast<Object*>(&words) : &bytes);
        op->setOutput("output image", ints ? static_cast<Object*>(&wordsOut) : &bytesOut);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
        EXPECT_EQ(pixels(bytesOut), std::vector<unsigned char>{9});
        EXPECT_EQ(pixels(wordsOut), std::vector<int>{9});
        if (c.value != 0.1) {
            // The mean filters round even widths up to odd, but a refused INT_MAX - 1 must still
            // read as INT_MAX - 1 and not as INT_MAX.
            EXPECT_EQ(valueOf(op->parameter(c.key)), c.value);  // not rewritten
        }
    }
}
