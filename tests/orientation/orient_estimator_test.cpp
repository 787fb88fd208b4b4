// "Local Orientation" and "Local Orientation II" driven through the plug-in as a host drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/lookup_table.h"
#include "orientation/tensor_reference.h"
#include "support/host.h"

using namespace qvtest;

namespace {

using Bytes = Image<unsigned char>;

constexpr char const* kLowPass = "low-pass operator";
constexpr char const* kDerivative = "derivative operator";

// Values from f are cut to their low eight bits, not clamped, so a pattern that passes 255 starts
// again: 10 * x + 3 * y at (0, 86) is 258 and is stored as 2. Patterns that must stay monotonic
// have to keep within 0..255 over the whole image.
Bytes generate(int w, int h, std::function<int(int, int)> const& f, char const* name = "") {
    Bytes image(1, w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.channels[0]->data[y * w + x] = static_cast<unsigned char>(f(x, y));
    image.setName(WString(name));
    return image;
}

// Sinusoidal ridges whose lines run at phi degrees from the x axis towards the rows (downwards).
Bytes ridges(int w, int h, double phiDegrees, double period = 8.0) {
    double const pi = 4.0 * std::atan(1.0);
    double const r = phiDegrees * pi / 180.0;
    return generate(w, h, [&](int x, int y) {
        // Signed distance of the pixel from the ridge line through the origin. At phi = 0 it is y,
        // which gives horizontal ridges; at phi = 90 it is -x, which gives vertical ones.
        double const across = -x * std::sin(r) + y * std::cos(r);
        // Mean 127.5 and amplitude 100 keep the result within 28..228 after rounding, so the cast
        // in generate cuts nothing off.
        return static_cast<int>(std::lround(127.5 + 100.0 * std::cos(2.0 * pi * across / period)));
    });
}

struct Maps {
    Bytes orientation;
    Bytes coherence;
    // Pixels are addressed as rows of exactly width() bytes in plane 0; the coordinates are not
    // checked.
    unsigned char at(Bytes const& m, int x, int y) const { return m.channels[0]->data[y * m.width() + x]; }
    unsigned char orient(int x, int y) const { return at(orientation, x, y); }
    unsigned char coh(int x, int y) const { return at(coherence, x, y); }
};

// The operator is handed the addresses of the two images inside maps, so maps has to stay in place
// until the outputs are bound elsewhere or set to null.
void bind(ImagingOperator& op, Bytes* input, Maps& maps) {
    op.setInput("input image", input);
    op.setOutput("orientation image", &maps.orientation);
    op.setOutput("coherence image", &maps.coherence);
}

// Runs with bindings that last for one call. The ports are set back to null before returning
// because maps is a local object and the operator would otherwise keep pointers to it. An
// exception from execute leaves before that step, so tests that expect a failure call bind with a
// Maps of their own.
Maps run(ImagingOperator& op, Bytes& input) {
    Maps maps;
    bind(op, &input, maps);
    op.execute();
    op.setInput("input image", nullptr);
    op.setOutput("orientation image", nullptr);
    op.setOutput("coherence image", nullptr);
    return maps;
}

// Looks up an entry of an operator list by position without selecting it. The result is the
// instance held by the list, so parameters set on it apply to later runs; it is null when the
// entry is not an Operator.
Operator* choice(ImagingOperator& op, char const* key, int index) {
    return dynamic_cast<Operator*>(op.parameter(WString(key))->selectable(index));
}

// Sets a box parameter of the "Average Int (integer)" low-pass choice.
void setAverageBox(ImagingOperator& op, int width, int height) {
    // Position 0 is the average, whichever choice is selected at the moment. A failed ASSERT_NE
    // returns from this helper and not from the calling test.
    auto* average = dynamic_cast<ImagingOperator*>(choice(op, kLowPass, 0));
    ASSERT_NE(average, nullptr);
    setInt(*average, "box width", width);
    setInt(*average, "box height", height);
}

// Distance on a circle of n bins, since directions repeat after 180 degrees. With n = 180 the
// values 180 and 1 differ by 179, and min(179, 1) gives 1, so a result just across the wrap still
// counts as a neighbour.
int binDistance(int a, int b, int n) {
    int const d = std::abs(a - b) % n;
    return std::min(d, n - d);
}

// ---------------------------------------------------------------------------------------------
// Ports and defaults

struct PortRow {
    // Read for the image rows only; expectPorts expects ClassParameter for parameter rows without
    // looking here. In the same way the type is read for parameter rows only, as images are
    // compared with TypeImage directly.
    int cls;
    int type;
    char const* key;
    char const* desc;
};

// Compares the ports in order, for an operator that has no images bound yet. The sizes are
// asserted before each loop, so that the indexing stays within the expected tables.
void expectPorts(ImagingOperator& op, std::vector<PortRow> const& params, std::vector<PortRow> const& images) {
    ASSERT_EQ(op.numParameters(), static_cast<int>(params.size()));
    for (int i = 0; i < op.numParameters(); ++i) {
        OperatorProperty* p = op.parameter(i);
        EXPECT_TRUE(p->name() == params[static_cast<std::size_t>(i)].key) << i;
        EXPECT_TRUE(p->desc() == params[static_cast<std::size_t>(i)].desc) << i;
        EXPECT_EQ(p->type(), params[static_cast<std::size_t>(i)].type) << i;
        EXPECT_EQ(p->pclass(), ClassParameter) << i;
    }
    ASSERT_EQ(op.numInputs() + op.numOutputs(), static_cast<int>(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The first image row stands for input 0 and the following ones for the outputs from 0 on,
        // so row 2 is output(1). A table passed as images must therefore list its single input
        // first.
        OperatorProperty* p = i == 0 ? op.input(0) : op.output(static_cast<int>(i - 1));
        EXPECT_TRUE(p->name() == images[i].key) << i;
        EXPECT_TRUE(p->desc() == images[i].desc) << i;
        EXPECT_EQ(p->type(), TypeImage) << i;
        EXPECT_EQ(p->pclass(), images[i].cls) << i;
        EXPECT_EQ(p->object(), nullptr) << i;
    }
}

std::vector<PortRow> const kImages = {
    {ClassInput, TypeImage, "input image", "input image"},
    {ClassOutput, TypeImage, "orientation image", "orientation map of the input image"},
    {ClassOutput, TypeImage, "coherence image", "coherence map of the input image"}};

// Shared by both operators: the test of "Local Orientation II" copies this list and appends its
// derivative parameter, so the order here is checked for both.
std::vector<PortRow> const kBaseParameters = {
    {ClassParameter, TypeInt, "number of orientations", "minimal angle resolution of the filter"},
    {ClassParameter, TypeInt, "grid discretization", "filter iterations"},
    {ClassParameter, TypeOperatorList, "low-pass operator", "low-pass operator"}};

TEST(LocalOrientation, PortsDefaultsAndLowPassChoices) {
    auto op = create("Local Orientation");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->category(), CategoryEstimator);
    expectPorts(*op, kBaseParameters, kImages);
    EXPECT_EQ(op->parameter(WString("number of orientations"))->objectAs<IntValue>()->value, 180);
    EXPECT_EQ(op->parameter(WString("grid discretization"))->objectAs<IntValue>()->value, 2);

    OperatorProperty* lowPass = op->parameter(WString(kLowPass));
    ASSERT_EQ(lowPass->numSelectables(), 3);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) names.push_back(choice(*op, kLowPass, i)->displayName().toUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"Average Int (integer)", "Gaussian", "Binomial (Integer)"}));
    // The selection is compared by address: the default is the first list entry itself, not a
    // separate object with the same settings.
    EXPECT_EQ(lowPass->object(), lowPass->selectable(0));
    auto* average = choice(*op, kLowPass, 0);
    EXPECT_EQ(average->parameter(WString("box width"))->objectAs<IntValue>()->value, 15);
    EXPECT_EQ(average->parameter(WString("box height"))->objectAs<IntValue>()->value, 15);
    EXPECT_EQ(average->parameter(WString("iterations"))->objectAs<IntValue>()->value, 1);
    // The binomial choice has no box.
    EXPECT_EQ(choice(*op, kLowPass, 2)->parameter(WString("box width")), nullptr);
    // Names that callers use but that no port has are ignored.
    IntValue stray(7);
    // Neither name belongs to a port, so the calls must pass without creating one and without
    // writing to stray.
    op->setParameter("grid discretion", &stray);
    op->setOutput("mean coherence", &stray);
    EXPECT_EQ(op->parameter(WString("grid discretion")), nullptr);
    EXPECT_EQ(stray.value, 7);
}

