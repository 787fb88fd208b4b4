// The three pattern generators as a host runs them: every pixel against the generator's formula
// written plainly here, the worked values, and the refused parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/host.h"

using namespace qvtest;

namespace {

using Byte = Image<unsigned char>;

// atan(1) is a quarter of pi.
double const kPi = 4.0 * std::atan(1.0);

// Drops the fraction instead of rounding, so 254.9995 becomes 254. Going through int first keeps
// the conversion to a byte defined even for a value outside 0 to 255, which then wraps modulo 256.
unsigned char truncated(double v) { return static_cast<unsigned char>(static_cast<int>(v)); }

// The ring pattern with its single-precision centre, radius and frequency.
std::vector<unsigned char> ringReference(int w, int h, double frequency, int cutoff) {
    // The centre lies between pixels for even sides: a width of 256 gives 127.5. The radius is
    // taken from cx alone, so the height does not affect it; with a cutoff of 6 it is 121.5.
    float const cx = static_cast<float>(w * 0.5 - 0.5), cy = static_cast<float>(h * 0.5 - 0.5);
    float const r = cx - static_cast<float>(cutoff);
    float const k = static_cast<float>(frequency);
    std::vector<unsigned char> out(static_cast<std::size_t>(w) * h, 0);
    // Leaves the image black and also keeps a zero radius out of the division below.
    if (r <= 0) return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double const dy = y - double(cy), dx = x - double(cx);
            // Only the horizontal square is narrowed to single precision. The result is truncated
            // later, so a difference in the last bits can move a pixel by one, and the comparison
            // is exact.
            double const d2 = dy * dy + double(static_cast<float>(dx * dx));
            // The phase grows with the squared distance, so the rings get narrower towards the
            // edge. At d2 = 0.5 with k = 0.7 and r = 121.5 the phase is about 0.0029, the cosine
            // falls just short of 1, and 254.9995 truncates to 254.
            if (std::sqrt(d2) <= r) out[static_cast<std::size_t>(y) * w + x] = truncated(127 * std::cos(d2 * k / r) + 128);
        }
    return out;
}

template <typename T = unsigned char>
T at(Image<T> const& image, int x, int y, int plane = 0) {
    // The checked at() throws for a plane that does not exist instead of reading past the list.
    return image.channels.at(static_cast<std::size_t>(plane))->get(x, y);
}

}  // namespace

