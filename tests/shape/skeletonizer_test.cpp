// "Binary Skeletonizer" as a host drives it: the worked shapes, and every output against a plain
// whole-image thinning loop and clean-up written from the definition.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/lookup_table.h"
#include "imagemodel/test_support.h"
#include "shape/fixtures.h"
#include "support/host.h"

using namespace qvtest;
using shapetest::Grid;
using shapetest::picture;

namespace {

using Bytes = Image<unsigned char>;

// Both grids come from plane 0 of one run: `counts` from "output image", `denoised` from "denoised
// image". Keeping the pair together lets a test compare the two results for the same input.
struct Skeleton {
    Grid counts, denoised;
};

// Each call makes its own operator, so no binding or result of an earlier shape can reach the
// next. The ports hold addresses of the local images, so the pixels are copied into grids before
// those images go out of scope.
Skeleton skeletonize(Grid const& g) {
    auto op = create("Binary Skeletonizer");
    Bytes in = plane<unsigned char>(g.width, g.height, shapetest::toBytes(g)), out, clean;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->setOutput("denoised image", &clean);
    op->execute();
    return {shapetest::fromBytes(out.width(), out.height(), pixels(out)),
            shapetest::fromBytes(clean.width(), clean.height(), pixels(clean))};
}

// A pixel is set when `inner` < distance <= `r`. The default of -1 keeps the centre itself, whose
// distance may be 0; a default of 0 would punch a hole there. With centre (20, 18) and radius 16,
// (36, 18) is set and (37, 18) is clear.
Grid disc(int w, int h, double cx, double cy, double r, double inner = -1) {
    Grid g(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double const d = std::hypot(x - cx, y - cy);
            g.at(x, y) = d <= r && d > inner ? 255 : 0;
        }
    return g;
}

}  // namespace

TEST(Skeletonizer, PortsAndCategory) {
    auto op = create("Binary Skeletonizer");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->category(), CategoryBinary);
    EXPECT_EQ(op->numParameters(), 0);
    // The port counts are asserted rather than expected because the lines below index ports
    // directly.
    ASSERT_EQ(op->numInputs(), 1);
    ASSERT_EQ(op->numOutputs(), 2);
    char const* const outputs[] = {"output image", "denoised image"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(op->output(i)->name().toUtf8(), outputs[i]);
        EXPECT_EQ(op->output(i)->desc().toUtf8(), outputs[i]);
        EXPECT_EQ(op->output(i)->type(), TypeImage);
    }
    EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
    EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image");
}

