// Grey morphology as a host drives it: operators created by display name from the loaded module,
// images and values bound by key, results compared with plain window scans and with the composites'
// formulas over the host's own erosions, dilations, openings and closings.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "morphology/reference.h"
#include "support/host.h"

using namespace qvtest;
using morphtest::Bytes;

namespace {

using Byte = Image<unsigned char>;

char const* const kBoxOperators[] = {"Erosion", "Dilation", "Opening", "Closing"};
char const* const kComposites[] = {"White Cylindric Hat",           "Black Cylindric Hat",
                                   "Cylindric Hat Contrast",        "Morphological Skeleton",
                                   "Morphological Toggle Contrast", "Morphological Enchancement"};

std::vector<char const*> allOperators() {
    std::vector<char const*> names(std::begin(kBoxOperators), std::end(kBoxOperators));
    names.insert(names.end(), std::begin(kComposites), std::end(kComposites));
    names.push_back("Morphological Alternating Operator");
    return names;
}

// The alternating operator needs its two choices before it runs.
void prepare(ImagingOperator& op, char const* first = "Erosion", char const* second = "Dilation") {
    // Compared by display name, so the helper can be called for whatever operator a loop has at
    // hand: the others have no such choices and pass through unchanged.
    if (op.displayName() == "Morphological Alternating Operator") {
        choose(op, "first operator", first);
        choose(op, "second operator", second);
    }
}

// The named operator with the given window on a one-plane image.
Bytes filtered(char const* name, Bytes const& in, int width, int height, int boxWidth, int boxHeight) {
    // A new operator per call, so nothing carries over between results that are compared.
    // Iterations stays at its default of 1, which gives the alternating operator one pass: Erosion
    // at the given window, then Dilation at the window grown by the default step of 4.
    auto op = create(name);
    prepare(*op);
    setInt(*op, "box width", boxWidth);
    setInt(*op, "box height", boxHeight);
    Byte image = plane<unsigned char>(width, height, in);
    Byte out = runOnce(*op, image);
    EXPECT_EQ(out.width(), width);
    EXPECT_EQ(out.height(), height);
    return pixels(out);
}

// A picture drawn with '#' for `on` and '.' for `off`.
Bytes drawing(std::vector<std::string> const& rows, unsigned char on, unsigned char off) {
    // The rows are joined without separators, so they must be of equal length, that of the image
    // width, for the picture to line up. Whatever is not '#' counts as `off`.
    Bytes out;
    for (auto const& r : rows)
        for (char c : r) out.push_back(c == '#' ? on : off);
    return out;
}

Bytes map(Bytes const& a, std::function<int(int)> const& f) {
    Bytes out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = static_cast<unsigned char>(f(a[i]));
    return out;
}

int absDiff(int a, int b) { return a > b ? a - b : b - a; }

}  // namespace

TEST(GreyMorphology, NamesCategoriesPortsAndDefaults) {
    for (char const* name : allOperators()) {
        SCOPED_TRACE(name);
        auto op = create(name);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->category(), CategoryMorphology);
        EXPECT_EQ(op->library(), library());
        EXPECT_EQ(op->name().toUtf8(), "ImagingBoxOperator");
        bool const alternating = std::string(name) == "Morphological Alternating Operator";
        struct Port {
            char const* key;
            int type;
            int value;  // -1: a selectable without a choice
            char const* desc;
        };
        std::vector<Port> expected = {{"box width", TypeInt, 11, "the width of the convolution window"},
                                      {"box height", TypeInt, 11, "the height of the convolution window"},
                                      {"iterations", TypeInt, 1, "number of iterations"}};
        if (alternating) {
            expected.push_back({"step up", TypeInt, 4, "step up of the morphological mask"});
            expected.push_back({"first operator", TypeOperatorList, -1, "first operator"});
            expected.push_back({"second operator", TypeOperatorList, -1, "second operator"});
        }
        ASSERT_EQ(op->numParameters(), static_cast<int>(expected.size()));
        for (int i = 0; i < op->numParameters(); ++i) {
            OperatorProperty* p = op->parameter(i);
            Port const& e = expected[static_cast<std::size_t>(i)];
            EXPECT_EQ(p->name().toUtf8(), e.key);
            EXPECT_EQ(p->desc().toUtf8(), e.desc);
            EXPECT_EQ(p->type(), e.type);
            // A value of -1 marks a list that starts without a choice. Its selectables must still
            // be on offer, in this order. This is also why prepare() is called further down and
            // not before: a choice would make the null check fail.
            if (e.value >= 0) {
                ASSERT_NE(p->objectAs<IntValue>(), nullptr) << e.key;
                EXPECT_EQ(p->objectAs<IntValue>()->value, e.value) << e.key;
            } else {
                EXPECT_EQ(p->object(), nullptr) << e.key;
                std::vector<std::string> offered;
                for (int k = 0; k < p->numSelectables(); ++k)
                    offered.push_back(dynamic_cast<Operator*>(p->selectable(k))->displayName().toUtf8());
                EXPECT_EQ(offered, (std::vector<std::string>{"Erosion", "Dilation", "Opening", "Closing"}));
            }
        }
        ASSERT_EQ(op->numInputs(), 1);
        ASSERT_EQ(op->numOutputs(), 1);
        EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
        EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image");
        EXPECT_EQ(op->input(0)->type(), TypeImage);
        EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");
        EXPECT_EQ(op->output(0)->desc().toUtf8(), "output image");

        prepare(*op);
        // The default window of 11 x 11 is larger than this 3 x 2 image, so the run also shows
        // that an overhanging window is accepted. The output's name lists width, height and
        // iterations, and for the alternating operator the step as a fourth number.
        Byte in = plane<unsigned char>(3, 2, {1, 2, 3, 4, 5, 6}, "thumb");
        Byte out = runOnce(*op, in);
        std::string const suffix = alternating ? "[11,11,1,4]@thumb" : "[11,11,1]@thumb";
        EXPECT_EQ(out.name().toUtf8(), std::string(name) + suffix);
        EXPECT_EQ(in.name().toUtf8(), "thumb");
    }
}