TEST(PatternGenerators, PortsDefaultsAndCategory) {
    struct Port {
        char const* key;
        int type;
        char const* desc;
        double value;
    };
    struct Case {
        char const* name;
        char const* output;
        std::vector<Port> parameters;
    };
    Case const cases[] = {
        {"1D-Wave Generator", "output image", {{"frequence", TypeReal, "frequence", 0.125}}},
        {"2D-Wave Generator", "output image", {{"frequence", TypeReal, "frequence", 8.0}}},
        {"Ring Pattern Generator",
         "ring image",
         {{"image width", TypeInt, "the width of the generated image", 256},
          {"image height", TypeInt, "the height of the generated image", 256},
          {"minimal frequency", TypeReal, "minimal frequency of the ring pattern", 0.7},
          {"cutoff", TypeInt, "radius of the ring in the image", 6}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = create(c.name);
        EXPECT_EQ(op->category(), CategoryGenerator);
        EXPECT_EQ(op->numInputs(), 0);
        ASSERT_EQ(op->numOutputs(), 1);
        EXPECT_EQ(op->output(0)->name().toUtf8(), c.output);
        EXPECT_EQ(op->output(0)->desc().toUtf8(), c.output);
        // A new operator has no output image attached; the caller has to supply one before
        // execute().
        EXPECT_EQ(op->output(0)->object(), nullptr);
        ASSERT_EQ(op->numParameters(), static_cast<int>(c.parameters.size()));
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            OperatorProperty* p = op->parameter(static_cast<int>(i));
            EXPECT_EQ(p->name().toUtf8(), c.parameters[i].key);
            EXPECT_EQ(p->desc().toUtf8(), c.parameters[i].desc);
            EXPECT_EQ(p->type(), c.parameters[i].type);
            // The type tag decides which value class to ask for. Both results widen to double, so
            // one table column serves integer and real defaults.
            double const value = c.parameters[i].type == TypeInt ? p->objectAs<IntValue>()->value
                                                                  : p->objectAs<RealValue>()->value;
            EXPECT_EQ(value, c.parameters[i].value);
        }
    }
}

TEST(PatternGenerators, SineGratingOfPeriodEight) {
    auto op = create("1D-Wave Generator");
    setReal(*op, "frequence", 8);
    // An output that already has the result's geometry is reused: every plane must be rewritten.
    Byte out(3, 512, 512, 9);
    out.setName("old");
    op->setOutput("output image", &out);
    op->execute();
    ASSERT_EQ(out.numChannels(), 3);
    ASSERT_EQ(out.width(), 512);
    ASSERT_EQ(out.height(), 512);
    for (int x = 0; x < 512; ++x) {
        // The amplitude is 50 around 128. At x = 2 the sine is 1 and gives 178, at x = 6 it is -1
        // and gives 78, and the pattern repeats every 8 columns.
        unsigned char const expected = truncated(50 * std::sin(2 * kPi * x / 8) + 128);
        ASSERT_EQ(at(out, x, 0), expected) << "column " << x;
        if (x % 8 == 2) {
            ASSERT_EQ(at(out, x, 0), 178) << x;
        } else if (x % 8 == 6) {
            ASSERT_EQ(at(out, x, 0), 78) << x;
        }
    }
    EXPECT_EQ(at(out, 0, 0), 128);
    // Only row 0 was checked against the formula; comparing each later row with it covers the rest
    // of the plane.
    std::vector<unsigned char> const all = pixels(out);
    for (int y = 1; y < 512; ++y)
        ASSERT_TRUE(std::equal(all.begin(), all.begin() + 512, all.begin() + y * 512)) << "row " << y;
    // The wave goes into plane 0 only. The other planes must hold 0, not the 9 they were created
    // with.
    for (int p = 1; p < 3; ++p)
        EXPECT_EQ(pixels(out, p), std::vector<unsigned char>(512 * 512, 0)) << "plane " << p;
    // The old name is replaced by the operator's name with the period at two decimals. Nothing
    // follows the @ here, and the generator has no inputs.
    EXPECT_EQ(out.name().toUtf8(), "1D-Wave Generator[8.00]@");
}

TEST(PatternGenerators, DefaultSineGratingIsFlat) {
    // Columns are whole multiples of the default period 0.125: the pattern sits at 128 give or take
    // the last bits of the sine.
    auto op = create("1D-Wave Generator");
    Byte out;
    op->setOutput("output image", &out);
    op->execute();
    // A sine slightly below zero gives 127.999..., which truncates to 127, while zero or slightly
    // above gives 128. Both are accepted because the sign of the rounding error varies by column.
    for (unsigned char v : pixels(out)) ASSERT_TRUE(v == 127 || v == 128) << int(v);
    // 0.125 is exactly halfway between two decimals, and the expected text takes the even digit,
    // 0.12.
    EXPECT_EQ(out.name().toUtf8(), "1D-Wave Generator[0.12]@");
}

TEST(PatternGenerators, RadialCosineOfPeriodEight) {
    auto op = create("2D-Wave Generator");
    Byte out;
    out.setName("mine");
    op->setOutput("output image", &out);
    op->execute();
    ASSERT_EQ(out.numChannels(), 1);
    ASSERT_EQ(out.width(), 256);
    ASSERT_EQ(out.height(), 256);
    // The centre is pixel (128, 128), where r = 0 gives 127 + 128 = 255. Half a period away, at r
    // = 4, the cosine is -1 and gives 1; at r = 8 it is back at 255.
    EXPECT_EQ(at(out, 128, 128), 255);
    EXPECT_EQ(at(out, 132, 128), 1);
    EXPECT_EQ(at(out, 136, 128), 255);
    EXPECT_EQ(at(out, 128, 132), 1);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double const r = std::sqrt(double((y - 128) * (y - 128) + (x - 128) * (x - 128)));
            ASSERT_EQ(at(out, x, y), truncated(127 * std::cos(2 * kPi * r / 8) + 128)) << x << "," << y;
        }
    // Unlike the 1D generator, this one leaves the name of the output image alone.
    EXPECT_EQ(out.name().toUtf8(), "mine");

    // The same operator runs again with a new period, so a result remembered from the first run
    // would fail here. The corner is the farthest pixel, at r of about 181.02.
    setReal(*op, "frequence", 20.5);
    op->execute();
    double const r = std::sqrt(double(128 * 128 * 2));
    EXPECT_EQ(at(out, 0, 0), truncated(127 * std::cos(2 * kPi * r / 20.5) + 128));
}