// Expected digits are the number of set pixels among a skeleton pixel's eight neighbours, so line
// ends show 1 and inner line pixels 2. An isolated pixel has none, and its 0 looks like
// background. In the cross, the centre and the four pixels around it each count 4; the clean-up
// clears the centre, and those four drop to 3.
TEST(Skeletonizer, WorkedShapes) {
    struct Case {
        char const* what;
        std::vector<std::string> input, counts, denoised;  // denoised empty: same as counts
    };
    std::vector<Case> const cases = {
        {"nothing", {"......", "......", "......"}, {"......", "......", "......"}, {}},
        {"an isolated pixel", {".....", "..#..", "....."}, {".....", ".....", "....."}, {}},
        {"a line of five", {".......", ".#####.", "......."}, {".......", ".12221.", "......."}, {}},
        {"a line filling the image", {"#####"}, {"12221"}, {}},
        {"a 5 x 5 square",
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
         {".......", ".......", ".......", "..121..", ".......", ".......", "......."},
         {}},
        {"a 3 x 8 rectangle",
         {"..........", ".########.", ".########.", ".########.", ".........."},
         {"..........", "..........", ".12222221.", "..........", ".........."},
         {}},
        {"a cross of arms three long",
         {".........", "....#....", "....#....", "....#....", ".#######.", "....#....", "....#....", "....#....",
          "........."},
         {".........", "....1....", "....2....", "....4....", ".1244421.", "....4....", "....2....", "....1....",
          "........."},
         {".........", "....1....", "....2....", "....3....", ".123.321.", "....3....", "....2....", "....1....",
          "........."}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Skeleton const s = skeletonize(picture(c.input));
        EXPECT_EQ(s.counts.px, picture(c.counts).px);
        EXPECT_EQ(s.denoised.px, picture(c.denoised.empty() ? c.counts : c.denoised).px);
    }
}

TEST(Skeletonizer, GreyValuesDoNotMatter) {
    std::mt19937 rng(17);
    Grid const shape = disc(24, 20, 11.5, 9.5, 8.0);
    Grid grey = shape;
    // The value stays within 1 to 255, so no shape pixel can turn into background, and zeros are
    // skipped so the outline is unchanged.
    for (int& v : grey.px)
        if (v) v = 1 + static_cast<int>(rng() % 255);
    Skeleton const a = skeletonize(shape), b = skeletonize(grey);
    EXPECT_EQ(a.counts.px, b.counts.px);
    EXPECT_EQ(a.denoised.px, b.denoised.px);
}

// The thinning visits only what changes; the plain loop passes over the whole image every time.
TEST(Skeletonizer, MatchesThePlainThinningLoopAndCleanUp) {
    // One generator feeds all the random fixtures in turn, so adding a draw early in the list
    // changes every random field after it.
    std::mt19937 rng(2024);
    // The last three of these leave pixels with no neighbours on some sides, and the full image
    // touches every border, which exercises the edge handling.
    std::vector<std::pair<std::string, Grid>> fixtures = {
        {"disc", disc(41, 37, 20, 18, 16)},
        {"ring", disc(40, 40, 19.5, 19.5, 17, 9)},
        {"full image", Grid(23, 11, 255)},
        {"one row", Grid(9, 1, 255)},
        {"one column", Grid(1, 9, 255)},
        {"one pixel", Grid(1, 1, 255)},
    };
    Grid band(40, 30), checker(16, 16), strokes(48, 32);
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x) {
            // The band climbs at a slope of 2/3, neither along an axis nor diagonal. Row 10 needs
            // |2x - 30| < 12, which sets x from 10 to 20.
            band.at(x, y) = std::abs(2 * x - 3 * y) < 12 ? 255 : 0;
            // An upright bar (x 4 to 9), a level bar (y 21 to 25) and a diagonal five pixels wide;
            // the level bar crosses both others, giving the skeleton junctions.
            strokes.at(x, y) = (x > 3 && x < 10) || (y > 20 && y < 26 && x < 40) || (std::abs(x - y - 12) < 3) ? 255 : 0;
        }
    // Set cells meet other set cells only at their corners, so connectivity here hangs on diagonal
    // neighbours.
    for (int y = 0; y < checker.height; ++y)
        for (int x = 0; x < checker.width; ++x) checker.at(x, y) = ((x / 2 + y / 2) % 2) ? 255 : 0;
    fixtures.push_back({"diagonal band", band});
    fixtures.push_back({"checkerboard of 2 x 2 cells", checker});
    fixtures.push_back({"strokes", strokes});
    // Two small fields whose skeletons hold the rarest four-neighbour clusters.
    fixtures.push_back({"cluster with E, NE, SW and S",
                        picture({".#..#.#", ".#.....", "#..#.#.", "##...##", "#.#####", "#######", ".#.##.#", ".#####."})});
    fixtures.push_back({"cluster with NW, W, S and SE",
                        picture({".###..##.", ".##..##.#", "..##..#..", ".##.##...", "##.######", "##...#...",
                                 "....#.###", "......##."})});
    for (int i = 0; i < 8; ++i) fixtures.push_back({"dense field", shapetest::randomGrid(rng, 30, 30, 0.6, false)});
    for (double density : {0.15, 0.45, 0.7, 0.9})
        for (int i = 0; i < 3; ++i)
            fixtures.push_back({"random " + std::to_string(density),
                                shapetest::randomGrid(rng, 8 + static_cast<int>(rng() % 40), 3 + static_cast<int>(rng() % 30),
                                                      density, true)});
    // Blobs: random discs over a smaller random field, the kind of shapes a binarised image holds.
    for (int i = 0; i < 6; ++i) {
        Grid blobs(50, 40);
        for (int k = 0; k < 7; ++k) {
            // Centres lie at x 4 to 45 and y 4 to 35 with radii 2 to 10, so a disc may run over
            // the border and is cut off there.
            Grid const d = disc(50, 40, 4 + rng() % 42, 4 + rng() % 32, 2 + rng() % 9);
            // Both grids are 50 x 40, so equal indices mean equal positions, and OR-ing 0 and 255
            // yields the union without any third value.
            for (std::size_t p = 0; p < d.px.size(); ++p) blobs.px[p] |= d.px[p];
        }
        fixtures.push_back({"blobs " + std::to_string(i), blobs});
    }

    for (auto const& [what, g] : fixtures) {
        SCOPED_TRACE(what);
        Grid const counts = shapetest::neighbourCounts(shapetest::thinned(g));
        Skeleton const s = skeletonize(g);
        EXPECT_EQ(s.counts.px, counts.px);
        // The expected clean-up starts from the reference counts, not the operator's, so an error
        // in the first output cannot hide one in the second.
        EXPECT_EQ(s.denoised.px, shapetest::denoised(counts).px);
    }
}