TEST(LocalOrientation, SetDefaultValuesRestoresTheDefaults) {
    auto op = create("Local Orientation");
    setInt(*op, "number of orientations", 8);
    setInt(*op, "grid discretization", 5);
    setAverageBox(*op, 3, 4);
    // A value owned by the caller takes the place of the operator's own. Restoring the defaults
    // has to bind another object instead of writing 180 into this one, which is why mine must
    // still hold 12 afterwards.
    IntValue mine(12);
    op->setParameter("number of orientations", &mine);
    choose(*op, kLowPass, "Gaussian");
    auto* defaults = dynamic_cast<ImagingOperatorDefault*>(op.get());
    ASSERT_NE(defaults, nullptr);
    defaults->setDefaultValues();
    EXPECT_EQ(op->parameter(WString("number of orientations"))->objectAs<IntValue>()->value, 180);
    EXPECT_NE(op->parameter(WString("number of orientations"))->object(), &mine);
    EXPECT_EQ(mine.value, 12);
    EXPECT_EQ(op->parameter(WString("grid discretization"))->objectAs<IntValue>()->value, 2);
    EXPECT_EQ(op->parameter(WString(kLowPass))->object(), op->parameter(WString(kLowPass))->selectable(0));
    // The average's box is restored too, although Gaussian was the selected choice when the
    // defaults were set.
    EXPECT_EQ(choice(*op, kLowPass, 0)->parameter(WString("box width"))->objectAs<IntValue>()->value, 15);
    EXPECT_EQ(choice(*op, kLowPass, 0)->parameter(WString("box height"))->objectAs<IntValue>()->value, 15);
}