TEST(GreyMorphology, ABrightPixelGrowsIntoTheWindowOrVanishes) {
    struct Case {
        char const* op;
        std::vector<std::string> in, expected;
        bool bright;  // '#' is the bright value on a dark ground, else the dark one on a bright ground
    };
    // Follow a 3 x 3 window through the opening: erosion keeps the centre of the 3 x 3 block
    // alone, and dilation grows it back to the block, while the single pixel in the corner is lost
    // in the erosion and has nothing to grow from. A closing does the same for dark spots on a
    // bright ground.
    std::vector<Case> const cases = {
        {"Dilation",
         {".....", ".....", "..#..", ".....", "....."},
         {".....", ".###.", ".###.", ".###.", "....."},
         true},
        {"Dilation",
         {"#....", ".....", ".....", ".....", "....."},
         {"##...", "##...", ".....", ".....", "....."},
         true},
        {"Dilation",
         {".....", ".....", ".....", ".....", "....#"},
         {".....", ".....", ".....", "...##", "...##"},
         true},
        {"Erosion", {".....", ".....", "..#..", ".....", "....."}, {".....", ".....", ".....", ".....", "....."}, true},
        {"Erosion",
         {".....", ".....", "..#..", ".....", "....."},
         {".....", ".###.", ".###.", ".###.", "....."},
         false},
        {"Opening", {".....", ".###.", ".###.", ".###.", "....#"}, {".....", ".###.", ".###.", ".###.", "....."}, true},
        {"Closing", {"#####", "#####", "##.##", "#####", "#####"}, {"#####", "#####", "#####", "#####", "#####"}, true},
        {"Closing",
         {"....#", ".....", ".....", ".....", "....."},
         {".....", ".....", ".....", ".....", "....."},
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.in[0] + "/" + c.in[1] + "/" + c.in[2]);
        unsigned char const on = c.bright ? 200 : 20, off = c.bright ? 20 : 200;
        EXPECT_EQ(filtered(c.op, drawing(c.in, on, off), 5, 5, 3, 3), drawing(c.expected, on, off));
    }
}

// An even side 2r reads r pixels before and r - 1 after, but at the first pixel r after as well.
TEST(GreyMorphology, EvenWindowReadsTwoBeforeAndOneAfter) {
    struct Case {
        int dark;
        char const* expected;
    };
    // With side 4, r is 2 and pixel x reads x - 2 to x + 1. A dark pixel at 2 therefore reaches x
    // = 1 to 4, and x = 0 as well, since the first pixel also reads 2 after itself: five in a row.
    // Dark at 3 is beyond that reach, which leaves x = 2 to 5.
    Case const cases[] = {{2, "#####..."}, {3, "..####.."}, {5, "....####"}, {0, "###....."}, {7, "......##"}};
    for (Case const& c : cases) {
        std::string row(8, '.');
        row[static_cast<std::size_t>(c.dark)] = '#';
        Bytes const in = drawing({row}, 10, 90), expected = drawing({c.expected}, 10, 90);
        EXPECT_EQ(filtered("Erosion", in, 8, 1, 4, 1), expected) << "columns, dark at " << c.dark;
        // The same eight values as a single column, with the window turned, so the vertical pass
        // has to follow the same rule as the horizontal one.
        EXPECT_EQ(filtered("Erosion", in, 1, 8, 1, 4), expected) << "rows, dark at " << c.dark;
        // Since the largest of 100 - v is 100 minus the smallest v, the mirrored input must give
        // the mirrored answer, which checks the dilation's window without drawings of its own.
        EXPECT_EQ(filtered("Dilation", map(in, [](int v) { return 100 - v; }), 8, 1, 4, 1),
                  map(expected, [](int v) { return 100 - v; }))
            << "dilation, bright at " << c.dark;
    }
}