TEST(PatternGenerators, RingPatternAgainstItsFormula) {
    auto op = create("Ring Pattern Generator");
    Byte out(1, 256, 256, 9);  // storage that fits is reused: every pixel must be written
    out.setName("rings");
    op->setOutput("ring image", &out);
    op->execute();
    ASSERT_EQ(out.width(), 256);
    ASSERT_EQ(out.height(), 256);
    // R = 121.5: the corners lie outside, the four centre pixels at d2 = 0.5 hold 254.
    for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}}) EXPECT_EQ(at(out, x, y), 0);
    for (auto [x, y] : {std::pair{127, 127}, {128, 127}, {127, 128}, {128, 128}}) EXPECT_EQ(at(out, x, y), 254);
    // The reference repeats the single-precision steps, so all 65536 pixels can be compared for
    // equality without a tolerance.
    EXPECT_EQ(pixels(out), ringReference(256, 256, 0.7, 6));
    EXPECT_EQ(out.name().toUtf8(), "rings");

    struct Case {
        int w, h;
        double k;
        int cutoff;
    };
    // Odd and unequal sides (the radius follows the width), a fine frequency, a radius of a few
    // pixels, and radii of zero or less: black.
    for (Case c : {Case{31, 17, 2.5, 0}, Case{20, 40, 0.01, 3}, Case{7, 7, 0.7, 2}, Case{255, 9, 0.7, 127},
                   Case{256, 256, 0.7, 128}, Case{1, 1, 0.7, 0}}) {
        // The radius is (width - 1) / 2 - cutoff: 7 wide with cutoff 2 leaves 1, 255 with 127
        // leaves 0, and 256 with 128 leaves -0.5, the last two giving black.
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " cutoff " + std::to_string(c.cutoff));
        setInt(*op, "image width", c.w);
        setInt(*op, "image height", c.h);
        setReal(*op, "minimal frequency", c.k);
        setInt(*op, "cutoff", c.cutoff);
        // One output image serves every case, so each run also has to change its size.
        op->execute();
        ASSERT_EQ(out.width(), c.w);
        ASSERT_EQ(out.height(), c.h);
        EXPECT_EQ(pixels(out), ringReference(c.w, c.h, c.k, c.cutoff));
    }
    // The last case left a 1 x 1 output, so this run has to enlarge it again and write black
    // everywhere.
    setInt(*op, "image width", 256);
    setInt(*op, "image height", 256);
    setInt(*op, "cutoff", 128);
    op->execute();
    EXPECT_EQ(pixels(out), std::vector<unsigned char>(256 * 256, 0));
}

TEST(PatternGenerators, RefusedParametersAndPorts) {
    // 0 if it runs, the ExceptionEnum code, or 100 + an image-model int.
    struct Case {
        char const* name;
        char const* key;
        double value;
        int code;
    };
    // The product is 2,500,000,000, more than a signed 32-bit int can hold.
    int const big = 50000;  // big x big exceeds what a plane can hold
    // A period of zero, NaN or infinity is refused, but a negative one runs. 1e300 is finite as a
    // double yet too large for the single-precision frequency of the ring formula. The code 101
    // stands for error 1 of the image model, raised for sides of zero or less.
    Case const cases[] = {
        {"1D-Wave Generator", "frequence", 0, ImagingOperator::ParameterError},
        {"1D-Wave Generator", "frequence", std::numeric_limits<double>::quiet_NaN(), ImagingOperator::ParameterError},
        {"1D-Wave Generator", "frequence", -8, 0},
        {"2D-Wave Generator", "frequence", 0, ImagingOperator::ParameterError},
        {"2D-Wave Generator", "frequence", std::numeric_limits<double>::infinity(), ImagingOperator::ParameterError},
        {"Ring Pattern Generator", "image width", 0, 101},
        {"Ring Pattern Generator", "image height", -3, 101},
        {"Ring Pattern Generator", "minimal frequency", 1e300, ImagingOperator::ParameterError},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.key + " " + std::to_string(c.value));
        auto op = create(c.name);
        // The parameter's own type selects the setter, so the table can keep integer and real
        // values in one double column.
        OperatorProperty* p = op->parameter(WString(c.key));
        if (p->type() == TypeInt) setInt(*op, c.key, static_cast<int>(c.value));
        else setReal(*op, c.key, c.value);
        Byte out;
        op->setOutput(op->output(0)->name(), &out);
        EXPECT_EQ(runCode(*op), c.code);
    }
    {
        auto op = create("Ring Pattern Generator");
        setInt(*op, "image width", big);
        setInt(*op, "image height", big);
        // The output starts with a known pixel, so a refused run that had already resized or
        // written it would be noticed.
        Byte out = plane<unsigned char>(1, 1, {7});
        op->setOutput("ring image", &out);
        EXPECT_EQ(runCode(*op), ImagingOperator::ParameterError);
        EXPECT_EQ(pixels(out), std::vector<unsigned char>{7});  // refused before any work
    }
    for (char const* name : {"1D-Wave Generator", "2D-Wave Generator", "Ring Pattern Generator"}) {
        SCOPED_TRACE(name);
        auto op = create(name);
        // The parameters still hold their valid defaults, so the missing output is the only reason
        // to fail.
        EXPECT_EQ(runCode(*op), ImagingOperator::OutputError);
        Byte out;
        op->setOutput(op->output(0)->name(), &out);
        // Now the output is present and the first parameter has lost its value object, which must
        // be reported as a parameter error.
        op->setParameter(op->parameter(0)->name(), nullptr);
        EXPECT_EQ(runCode(*op), ImagingOperator::ParameterError);
    }
}