TEST(LocalOrientationII, PortsAndDerivativeChoices) {
    auto op = create("Local Orientation II");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->category(), CategoryEstimator);
    std::vector<PortRow> params = kBaseParameters;
    params.push_back({ClassParameter, TypeOperatorList, "derivative operator", "derivative operator"});
    expectPorts(*op, params, kImages);
    OperatorProperty* d = op->parameter(WString(kDerivative));
    ASSERT_EQ(d->numSelectables(), 2);
    EXPECT_TRUE(choice(*op, kDerivative, 0)->displayName() == "Derivative of Gaussian");
    EXPECT_TRUE(choice(*op, kDerivative, 1)->displayName() == "Laplacian of Gaussian");
    // Unlike the low-pass list, the derivative list starts without a selection, so an operator
    // fresh from create cannot run until choose has been called.
    EXPECT_EQ(d->object(), nullptr);
    EXPECT_EQ(op->parameter(WString(kLowPass))->object(), op->parameter(WString(kLowPass))->selectable(0));
}

// ---------------------------------------------------------------------------------------------
// Results of "Local Orientation"

TEST(LocalOrientation, FlatImageHasNoCoherenceAndBinZeroWhereCovered) {
    auto op = create("Local Orientation");
    for (int grid : {1, 2, 3}) {
        setInt(*op, "grid discretization", grid);
        Bytes flat = generate(37, 29, [](int, int) { return 90; });
        Maps m = run(*op, flat);
        ASSERT_EQ(m.orientation.width(), 37);
        ASSERT_EQ(m.orientation.height(), 29);
        ASSERT_EQ(m.coherence.numChannels(), 1);
        // Whole cells only: with grid 2 they cover 36 x 28 of the 37 x 29 pixels, with grid 3 they
        // cover 36 x 27, and with grid 1 the entire image.
        int const cx = (37 / grid) * grid, cy = (29 / grid) * grid;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x) {
                // A covered flat pixel gets value 1, which is bin 0, while a pixel outside the
                // whole cells keeps 0. The coherence is 0 in both places, so the orientation map
                // is what tells them apart.
                bool const covered = x < cx && y < cy;
                EXPECT_EQ(m.coh(x, y), 0) << x << "," << y;
                EXPECT_EQ(m.orient(x, y), covered ? 1 : 0) << "grid " << grid << " at " << x << "," << y;
            }
    }
}

// The expected orientation is the angle of the lines of equal grey plus one, at the default 180
// bins. For x + y those lines run at 135 degrees, measured from the x axis downwards, hence 136.
struct RampCase {
    char const* name;
    std::function<int(int, int)> f;
    int orientation;
};

TEST(LocalOrientation, RampsGiveTheirLineDirectionWithFullCoherence) {
    // The patterns stay within a byte over 64 x 50 pixels: 2 * x ends at 126, and 100 + x - y runs
    // from 51 to 163. A wrap would put a false edge into the ramp.
    std::vector<RampCase> const cases = {
        {"x", [](int x, int) { return 2 * x; }, 91},
        {"y", [](int, int y) { return 2 * y; }, 1},
        {"x + y", [](int x, int y) { return x + y; }, 136},
        {"x - y", [](int x, int y) { return 100 + x - y; }, 46},
    };
    for (char const* lowPass : {"Average Int (integer)", "Gaussian", "Binomial (Integer)"}) {
        auto op = create("Local Orientation");
        choose(*op, kLowPass, lowPass);
        for (RampCase const& c : cases) {
            Bytes ramp = generate(64, 50, c.f);
            Maps m = run(*op, ramp);
            // The last cell column and row have no products of their own at this size, as their
            // samples x = 63 and y = 49 have no neighbour beyond them. They still get the full
            // result: smoothing brings in products from neighbouring cells, and both maps depend
            // on ratios of the products, not on their size.
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 64; ++x) {
                    ASSERT_EQ(m.orient(x, y), c.orientation) << lowPass << " " << c.name << " " << x << "," << y;
                    ASSERT_EQ(m.coh(x, y), 255) << lowPass << " " << c.name << " " << x << "," << y;
                }
        }
    }
}

TEST(LocalOrientation, RidgesGiveTheirBinOverTheInterior) {
    for (int n : {180, 12}) {
        auto op = create("Local Orientation");
        setInt(*op, "number of orientations", n);
        for (double phi : {0.0, 30.0, 60.0, 90.0, 120.0, 150.0}) {
            Bytes image = ridges(128, 128, phi);
            Maps m = run(*op, image);
            // Nearest bin plus one, folded at n: phi = 30 with n = 12 gives 2 and so value 3, and
            // phi = 150 with n = 180 gives 151.
            int const expected = static_cast<int>(std::lround(phi * n / 180.0)) % n + 1;
            // The default box reaches 7 cells of 2 pixels to each side, about 14 pixels, so a
            // margin of 24 keeps the image border out of the values checked.
            for (int y = 24; y < 104; ++y)
                for (int x = 24; x < 104; ++x) {
                    ASSERT_LE(binDistance(m.orient(x, y), expected, n), 1)
                        << "n " << n << " phi " << phi << " at " << x << "," << y << ": " << int(m.orient(x, y));
                    ASSERT_GE(m.coh(x, y), 200) << "phi " << phi << " at " << x << "," << y;
                }
        }
    }
}