TEST(GreyMorphology, ErosionAndDilationScanTheirWindow) {
    struct Case {
        int width, height, boxWidth, boxHeight;
    };
    Case const cases[] = {{23, 17, 1, 1}, {23, 17, 3, 3}, {23, 17, 4, 6}, {40, 33, 11, 11}, {9, 7, 30, 25},
                          {1, 1, 11, 11}, {64, 3, 7, 2},  {5, 40, 1, 9},  {33, 35, 40, 33}};
    unsigned seed = 3;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " window " +
                     std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        Bytes const in = morphtest::randomBytes(c.width * c.height, ++seed);
        EXPECT_EQ(filtered("Erosion", in, c.width, c.height, c.boxWidth, c.boxHeight),
                  morphtest::erosion(in, c.width, c.height, c.boxWidth, c.boxHeight));
        EXPECT_EQ(filtered("Dilation", in, c.width, c.height, c.boxWidth, c.boxHeight),
                  morphtest::dilation(in, c.width, c.height, c.boxWidth, c.boxHeight));
        EXPECT_EQ(filtered("Opening", in, c.width, c.height, c.boxWidth, c.boxHeight),
                  morphtest::dilation(morphtest::erosion(in, c.width, c.height, c.boxWidth, c.boxHeight), c.width,
                                      c.height, c.boxWidth, c.boxHeight));
        EXPECT_EQ(filtered("Closing", in, c.width, c.height, c.boxWidth, c.boxHeight),
                  morphtest::erosion(morphtest::dilation(in, c.width, c.height, c.boxWidth, c.boxHeight), c.width,
                                     c.height, c.boxWidth, c.boxHeight));
    }
}

// Laws of grey morphology with centred (odd) windows.
TEST(GreyMorphology, DualityOrderAndIdempotence) {
    // These laws need a window centred on its pixel. With side 2 a pixel reads itself and the one
    // before, so the row 5 5 0 erodes to 5 5 0 and the dilation then gives 5 at the last pixel,
    // above the input's 0.
    int const w = 31, h = 26;
    Bytes const x = morphtest::randomBytes(w * h, 17, 8);
    Bytes const inverse = map(x, [](int v) { return 255 - v; });
    auto const invert = [](Bytes const& b) { return map(b, [](int v) { return 255 - v; }); };
    for (auto [bw, bh] : {std::pair{3, 3}, std::pair{5, 9}, std::pair{11, 1}}) {
        SCOPED_TRACE(std::to_string(bw) + "x" + std::to_string(bh));
        Bytes const opened = filtered("Opening", x, w, h, bw, bh), closed = filtered("Closing", x, w, h, bw, bh);
        // Eroding the negative is the negative of the dilation, as 255 - v turns minima into
        // maxima; the next line says the same for closing and opening.
        EXPECT_EQ(filtered("Erosion", inverse, w, h, bw, bh), invert(filtered("Dilation", x, w, h, bw, bh)));
        EXPECT_EQ(filtered("Closing", inverse, w, h, bw, bh), invert(opened));
        // Applied a second time, an opening or a closing must change nothing. The opening may not
        // raise a pixel and the closing may not lower one, which the loop checks pixel by pixel.
        EXPECT_EQ(filtered("Opening", opened, w, h, bw, bh), opened);
        EXPECT_EQ(filtered("Closing", closed, w, h, bw, bh), closed);
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_LE(opened[i], x[i]) << i;
            ASSERT_GE(closed[i], x[i]) << i;
        }
    }
}

TEST(GreyMorphology, FlatImageGivesTheFlatValuesOfEachOperator) {
    struct Case {
        char const* name;
        int expected;  // -1: the input value
    };
    // On a flat image erosion, dilation, opening and closing equal the input. The differences
    // behind the hats and the skeleton are then 0, and the black hat, which is 255 minus its
    // difference, ends at 255. The enhancement finds no range to stretch and keeps the value.
    Case const cases[] = {{"Erosion", -1},
                          {"Dilation", -1},
                          {"Opening", -1},
                          {"Closing", -1},
                          {"White Cylindric Hat", 0},
                          {"Black Cylindric Hat", 255},
                          {"Cylindric Hat Contrast", -1},
                          {"Morphological Skeleton", 0},
                          {"Morphological Toggle Contrast", -1},
                          {"Morphological Enchancement", -1},
                          {"Morphological Alternating Operator", -1}};
    for (Case const& c : cases)
        for (int value : {0, 77, 255}) {
            Bytes const flat(12 * 7, static_cast<unsigned char>(value));
            EXPECT_EQ(filtered(c.name, flat, 12, 7, 5, 4), Bytes(flat.size(), c.expected < 0 ? value : c.expected))
                << c.name << " on " << value;
        }
}