TEST(Skeletonizer, OtherPlanesPassThroughAndBothOutputsKeepTheInputsNameAndShowLabels) {
    Bytes in(3, 7, 3, 0);
    in.setName(WString("strokes"));
    // Row 1 of a 7-wide plane starts at index 7, so this sets indices 8 to 12, where 1, 2, 2, 2, 1
    // is expected below.
    for (int x = 1; x <= 5; ++x) in.channels[0]->data[7 + x] = 200;
    // Values differ at every position and between the two planes, so a shifted or swapped copy
    // would show.
    for (int i = 0; i < 21; ++i) {
        in.channels[1]->data[i] = static_cast<unsigned char>(i);
        in.channels[2]->data[i] = static_cast<unsigned char>(100 + i);
    }
    auto op = create("Binary Skeletonizer");
    Bytes out, clean;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->setOutput("denoised image", &clean);
    op->execute();
    LookupTable labels;
    labels.setPredefinedTable(8);
    for (Bytes const* o : {&out, &clean}) {
        ASSERT_EQ(o->numChannels(), 3);
        EXPECT_EQ(o->name().toUtf8(), "strokes");
        EXPECT_EQ(pixels(*o, 0), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(pixels(*o, 1), pixels(in, 1));
        EXPECT_EQ(pixels(*o, 2), pixels(in, 2));
        for (int i = 0; i < 256; ++i) EXPECT_EQ(o->lookupTable().color(i).word(), labels.color(i).word()) << i;
    }

    // The input may receive a result: it is read completely first.
    op->setOutput("denoised image", &in);
    op->execute();
    // `clean` was unbound before the second run and still holds the first run's result, which
    // serves as the reference for the overwritten input.
    EXPECT_EQ(pixels(in, 0), pixels(clean, 0));
    EXPECT_EQ(in.name().toUtf8(), "strokes");
}

TEST(Skeletonizer, RefusesMissingPortsAndImagesWithoutPlanes) {
    auto op = create("Binary Skeletonizer");
    Bytes in(1, 4, 4, 255), out(1, 2, 2, 9), clean(1, 2, 2, 9), empty;
    op->setOutput("output image", &out);
    op->setOutput("denoised image", &clean);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    op->setInput("input image", &in);
    // Each pass removes one output and then binds it again, so exactly one port is missing
    // whenever the error is checked.
    for (char const* key : {"output image", "denoised image"}) {
        op->setOutput(key, nullptr);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError) << key;
        op->setOutput(key, std::string(key) == "output image" ? &out : &clean);
    }
    EXPECT_EQ(pixels(out), std::vector<unsigned char>(4, 9));  // nothing written by a refused run
    op->setInput("input image", &empty);
    // An image without planes is reported by a plain int, which a handler for ExceptionEnum does
    // not match; hence the different helper.
    EXPECT_EQ(thrownInt([&] { op->execute(); }), 0);
}