TEST(LocalOrientation, FewOrientationsGiveTheLabelPalette) {
    auto op = create("Local Orientation");
    Bytes image = ridges(48, 48, 60.0);
    Maps wide = run(*op, image);
    LookupTable const plain;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(wide.orientation.lookupTable().color(i), plain.color(i)) << i;

    setInt(*op, "number of orientations", 8);
    Maps labels = run(*op, image);
    LookupTable palette8;
    palette8.setPredefinedTable(8);
    // Entry 2 is compared with a literal colour, so this check does not depend on
    // setPredefinedTable as the loop after it does. The coherence map keeps the plain table even
    // when the orientation map gets the labels.
    EXPECT_EQ(labels.orientation.lookupTable().color(2), Rgba(255, 0, 0, 0));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(labels.orientation.lookupTable().color(i), palette8.color(i)) << i;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(labels.coherence.lookupTable().color(i), plain.color(i)) << i;
    // 60 degrees with 8 bins of 22.5: bin 3 (67.5) is nearest, value 4.
    EXPECT_EQ(labels.orient(24, 24), 4);
}

TEST(LocalOrientation, NamesTheUnnamedInputAndEmptiesTheOutputNames) {
    auto op = create("Local Orientation");
    Bytes unnamed = generate(16, 16, [](int x, int) { return x; });
    Bytes named = generate(16, 16, [](int x, int) { return x; }, "thumb");
    Maps m;
    // The old names make the later isEmpty checks meaningful: the run has to clear them.
    m.orientation.setName("old");
    m.coherence.setName("old");
    bind(*op, &unnamed, m);
    op->execute();
    EXPECT_TRUE(unnamed.name() == ".");
    EXPECT_TRUE(m.orientation.name().isEmpty());
    EXPECT_TRUE(m.coherence.name().isEmpty());
    // Only the input is bound anew; the outputs still point to m, so the second run writes into
    // maps that are already filled.
    op->setInput("input image", &named);
    op->execute();
    EXPECT_TRUE(named.name() == "thumb");
}

TEST(LocalOrientation, ReadsOnlyPlaneZero) {
    auto op = create("Local Orientation");
    Bytes one = generate(40, 40, [](int x, int y) { return x + y; });
    Bytes three(3, 40, 40, 0);
    for (int i = 0; i < 1600; ++i) {
        // Plane 0 repeats the single-plane image, while the other two hold unrelated patterns that
        // would change the result if they were read.
        three.channels[0]->data[i] = one.channels[0]->data[i];
        three.channels[1]->data[i] = static_cast<unsigned char>(i * 37);
        three.channels[2]->data[i] = static_cast<unsigned char>(i * 11);
    }
    Maps a = run(*op, one), b = run(*op, three);
    EXPECT_EQ(pixels(a.orientation), pixels(b.orientation));
    EXPECT_EQ(pixels(a.coherence), pixels(b.coherence));
    EXPECT_EQ(b.orientation.numChannels(), 1);
}