// Each composite against its formula over the host's own erosion, dilation, opening and closing of
// the same image and window.
TEST(GreyMorphology, CompositesFollowTheirFormulas) {
    struct Window {
        int width, height;
    };
    using Formula = std::function<int(int x, int ero, int dil, int open, int close)>;
    // The formula gets the input pixel and the four filtered values at the same place, in the
    // order in which the loop passes them: erosion, dilation, opening, closing. Each lambda names
    // just those it uses.
    struct Case {
        char const* name;
        Formula f;
    };
    // The contrast's sum is capped at 255 before the cast to a byte. In the toggle the comparison
    // is strict, so a pixel midway between opening and closing takes the closing: for 50 between
    // 40 and 60 both gaps are 10 and the result is 60.
    std::vector<Case> const cases = {
        {"White Cylindric Hat", [](int x, int, int, int o, int) { return absDiff(x, o); }},
        {"Black Cylindric Hat", [](int x, int, int, int, int k) { return 255 - absDiff(x, k); }},
        {"Cylindric Hat Contrast", [](int x, int, int, int o, int) { return std::min(x + absDiff(x, o), 255); }},
        {"Morphological Skeleton", [](int x, int e, int d, int, int) { return std::min(x - e, d - x); }},
        {"Morphological Toggle Contrast", [](int x, int, int, int o, int k) { return x - o > k - x ? o : k; }},
        {"Morphological Enchancement",
         [](int x, int lo, int hi, int, int) {
             // Integer division: a range of 3 gives 85, and a pixel one step above `lo` becomes
             // 85. A range of 100 gives 2. From 128 on the quotient is 1 and the pixel is kept, as
             // on a flat window, where z is set to 1 to avoid dividing by zero. Since z * (hi -
             // lo) is at most 255, the stretched value fits a byte.
             int const z = hi == lo ? 1 : 255 / (hi - lo);
             return z <= 1 ? x : (x - lo) * z;
         }},
    };
    int const w = 29, h = 23;
    for (Window win : {Window{3, 3}, Window{5, 4}, Window{11, 11}, Window{2, 7}}) {
        for (int levels : {256, 6}) {
            Bytes const x = morphtest::randomBytes(w * h, static_cast<unsigned>(levels + win.width), levels);
            // The four box results come from the operators under their own names, so a composite
            // is held to what the host would get by combining them. Whether those four are right
            // in themselves is settled by the test against the window scans above.
            Bytes const e = filtered("Erosion", x, w, h, win.width, win.height);
            Bytes const d = filtered("Dilation", x, w, h, win.width, win.height);
            Bytes const o = filtered("Opening", x, w, h, win.width, win.height);
            Bytes const k = filtered("Closing", x, w, h, win.width, win.height);
            for (Case const& c : cases) {
                Bytes expected(x.size());
                for (std::size_t i = 0; i < x.size(); ++i)
                    expected[i] = static_cast<unsigned char>(c.f(x[i], e[i], d[i], o[i], k[i]));
                EXPECT_EQ(filtered(c.name, x, w, h, win.width, win.height), expected)
                    << c.name << " window " << win.width << "x" << win.height << ", " << levels << " levels";
            }
        }
    }
}

// A plane too large for the cache between two whole passes (over 8 MiB) takes the passes stepping
// together, and the hats take each row as soon as it is final: the same formulas, apart and in place.
TEST(GreyMorphology, LargePlanesGiveTheSameCompositions) {
    // 3001 x 2800 is 8,402,800 bytes, just above 8 MiB, which is 8,388,608. A smaller plane could
    // drop below the limit, and the test would then repeat what the small images already cover.
    int const w = 3001, h = 2800, side = 11;
    Bytes const x = morphtest::randomBytes(w * h, 77);
    Bytes const o = filtered("Opening", x, w, h, side, side);
    Bytes const k = filtered("Closing", x, w, h, side, side);
    Bytes const e = filtered("Erosion", x, w, h, side, side);
    Bytes const d = filtered("Dilation", x, w, h, side, side);
    // The opening and the closing must match their two passes run as separate operators. Comparing
    // inside EXPECT_TRUE reports a mismatch without printing the vectors.
    EXPECT_TRUE(o == filtered("Dilation", e, w, h, side, side));
    EXPECT_TRUE(k == filtered("Erosion", d, w, h, side, side));
    Bytes white(x.size()), black(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        white[i] = static_cast<unsigned char>(absDiff(x[i], o[i]));
        black[i] = static_cast<unsigned char>(255 - absDiff(x[i], k[i]));
    }
    for (auto const& [name, expected] :
         {std::pair{"White Cylindric Hat", &white}, std::pair{"Black Cylindric Hat", &black}}) {
        EXPECT_TRUE(filtered(name, x, w, h, side, side) == *expected) << name;
        auto op = create(name);
        setInt(*op, "box width", side);
        setInt(*op, "box height", side);
        Byte image = plane<unsigned char>(w, h, x);
        op->setInput("input image", &image);
        // Input and output are one object here: the hat still needs the original pixel when it
        // forms the difference, so it must read a pixel before the result is written over it.
        op->setOutput("output image", &image);
        op->execute();
        op->setInput("input image", nullptr);
        op->setOutput("output image", nullptr);
        EXPECT_TRUE(pixels(image) == *expected) << name << " in place";
    }
}

TEST(GreyMorphology, PlanesOneByOneAndInPlace) {
    int const w = 13, h = 9;
    std::vector<Bytes> planes;
    for (unsigned p = 0; p < 3; ++p) planes.push_back(morphtest::randomBytes(w * h, 40 + p));
    for (char const* name : allOperators()) {
        SCOPED_TRACE(name);
        auto op = create(name);
        prepare(*op);
        setInt(*op, "box width", 4);
        setInt(*op, "box height", 3);
        Byte colour(3, w, h, 0);
        // The three planes hold different random bytes, so a result that mixed up or repeated
        // planes could not match the comparison with single-plane runs below.
        for (int p = 0; p < 3; ++p) std::copy(planes[p].begin(), planes[p].end(), colour.channels[p]->data);
        colour.setName("rgb");
        Byte const separate = runOnce(*op, colour);
        ASSERT_EQ(separate.numChannels(), 3);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(pixels(separate, p), filtered(name, planes[p], w, h, 4, 3)) << p;
        // The input object as the output.
        op->setInput("input image", &colour);
        op->setOutput("output image", &colour);
        op->execute();
        op->setInput("input image", nullptr);
        op->setOutput("output image", nullptr);
        ASSERT_EQ(colour.numChannels(), 3);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(pixels(colour, p), pixels(separate, p)) << p;
        // In place, the new name must be built from the old one before it is replaced: for the
        // Erosion both runs give "Erosion[4,3,1]@rgb".
        EXPECT_EQ(colour.name().toUtf8(), separate.name().toUtf8());
    }
}

// One pass whatever "iterations" holds; the composites hand it on to their box operators.
TEST(GreyMorphology, IterationsDoNotRepeatThePass) {
    int const w = 17, h = 12;
    Bytes const x = morphtest::randomBytes(w * h, 23);
    for (char const* name : allOperators()) {
        if (std::string(name) == "Morphological Alternating Operator") continue;  // its passes
        Bytes const once = filtered(name, x, w, h, 3, 3);
        // 0 and -2 would suppress the pass and 3 would repeat it if the value were used as a
        // count; with the Erosion three passes would reach further than one. The result for the
        // default of 1 is the measure for all three.
        for (int iterations : {0, -2, 3}) {
            auto op = create(name);
            setInt(*op, "box width", 3);
            setInt(*op, "box height", 3);
            setInt(*op, "iterations", iterations);
            Byte in = plane<unsigned char>(w, h, x);
            EXPECT_EQ(pixels(runOnce(*op, in)), once) << name << " with " << iterations << " iterations";
        }
    }
}

TEST(GreyMorphology, AnImageWithoutPlanesGivesOneWithoutPlanes) {
    for (char const* name : allOperators()) {
        auto op = create(name);
        prepare(*op);
        Byte empty;
        empty.setName("none");
        Byte out = plane<unsigned char>(2, 2, Bytes(4, 1));
        op->setInput("input image", &empty);
        op->setOutput("output image", &out);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), -1) << name;
        EXPECT_EQ(out.numChannels(), 0) << name;
        op->setInput("input image", nullptr);
        op->setOutput("output image", nullptr);
    }
}

TEST(GreyMorphology, RefusesMissingPortsAndEmptyWindows) {
    for (char const* name : allOperators()) {
        SCOPED_TRACE(name);
        struct Case {
            char const* what;
            std::function<void(ImagingOperator&)> spoil;
            int code;
        };
        std::vector<Case> const cases = {
            {"box width 0", [](ImagingOperator& op) { setInt(op, "box width", 0); }, ImagingOperator::ParameterError},
            {"box height -3", [](ImagingOperator& op) { setInt(op, "box height", -3); },
             ImagingOperator::ParameterError},
            {"no iterations", [](ImagingOperator& op) { op.setParameter("iterations", nullptr); },
             ImagingOperator::ParameterError},
            {"no input", [](ImagingOperator& op) { op.setInput("input image", nullptr); }, ImagingOperator::InputError},
            {"no output", [](ImagingOperator& op) { op.setOutput("output image", nullptr); },
             ImagingOperator::OutputError},
        };
        for (Case const& c : cases) {
            auto op = create(name);
            // Needed here as well: without its choices the alternating operator would refuse with
            // the same ParameterError, and the window cases would pass for the wrong reason.
            prepare(*op);
            Byte in = plane<unsigned char>(4, 4, Bytes(16, 9), "in"),
                 out = plane<unsigned char>(2, 2, Bytes(4, 5), "out");
            op->setInput("input image", &in);
            op->setOutput("output image", &out);
            c.spoil(*op);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), c.code) << c.what;
            // Pixels and name of the output must survive a refusal, so the checks have to come
            // before the output is first changed. With 2 x 2 pixels against the input's 4 x 4,
            // even an early resizing would show.
            EXPECT_EQ(pixels(out), Bytes(4, 5)) << c.what << ": the output was touched";
            EXPECT_EQ(out.name().toUtf8(), "out") << c.what;
            op->setInput("input image", nullptr);
            op->setOutput("output image", nullptr);
        }
    }
}