// The whole run written out plainly for random images, with a 1 x 1 box so that the low-pass stage
// keeps each cell's products: sampling, the formulas of the two maps and the block layout.
TEST(LocalOrientation, MatchesAPlainReferenceOnRandomImages) {
    auto op = create("Local Orientation");
    setAverageBox(*op, 1, 1);
    double const pi = 4.0 * std::atan(1.0);
    // The fixed seed gives the same images on each run, so a failing case can be repeated.
    std::mt19937 rng(3);
    struct Case {
        int w, h, grid, n;
    };
    // The sizes cover both kinds of edge. 23 x 19 with grid 2 leaves a strip uncovered on both
    // axes, 16 x 9 with grid 1 leaves none, and the other two mix them: 30 x 31 with grid 3 fits
    // in width but not in height.
    for (Case c : {Case{23, 19, 2, 180}, Case{30, 31, 3, 8}, Case{16, 9, 1, 7}, Case{40, 12, 5, 255}}) {
        setInt(*op, "grid discretization", c.grid);
        setInt(*op, "number of orientations", c.n);
        Bytes image = generate(c.w, c.h, [&](int, int) { return static_cast<int>(rng() % 256); });
        Maps m = run(*op, image);
        auto p = [&](int x, int y) { return int(image.channels[0]->data[y * c.w + x]); };
        int const cw = c.w / c.grid, ch = c.h / c.grid;
        // Exclusive limits for the sample position, lowered by one where the cells reach the image
        // edge, because a sample reads its right and lower neighbours. With w = 30 and grid 3, u
        // drops from 30 to 29, so the last sample allowed is x = 28, which reads up to 29.
        int u = cw * c.grid, v = ch * c.grid;
        if (u == c.w) --u;
        if (v == c.h) --v;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                int const col = x / c.grid, row = y / c.grid;
                int wantOrientation = 0, wantCoherence = 0;
                if (col < cw && row < ch) {
                    // The sample is the second pixel of the cell on each axis, so its left and
                    // upper neighbours exist even in cell 0. With grid 1 it falls into the next
                    // cell, which shifts the map by one pixel.
                    int const sx = 1 + col * c.grid, sy = 1 + row * c.grid;
                    double a = 0, b = 0, xy = 0;
                    // A cell whose sample is beyond the limits keeps zero products. It then comes
                    // out like a flat cell, with orientation 1 and coherence 0, and not as an
                    // uncovered pixel.
                    if (sx < u && sy < v) {
                        // Left minus right with weights 3, 10, 3, at most 16 * 255 = 4080 in size.
                        // The sign convention does not matter as long as gx and gy share it, since
                        // only squares and the product gx * gy are used.
                        double const gx = 3 * (p(sx - 1, sy - 1) - p(sx + 1, sy - 1)) +
                                          10 * (p(sx - 1, sy) - p(sx + 1, sy)) +
                                          3 * (p(sx - 1, sy + 1) - p(sx + 1, sy + 1));
                        double const gy = 3 * (p(sx - 1, sy - 1) - p(sx - 1, sy + 1)) +
                                          10 * (p(sx, sy - 1) - p(sx, sy + 1)) +
                                          3 * (p(sx + 1, sy - 1) - p(sx + 1, sy + 1));
                        a = gx * gx, b = gy * gy, xy = gx * gy;
                    }
                    // Without smoothing, 4 * xy * xy equals 4 * a * b, so the numerator equals den
                    // and q is exactly 1 for any nonzero gradient. The wanted coherence here is
                    // thus 255 or 0; values between them need averaged cells. The test for den ==
                    // 0 avoids dividing by zero in flat or unsampled cells.
                    double const den = (a + b) * (a + b);
                    double const q = den == 0 ? 0 : ((b - a) * (b - a) + 4 * xy * xy) / den;
                    wantCoherence = q > 1 ? 255 : static_cast<int>(255 * q);
                    double theta = 0.5 * std::atan2(2 * xy, b - a) * 180 / pi;
                    // Half of atan2 lies between -90 and 90. A negative angle is moved up a full
                    // turn and then back by half a turn: -45 becomes 315 and then 135.
                    if (theta < 0) theta += 360;
                    if (theta > 180) theta -= 180;
                    // Adding 0.5 before the cut rounds to the nearest bin, and the top half bin
                    // folds to 0. With n = 8 a bin is 22.5 degrees wide, so theta = 175 gives 7.78
                    // + 0.5, cut to 8, which becomes bin 0.
                    int bin = static_cast<int>(theta / (180.0 / c.n) + 0.5);
                    if (bin > c.n - 1) bin = 0;
                    // The stored value counts against theta: for x - y theta is 135, and 180 - 135
                    // + 1 gives 46. Bin 0 is set apart because the formula would give n + 1, one
                    // more than the highest label.
                    wantOrientation = bin == 0 ? 1 : c.n - bin + 1;
                }
                ASSERT_EQ(m.orient(x, y), wantOrientation) << c.w << "x" << c.h << " g" << c.grid << " at " << x
                                                           << "," << y;
                ASSERT_EQ(m.coh(x, y), wantCoherence) << c.w << "x" << c.h << " g" << c.grid << " at " << x << ","
                                                      << y;
            }
    }
}

// The default smoothing, which the estimator computes along with its sampling, against the plain box
// mean; an even window (made odd and written back), and a window as wide as the cell grid, which the
// average runs itself on the product planes.
TEST(LocalOrientation, SmoothedCellsMatchAPlainBoxMean) {
    auto op = create("Local Orientation");
    auto* average = dynamic_cast<ImagingOperator*>(choice(*op, kLowPass, 0));
    ASSERT_NE(average, nullptr);
    struct Case {
        int w, h, grid, boxW, boxH, n, usedW, usedH;
    };
    std::mt19937 rng(17);
    // The even box 6 x 4 is expected to act as 7 x 5. The box 41 x 3 on a 40 x 30 image with grid
    // 2 is wider than the 20 cells of a row.
    for (Case c : {Case{70, 52, 2, 15, 15, 180, 15, 15}, Case{70, 52, 2, 6, 4, 8, 7, 5},
                   Case{61, 47, 3, 15, 15, 180, 15, 15}, Case{40, 30, 2, 41, 3, 180, 41, 3},
                   Case{43, 33, 1, 31, 9, 255, 31, 9}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " box " + std::to_string(c.boxW) + "x" +
                     std::to_string(c.boxH));
        setInt(*op, "grid discretization", c.grid);
        setInt(*op, "number of orientations", c.n);
        setAverageBox(*op, c.boxW, c.boxH);
        std::vector<unsigned char> px(static_cast<std::size_t>(c.w * c.h));
        for (unsigned char& v : px) v = static_cast<unsigned char>(rng() % 256);
        Bytes image = generate(c.w, c.h, [&](int x, int y) { return px[static_cast<std::size_t>(y * c.w + x)]; });
        Maps m = run(*op, image);
        orienttest::Cells const want =
            orienttest::referenceCells(px, c.w, c.h, c.grid, c.usedW / 2, c.usedH / 2, c.n);
        int const cw = c.w / c.grid, ch = c.h / c.grid;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                bool const covered = x / c.grid < cw && y / c.grid < ch;
                // Valid only for covered pixels. With w = 61 and grid 3 a row has 20 cells, and x
                // = 60 would give column 20, the index of the first cell in the next row; the
                // checks below therefore read want only when covered is true.
                std::size_t const cell = static_cast<std::size_t>((y / c.grid) * cw + x / c.grid);
                ASSERT_EQ(m.orient(x, y), covered ? want.orientation[cell] : 0) << x << "," << y;
                ASSERT_EQ(m.coh(x, y), covered ? want.coherence[cell] : 0) << x << "," << y;
            }
        // The width read back after the run is the odd one used, so each case has to set the box
        // again instead of relying on the previous one.
        EXPECT_EQ(average->parameter(WString("box width"))->objectAs<IntValue>()->value, c.usedW);
        EXPECT_EQ(average->parameter(WString("box height"))->objectAs<IntValue>()->value, c.usedH);
    }
}