TEST(MorphologicalAlternating, RunsTheChoicesOnGrowingWindows) {
    int const w = 27, h = 21;
    Bytes const x = morphtest::randomBytes(w * h, 5, 16);
    auto ero = [&](Bytes const& b, int bw, int bh) { return morphtest::erosion(b, w, h, bw, bh); };
    auto dil = [&](Bytes const& b, int bw, int bh) { return morphtest::dilation(b, w, h, bw, bh); };
    struct Case {
        char const* first;
        char const* second;
        int step, passes;
        Bytes expected;
    };
    // Read the nested calls from the inside out. In pass k, counted from 0, the first choice runs
    // at the start window plus k steps and the second at k + 1 steps. With 3 x 4 and step 2 that
    // gives 3 x 4, 5 x 6, then 5 x 6, 7 x 8. A negative step shrinks the windows in the same way:
    // 3 x 4, 2 x 3, 2 x 3, 1 x 2. With 0 passes the input comes out unchanged.
    std::vector<Case> const cases = {
        {"Erosion", "Dilation", 2, 2, dil(ero(dil(ero(x, 3, 4), 5, 6), 5, 6), 7, 8)},
        {"Dilation", "Dilation", 1, 1, dil(dil(x, 3, 4), 4, 5)},
        {"Erosion", "Dilation", 0, 2, dil(ero(dil(ero(x, 3, 4), 3, 4), 3, 4), 3, 4)},
        {"Opening", "Closing", -1, 2,
         ero(dil(dil(ero(ero(dil(dil(ero(x, 3, 4), 3, 4), 2, 3), 2, 3), 2, 3), 2, 3), 1, 2), 1, 2)},
        {"Erosion", "Dilation", 7, 0, x},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", " + c.second + ", step " + std::to_string(c.step) + ", " +
                     std::to_string(c.passes) + " passes");
        auto op = create("Morphological Alternating Operator");
        prepare(*op, c.first, c.second);
        setInt(*op, "box width", 3);
        setInt(*op, "box height", 4);
        setInt(*op, "step up", c.step);
        setInt(*op, "iterations", c.passes);
        Byte in = plane<unsigned char>(w, h, x, "x");
        Byte out = runOnce(*op, in);
        EXPECT_EQ(pixels(out), c.expected);
        EXPECT_EQ(out.name().toUtf8(), "Morphological Alternating Operator[3,4," + std::to_string(c.passes) + "," +
                                           std::to_string(c.step) + "]@x");
        EXPECT_EQ(pixels(in), x);
    }
}