// With a 1 x 1 box the low-pass keeps each cell's own products, so the sampling limits show.
TEST(LocalOrientation, SampleLimitsAtTheRightEdge) {
    auto op = create("Local Orientation");
    setAverageBox(*op, 1, 1);
    for (int w : {100, 101}) {
        Bytes ramp = generate(w, 8, [](int x, int) { return 2 * x; });
        Maps m = run(*op, ramp);
        // Cells 0..48 (pixels 0..97) are sampled; cell 49 (pixels 98, 99) only when W = 101.
        for (int x = 0; x < 98; ++x) EXPECT_EQ(m.orient(x, 2), 91) << w << " " << x;
        // Cell 49 samples x = 99, which needs a neighbour at x = 100. At W = 100 it has none and
        // reads as flat, with 1 and 0, not as uncovered.
        for (int x : {98, 99}) {
            EXPECT_EQ(m.orient(x, 2), w == 100 ? 1 : 91) << w << " " << x;
            EXPECT_EQ(m.coh(x, 2), w == 100 ? 0 : 255) << w << " " << x;
        }
        // At W = 101 the 50 whole cells end at pixel 99, so pixel 100 belongs to no cell and stays
        // 0.
        if (w == 101) {
            EXPECT_EQ(m.orient(100, 2), 0);
        }
        // Rows 6, 7 form the last cell row, whose sample y = 7 reaches the lower limit.
        EXPECT_EQ(m.coh(10, 6), 0);
        // Row 5 lies in the cell row sampled at y = 5, which still has both vertical neighbours.
        EXPECT_EQ(m.coh(10, 5), 255);
    }
}

TEST(LocalOrientation, GridOneShiftsEachValueOneUpAndLeftOfItsSample) {
    auto op = create("Local Orientation");
    setAverageBox(*op, 1, 1);
    setInt(*op, "grid discretization", 1);
    // A vertical step between columns 5 and 6 is seen by the samples at x = 5 and 6 (cells 4, 5).
    Bytes step = generate(12, 10, [](int x, int) { return x <= 5 ? 0 : 200; });
    // Cell 4 compares columns 4 and 6, cell 5 compares columns 5 and 7, and both pairs straddle
    // the step. All other samples see equal neighbours or lie beyond the limit.
    Maps m = run(*op, step);
    for (int x = 0; x < 12; ++x) {
        bool const edge = x == 4 || x == 5;
        EXPECT_EQ(m.orient(x, 3), edge ? 91 : 1) << x;
        EXPECT_EQ(m.coh(x, 3), edge ? 255 : 0) << x;
    }
    // The last two cell rows and columns keep zero products.
    Bytes ramp = generate(12, 10, [](int x, int) { return 3 * x; });
    Maps r = run(*op, ramp);
    // With a width of 12 the samples 1 + x must stay below 11, which leaves x < 10; with a height
    // of 10 they must stay below 9, which leaves y < 8.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(r.coh(x, y), (x < 10 && y < 8) ? 255 : 0) << x << "," << y;
}

// Full-contrast stripes give gradient products near 2^24; a box of 201 x 201 cells sums 40401 of them.
TEST(LocalOrientation, LargeBoxesOnFullContrastDoNotOverflow) {
    auto op = create("Local Orientation");
    setAverageBox(*op, 201, 201);
    // Stripes two pixels wide put each sample, at an odd x, between a 0 and a 255 column, so
    // sampled cells reach the full 4080 * 4080 = 16646400. Times 40401 this is about 6.7e11, far
    // beyond 32 bits.
    Bytes stripes = generate(64, 64, [](int x, int) { return (x / 2) % 2 ? 255 : 0; });
    Maps m = run(*op, stripes);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(m.orient(x, y), 91) << x << "," << y;
            ASSERT_EQ(m.coh(x, y), 255) << x << "," << y;
        }
    choose(*op, kLowPass, "Gaussian");
    Maps g = run(*op, stripes);
    EXPECT_EQ(g.orient(32, 32), 91);
    EXPECT_EQ(g.coh(32, 32), 255);
}

// ---------------------------------------------------------------------------------------------
// Failures

// The chosen derivative runs with the angle of each direction lent to it and loses that value
// again, after a run and after a failing one (that no image stays bound is checked for every
// composite of the catalogue).
TEST(LocalOrientationII, TheChosenDerivativeLosesTheLentAngle) {
    auto op = create("Local Orientation II");
    Bytes image = ridges(40, 40, 30.0);
    for (char const* derivative : {"Derivative of Gaussian", "Laplacian of Gaussian"}) {
        auto* sub = dynamic_cast<ImagingOperator*>(choose(*op, kDerivative, derivative));
        ASSERT_NE(sub, nullptr);
        run(*op, image);
        EXPECT_EQ(sub->parameter(WString("angle"))->object(), nullptr) << derivative;
        Object* iterations = sub->parameter(WString("iterations"))->object();
        // Taking away a parameter of the sub-operator makes the run fail, so that the clean-up of
        // the angle is tested on the error path as well.
        sub->setParameter("iterations", nullptr);
        Maps m;
        bind(*op, &image, m);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError) << derivative;
        EXPECT_EQ(sub->parameter(WString("angle"))->object(), nullptr) << derivative << " after a failure";
        // The kept object goes back so that the sub-operator is complete again.
        sub->setParameter("iterations", iterations);
    }
}

// Images narrower or lower than the grid, or than the smoothing window, are valid: no cell is
// sampled, so both maps are the input's size and hold 0 as every uncovered pixel does.
TEST(LocalOrientation, InputsSmallerThanTheGridOrTheWindowGiveFullSizeMaps) {
    struct Case {
        int w, h, grid;
    };
    // The first five are smaller than the grid on at least one axis and hold no cell. 4 x 4 with
    // grid 4 holds exactly one, and 5 x 7 with grid 2 holds 2 x 3 cells, fewer than the default
    // box of 15 spans.
    Case const cases[] = {{1, 1, 2}, {1, 4000, 2}, {4000, 1, 2}, {3, 10, 4}, {10, 3, 4}, {4, 4, 4}, {5, 7, 2}};
    for (char const* name : {"Local Orientation", "Local Orientation II"}) {
        auto op = create(name);
        if (std::string(name) == "Local Orientation II") choose(*op, kDerivative, "Derivative of Gaussian");
        for (Case const& c : cases) {
            setInt(*op, "grid discretization", c.grid);
            Bytes input = generate(c.w, c.h, [](int x, int y) { return 10 * x + 3 * y; });
            Maps m;
            Bytes ramp = input;
            bind(*op, &ramp, m);
            ASSERT_NO_THROW(op->execute()) << name << " " << c.w << "x" << c.h;
            for (Bytes const* map : {&m.orientation, &m.coherence}) {
                ASSERT_EQ(map->numChannels(), 1);
                EXPECT_EQ(map->width(), c.w);
                EXPECT_EQ(map->height(), c.h);
            }
            // Zero maps are expected only where no whole cell fits, and only from the first
            // operator; the second does not use the grid. OR-ing the two bytes gives 0 just when
            // both are 0.
            if (std::string(name) == "Local Orientation" && (c.w < c.grid || c.h < c.grid)) {
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x) ASSERT_EQ(m.orient(x, y) | m.coh(x, y), 0) << c.w << "x" << c.h;
            }
        }
    }
}

TEST(LocalOrientation, DomainOfOrientationsAndGrid) {
    for (char const* name : {"Local Orientation", "Local Orientation II"}) {
        auto op = create(name);
        if (std::string(name) == "Local Orientation II") choose(*op, kDerivative, "Derivative of Gaussian");
        struct Case {
            int orientations, grid;
            bool valid;
        };
        // Labels run from 1 to the number of orientations, with 0 left for uncovered pixels, so
        // 255 is the largest count that fits a byte.
        for (Case c : {Case{0, 2, false}, Case{-1, 2, false}, Case{256, 2, false}, Case{180, 0, false},
                       Case{180, -3, false}, Case{1, 2, true}, Case{255, 2, true}, Case{180, 1, true}}) {
            setInt(*op, "number of orientations", c.orientations);
            setInt(*op, "grid discretization", c.grid);
            // Checked before the input: nothing is bound.
            if (!c.valid) {
                EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
            }
            Bytes image = ridges(24, 24, 30.0);
            Maps m;
            // A mark on the output: a failing run must stop before it alters the image, so the
            // name has to survive.
            m.orientation.setName("untouched");
            bind(*op, &image, m);
            int const code = thrownCode([&] { op->execute(); });
            EXPECT_EQ(code, c.valid ? -1 : int(ImagingOperator::ParameterError))
                << name << " N " << c.orientations << " g " << c.grid;
            if (!c.valid) {
                EXPECT_TRUE(m.orientation.name() == "untouched");
            }
            // With a single bin all angles fold to bin 0, so no value above 1 may appear.
            if (c.valid && c.orientations == 1) {
                for (unsigned char v : pixels(m.orientation)) ASSERT_LE(v, 1);
            }
            // Unbinding lets the next case start with empty ports, as its first check requires.
            op->setInput("input image", nullptr);
            op->setOutput("orientation image", nullptr);
            op->setOutput("coherence image", nullptr);
        }
    }
}