// Windows that outgrow the image: the window is clipped to the image, so a side of 2n - 1 already
// reaches every pixel of a line of n from every pixel, and any longer side gives what that one gives.
// The reference scans each pass with its sides cut to that; the operator runs the windows as they
// grow, over thousands of passes, on lines, columns and small blocks, also where a pass flattens
// the image (from which on every further pass must leave it) and on a one-pixel image.
TEST(MorphologicalAlternating, WindowsBeyondTheImageGiveWhatTheImageSizedOnesGive) {
    struct Shape {
        int w, h;
    };
    struct Choices {
        char const* first;
        char const* second;
    };
    auto reference = [](char const* name, Bytes const& b, int w, int h, int bw, int bh) {
        // For a line of 5 pixels the cut is at 9, a window that reads 4 to either side and so
        // covers the line even from its ends.
        bw = std::min(bw, 2 * w - 1);
        bh = std::min(bh, 2 * h - 1);
        std::string const op = name;
        if (op == "Erosion") return morphtest::erosion(b, w, h, bw, bh);
        if (op == "Dilation") return morphtest::dilation(b, w, h, bw, bh);
        if (op == "Opening") return morphtest::dilation(morphtest::erosion(b, w, h, bw, bh), w, h, bw, bh);
        return morphtest::erosion(morphtest::dilation(b, w, h, bw, bh), w, h, bw, bh);
    };
    for (Shape s : {Shape{1, 1}, Shape{1, 6}, Shape{7, 1}, Shape{5, 4}, Shape{2, 9}})
        for (Choices c : {Choices{"Erosion", "Dilation"}, Choices{"Dilation", "Erosion"}, Choices{"Opening", "Closing"},
                          Choices{"Closing", "Opening"}})
            for (int step : {1, 0, 4}) {
                SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + ", " + c.first + ", " + c.second +
                             ", step " + std::to_string(step));
                int const passes = step == 0 ? 40 : 3000;  // fixed windows: every pass runs
                Bytes const x = morphtest::randomBytes(s.w * s.h, static_cast<unsigned>(s.w * 31 + s.h), 8);
                Bytes expected = x;
                // Passes on windows cut to the image: from the side that covers it on, each pass
                // repeats the one before on the same image, so the loop stops where nothing changes.
                for (int k = 0; k < passes; ++k) {
                    Bytes const before = expected;
                    int const side = 1 + k * step;
                    expected = reference(c.first, expected, s.w, s.h, side, side + 1);
                    // The second choice is one step ahead of the first, as in the operator. The
                    // height is one more than the width throughout, because the run below starts
                    // from 1 x 2.
                    expected = reference(c.second, expected, s.w, s.h, side + step, side + step + 1);
                    // An unchanged image alone is no reason to stop, as a larger window might
                    // still alter it. For 5 x 4 the loop may stop from side 10 on, where the cut
                    // above makes further windows alike.
                    if (expected == before && side >= 2 * std::max(s.w, s.h)) break;
                }
                auto op = create("Morphological Alternating Operator");
                prepare(*op, c.first, c.second);
                setInt(*op, "box width", 1);
                setInt(*op, "box height", 2);
                setInt(*op, "step up", step);
                setInt(*op, "iterations", passes);
                Byte in = plane<unsigned char>(s.w, s.h, x, "x");
                EXPECT_EQ(pixels(runOnce(*op, in)), expected);
            }
    // The default windows grown 65536 times on one pixel.
    auto op = create("Morphological Alternating Operator");
    prepare(*op, "Opening", "Closing");
    // The last window has a side of 11 + 65536 * 4 = 262155, still within int, so the run is
    // accepted and a single pixel keeps its value.
    setInt(*op, "iterations", 65536);
    Byte in = plane<unsigned char>(1, 1, {77}, "x");
    Byte out = runOnce(*op, in);
    EXPECT_EQ(pixels(out), Bytes{77});
    EXPECT_EQ(out.name().toUtf8(), "Morphological Alternating Operator[11,11,65536,4]@x");
}

TEST(MorphologicalAlternating, RefusesMissingChoicesAndWindowsThatLeaveTheRange) {
    struct Case {
        char const* what;
        char const* first;  // null: no choice
        char const* second;
        int box, step, passes;
    };
    // The refusal depends on the last window, that of the second choice in the last pass: box +
    // passes * step. 11 with step -4 over 3 passes ends at -1, and 8 over 2 passes at 0. With
    // INT_MAX / 4, which is 536870911, four steps already take 11 to 2147483655, above INT_MAX.
    Case const cases[] = {
        {"no choices", nullptr, nullptr, 11, 4, 1},
        {"no first choice", nullptr, "Dilation", 11, 4, 1},
        {"no second choice", "Erosion", nullptr, 11, 4, 1},
        {"a step that shrinks the last window to -1", "Erosion", "Dilation", 11, -4, 3},
        {"a step that shrinks the last window to 0", "Erosion", "Dilation", 8, -4, 2},
        {"windows beyond the int range", "Erosion", "Dilation", 11, INT_MAX, 1},
        {"windows beyond the int range after many passes", "Erosion", "Dilation", 11, INT_MAX / 4, 5},
    };
    for (Case const& c : cases) {
        auto op = create("Morphological Alternating Operator");
        if (c.first) choose(*op, "first operator", c.first);
        if (c.second) choose(*op, "second operator", c.second);
        // Only the width is set; the height stays at its default of 11. In the case that ends at 0
        // the height still ends at 3, so one side is enough for the refusal.
        setInt(*op, "box width", c.box);
        setInt(*op, "step up", c.step);
        setInt(*op, "iterations", c.passes);
        Byte in = plane<unsigned char>(4, 3, Bytes(12, 1)), out = plane<unsigned char>(1, 1, {42});
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError) << c.what;
        EXPECT_EQ(pixels(out), Bytes{42}) << c.what;
        op->setInput("input image", nullptr);
        op->setOutput("output image", nullptr);
    }
    // A window that shrinks to exactly 1 is still a window.
    auto op = create("Morphological Alternating Operator");
    prepare(*op);
    setInt(*op, "box width", 9);
    setInt(*op, "box height", 9);
    // 9 - 2 * 4 = 1: the passes run at 9 and 5, then at 5 and 1. The image is flat, so the
    // expected pixels do not depend on the windows and the test is about acceptance.
    setInt(*op, "step up", -4);
    setInt(*op, "iterations", 2);
    Byte in = plane<unsigned char>(4, 3, Bytes(12, 6));
    EXPECT_EQ(pixels(runOnce(*op, in)), Bytes(12, 6));
}