TEST(LocalOrientation, MissingPortsInCheckingOrder) {
    for (char const* name : {"Local Orientation", "Local Orientation II"}) {
        auto op = create(name);
        if (std::string(name) == "Local Orientation II") choose(*op, kDerivative, "Derivative of Gaussian");
        Bytes image = ridges(24, 24, 30.0);
        Maps m;
        // Nothing bound: the input is reported before the outputs.
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError) << name;
        bind(*op, &image, m);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), -1) << name;
        op->setOutput("coherence image", nullptr);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError) << name;
        op->setOutput("coherence image", &m.coherence);
        // The size matches but the pixel type does not, so the errors below come from the kind of
        // image.
        Image<int> wrongKind(1, 24, 24, 0);
        op->setOutput("orientation image", &wrongKind);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError) << name;
        // Both ports now hold the wrong kind, and the reported InputError shows that the input is
        // checked before the outputs.
        op->setInput("input image", &wrongKind);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError) << name;
        op->setInput("input image", &image);
        op->setOutput("orientation image", &m.orientation);
        for (char const* key : {"number of orientations", "grid discretization", kLowPass}) {
            OperatorProperty* p = op->parameter(WString(key));
            Object* kept = p->object();
            op->setParameter(WString(key), nullptr);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError) << name << " " << key;
            // The same missing parameter is tried again without an input: ParameterError must
            // still win, which places the parameters ahead of the input in the checking order.
            op->setInput("input image", nullptr);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError) << name << " " << key;
            op->setInput("input image", &image);
            op->setParameter(WString(key), kept);
        }
        // A value object of another type counts as a missing parameter, even though 2.0 is a whole
        // number.
        RealValue wrongValue(2.0);
        op->setParameter("number of orientations", &wrongValue);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// Sub-operator bindings

// ---------------------------------------------------------------------------------------------
// "Local Orientation II"

TEST(LocalOrientationII, NeedsADerivativeChoice) {
    auto op = create("Local Orientation II");
    Bytes image = ridges(24, 24, 0.0);
    Maps m;
    bind(*op, &image, m);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
    // The same operator with the same bindings succeeds once a derivative is chosen, so the
    // earlier failure came from the missing choice alone.
    choose(*op, kDerivative, "Derivative of Gaussian");
    EXPECT_EQ(thrownCode([&] { op->execute(); }), -1);
}

// A flat image responds with the offset alone (the derivative's weights sum to zero, the Laplacian's
// to less than one divisor over 255), so every product is zero.
TEST(LocalOrientationII, FlatImageHasNoCoherenceAndBinZero) {
    for (char const* derivative : {"Derivative of Gaussian", "Laplacian of Gaussian"}) {
        auto op = create("Local Orientation II");
        choose(*op, kDerivative, derivative);
        for (int level : {0, 127, 128, 200, 255}) {
            Bytes flat = generate(21, 17, [level](int, int) { return level; });
            Maps m = run(*op, flat);
            ASSERT_EQ(m.orientation.width(), 21);
            ASSERT_EQ(m.coherence.height(), 17);
            for (unsigned char v : pixels(m.coherence)) ASSERT_EQ(v, 0) << derivative << " " << level;
            // All pixels must read 1. At 21 x 17 the default grid of 2 would leave the last column
            // and row uncovered in "Local Orientation"; here there is no such strip.
            for (unsigned char v : pixels(m.orientation)) ASSERT_EQ(v, 1) << derivative << " " << level;
        }
    }
}

TEST(LocalOrientationII, RidgesGiveTheirBinPerPixel) {
    auto op = create("Local Orientation II");
    choose(*op, kDerivative, "Derivative of Gaussian");
    for (double phi : {0.0, 30.0, 60.0, 90.0, 120.0, 150.0}) {
        Bytes image = ridges(96, 96, phi);
        Maps m = run(*op, image);
        // With 180 bins a bin is one degree wide, so the value is phi + 1, and the tolerance below
        // allows one degree to either side.
        int const expected = static_cast<int>(std::lround(phi)) % 180 + 1;
        for (int y = 20; y < 76; ++y)
            for (int x = 20; x < 76; ++x)
                ASSERT_LE(binDistance(m.orient(x, y), expected, 180), 1)
                    << "phi " << phi << " at " << x << "," << y << ": " << int(m.orient(x, y));
    }
}

TEST(LocalOrientationII, RampAlongXAndNoGridNoLabelsNoRenaming) {
    auto op = create("Local Orientation II");
    choose(*op, kDerivative, "Derivative of Gaussian");
    Bytes ramp = generate(40, 30, [](int x, int) { return 3 * x; });
    Maps first = run(*op, ramp);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x) {
            EXPECT_EQ(first.orient(x, y), 91) << x << "," << y;
            EXPECT_EQ(first.coh(x, y), 255) << x << "," << y;
        }
    // The unnamed input keeps its empty name here, whereas "Local Orientation" changes it to ".".
    EXPECT_TRUE(ramp.name().isEmpty());
    // The grid has no effect; few orientations give no palette.
    setInt(*op, "grid discretization", 7);
    setInt(*op, "number of orientations", 8);
    Maps other = run(*op, ramp);
    setInt(*op, "grid discretization", 1);
    Maps again = run(*op, ramp);
    // These two runs differ in the grid alone, 7 against 1.
    EXPECT_EQ(pixels(other.orientation), pixels(again.orientation));
    // The first run used 180 orientations and this one 8, so equal maps show that the coherence
    // does not depend on the number of bins.
    EXPECT_EQ(pixels(other.coherence), pixels(first.coherence));
    LookupTable const plain;
    EXPECT_EQ(other.orientation.lookupTable().color(2), plain.color(2));
    EXPECT_EQ(other.orient(20, 15), 5);  // 90 degrees: bin 4 of 8
}

}  // namespace