TEST(MorphologicalAlternating, ChoicesMustBeBoxOperators) {
    auto op = create("Morphological Alternating Operator");
    auto gaussian = create("Gaussian");
    auto average = create("Average");
    Byte in = plane<unsigned char>(6, 5, morphtest::randomBytes(30, 2)), out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    choose(*op, "second operator", "Dilation");
    // Bound directly as an object, since the Gaussian is not among the offered selectables. The
    // second choice is valid, so the refusal can be laid to this one.
    op->setParameter("first operator", gaussian.get());
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError) << "not a box operator";
    // Any operator of the box family is run as the choices are.
    op->setParameter("first operator", average.get());
    setInt(*op, "box width", 3);
    setInt(*op, "box height", 3);
    // With a step of 0 the Dilation runs at the same 3 x 3 window as the Average; the default step
    // of 4 would give it 7 x 7 and the comparison below would not fit.
    setInt(*op, "step up", 0);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), -1);
    // The average runs from its own values again: the same 3 x 3 window, set by the host.
    setInt(*average, "box width", 3);
    setInt(*average, "box height", 3);
    Byte averaged;
    average->setInput("input image", &in);
    average->setOutput("output image", &averaged);
    average->execute();
    EXPECT_EQ(pixels(out), morphtest::dilation(pixels(averaged), 6, 5, 3, 3));
    average->setInput("input image", nullptr);
    average->setOutput("output image", nullptr);
    op->setInput("input image", nullptr);
    op->setOutput("output image", nullptr);
}

// A chosen operator gets back the parameter objects it held before a run, after the run and after a
// failure, and keeps no pointer to the run's images: reached by the host afterwards, it runs from its
// own values.
TEST(MorphologicalAlternating, ChoicesKeepTheirOwnValuesAfterEachRun) {
    auto op = create("Morphological Alternating Operator");
    char const* const keys[] = {"box width", "box height", "iterations"};
    // Pointers are collected, not numbers: a run that left a different object with an equal value
    // bound would still be noticed.
    auto const objectsOf = [&](ImagingOperator& member) {
        std::vector<Object*> objects;
        for (char const* key : keys) objects.push_back(member.parameter(WString(key))->object());
        return objects;
    };
    auto const expectOwn = [&](ImagingOperator& member, std::vector<Object*> const& own, char const* when) {
        std::string const name = member.displayName().toUtf8();
        EXPECT_EQ(objectsOf(member), own) << name << " " << when;
        EXPECT_EQ(member.input(WString("input image"))->object(), nullptr) << name << " " << when;
        EXPECT_EQ(member.output(WString("output image"))->object(), nullptr) << name << " " << when;
    };
    auto* erosion = dynamic_cast<ImagingOperator*>(choose(*op, "first operator", "Erosion"));
    auto* opening = dynamic_cast<ImagingOperator*>(choose(*op, "second operator", "Opening"));
    ASSERT_NE(erosion, nullptr);
    ASSERT_NE(opening, nullptr);
    // 3 x 5 is a window the run itself does not use: its erosions work at 2 x 11 and 6 x 15.
    // Pixels that match 3 x 5 later therefore prove that the member's own values are back.
    setInt(*erosion, "box width", 3);
    setInt(*erosion, "box height", 5);
    std::vector<Object*> const ownErosion = objectsOf(*erosion), ownOpening = objectsOf(*opening);
    int const w = 9, h = 8;
    Bytes const x = morphtest::randomBytes(w * h, 8);
    Byte in = plane<unsigned char>(w, h, x), out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    setInt(*op, "iterations", 2);
    setInt(*op, "box width", 2);
    op->execute();
    expectOwn(*erosion, ownErosion, "after a run");
    expectOwn(*opening, ownOpening, "after a run");
    EXPECT_EQ(pixels(runOnce(*erosion, in)), morphtest::erosion(x, w, h, 3, 5));

    // The second choice fails on its window (an average of a window beyond any plane).
    auto average = create("Average");
    std::vector<Object*> const ownAverage = objectsOf(*average);
    op->setParameter("second operator", average.get());
    // The step is chosen so that the second window, 1073741826 wide, still fits int. The sum does
    // not overflow, and the error comes from the Average itself, whose turn follows that of the
    // Erosion at 2 x 11. Both choices must then get their own objects back.
    setInt(*op, "step up", 1 << 30);
    setInt(*op, "iterations", 1);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
    expectOwn(*erosion, ownErosion, "after a failure");
    expectOwn(*average, ownAverage, "after a failure");
    op->setInput("input image", nullptr);
    op->setOutput("output image", nullptr);
    EXPECT_EQ(pixels(runOnce(*erosion, in)), morphtest::erosion(x, w, h, 3, 5));
}
