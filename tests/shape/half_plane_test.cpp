// "Closing By A Half Plane" and "Morphological Convex Hull" as a host drives them, against a plain
// sweep of the line template written from the definition.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imagemodel/test_support.h"
#include "shape/fixtures.h"
#include "support/host.h"

using namespace qvtest;
using shapetest::Grid;

namespace {

using Bytes = Image<unsigned char>;

// Drives two morphology operators, created by name, through their ports and compares the results
// with reference sweeps or hand-drawn grids. Test data lives in a Grid, which is turned into a
// one-plane byte image for the operator and back again for the comparison; run, with its short
// forms closing and hull, does this round trip. The tests cover ports and names, simple shapes
// worked out by hand, random images in many directions, directions at the limits of int, runs that
// write into their own input, and the errors raised for unusable settings or missing images.
Bytes imageOf(Grid const& g, char const* name = "") { return plane<unsigned char>(g.width, g.height, shapetest::toBytes(g), name); }

Grid gridOf(Bytes const& image) { return shapetest::fromBytes(image.width(), image.height(), pixels(image)); }

// The one-plane output of the named operator on g, with those integer parameters.
Grid run(char const* name, Grid const& g, std::vector<std::pair<char const*, int>> const& values) {
    // A new operator for each call, so parameters that are not listed have their defaults and
    // nothing carries over from an earlier run.
    auto op = create(name);
    for (auto const& [key, value] : values) setInt(*op, key, value);
    Bytes in = imageOf(g), out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->execute();
    EXPECT_EQ(out.numChannels(), 1);
    return gridOf(out);
}

Grid closing(Grid const& g, int dx, int dy) { return run("Closing By A Half Plane", g, {{"dx", dx}, {"dy", dy}}); }

// The default of 16 equals the operator's own default, which the ports test checks.
Grid hull(Grid const& g, int orientations = 16) {
    return run("Morphological Convex Hull", g, {{"orientations", orientations}});
}

// Boxes are drawn in order and may overlap. Both corners belong to the box, so {4, 3, 22, 15}
// covers 19 columns and 13 rows.
Grid filled(int w, int h, std::vector<std::vector<int>> const& boxes, int value = 255) {
    Grid g(w, h);
    for (auto const& b : boxes)  // x0, y0, x1, y1 inclusive
        for (int y = b[1]; y <= b[3]; ++y)
            for (int x = b[0]; x <= b[2]; ++x) g.at(x, y) = value;
    return g;
}

// The direction of the boundary line, with y growing downwards: (0, 21) is a vertical line and
// (21, 21) runs from top left to bottom right.
struct Direction {
    int dx, dy;
};
// Rows, columns, diagonals, steep and shallow slopes and negative senses, some with steps longer
// than the images are wide or high. (0, 0) is absent because it has no direction and is refused.
std::vector<Direction> const kDirections = {{0, 21},   {21, 21},  {21, 0},   {5, 21},  {-7, 3},  {3, -7},
                                            {100, -98}, {1, 100}, {100, 1},  {-21, -21}, {13, 21}, {21, -13},
                                            {0, -5},   {-5, 0},   {99, 100}, {70, -70}, {-1, 2},  {2, -1}};

}  // namespace

TEST(HalfPlane, PortsDefaultsCategoryAndOutputNames) {
    struct Case {
        char const* name;
        std::vector<std::vector<char const*>> parameters;  // key, description
        std::vector<int> defaults;
        char const* outputName;
    };
    std::vector<Case> const cases = {
        {"Closing By A Half Plane",
         {{"dx", "the width of the convolution window"}, {"dy", "the height of the convolution window"}},
         {21, 21},
         "Closing By A Half Plane[21,21]@thumb"},
        {"Morphological Convex Hull", {{"orientations", "the number of orientations"}}, {16},
         "Morphological Convex Hull[16]@thumb"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = create(c.name);
        // This and the count checks below are assertions that stop the test, because the lines
        // after them dereference the operator and index the expected tables.
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->category(), CategoryMorphology);
        ASSERT_EQ(op->numParameters(), static_cast<int>(c.parameters.size()));
        for (int i = 0; i < op->numParameters(); ++i) {
            OperatorProperty* p = op->parameter(i);
            EXPECT_EQ(p->name().toUtf8(), c.parameters[static_cast<std::size_t>(i)][0]);
            EXPECT_EQ(p->desc().toUtf8(), c.parameters[static_cast<std::size_t>(i)][1]);
            EXPECT_EQ(p->type(), TypeInt);
            ASSERT_NE(p->objectAs<IntValue>(), nullptr);
            EXPECT_EQ(p->objectAs<IntValue>()->value, c.defaults[static_cast<std::size_t>(i)]);
        }
        ASSERT_EQ(op->numInputs(), 1);
        ASSERT_EQ(op->numOutputs(), 1);
        EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
        EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image");
        EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");
        EXPECT_EQ(op->output(0)->desc().toUtf8(), "output image");

        // The output name is made of the operator's name, its parameter values in brackets and the
        // name of the input, hence an input with a name of its own.
        Bytes in = plane<unsigned char>(4, 3, std::vector<unsigned char>(12, 7), "thumb"), out;
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        op->execute();
        EXPECT_EQ(out.name().toUtf8(), c.outputName);
        EXPECT_EQ(pixels(out), std::vector<unsigned char>(12, 7));  // a flat image is its own closing
    }
}

TEST(HalfPlane, VerticalLinesFillBetweenColumnsToTheLowerValue) {
    Grid one(10, 6), two(10, 6), expectTwo(10, 6);
    // With vertical lines a pixel gets the lower of two maxima, one over its column and those to
    // the left, the other over its column and those to the right. Column 5 sees 200 on the left
    // and 120 on the right and becomes 120; column 8 sees nothing on its right and stays 0. A
    // single line therefore comes back unchanged.
    for (int y = 0; y < 6; ++y) {
        one.at(4, y) = 90;
        two.at(2, y) = 200;
        two.at(7, y) = 120;
        expectTwo.at(2, y) = 200;
        for (int x = 3; x <= 7; ++x) expectTwo.at(x, y) = 120;
    }
    EXPECT_EQ(closing(one, 0, 21).px, one.px);
    EXPECT_EQ(closing(two, 0, 21).px, expectTwo.px);
}

TEST(HalfPlane, ABrightPixelBecomesTheDigitalLineThroughIt) {
    Grid dot(9, 7);
    dot.at(3, 2) = 180;
    Grid column(9, 7), diagonal(9, 7);
    // The image is black but for one pixel, so only positions whose line passes through that pixel
    // have it on both sides. For (0, 21) that is column 3; for (21, 21) it is the pixels with x -
    // y = 1, as at (3, 2).
    for (int y = 0; y < 7; ++y) column.at(3, y) = 180;
    for (int y = 0; y < 7; ++y)
        if (y + 1 >= 0 && y + 1 < 9) diagonal.at(y + 1, y) = 180;  // top left to bottom right
    EXPECT_EQ(closing(dot, 0, 21).px, column.px);
    EXPECT_EQ(closing(dot, 21, 21).px, diagonal.px);
}

TEST(HalfPlane, MatchesThePlainTemplateSweepAndIgnoresTheSenseOfTheDirection) {
    std::mt19937 rng(11);
    struct Size {
        int w, h;
    };
    // Includes a single pixel, a single row and a single column, where lines leave the image
    // almost at once.
    for (Size s : {Size{1, 1}, Size{1, 7}, Size{7, 1}, Size{2, 3}, Size{13, 9}, Size{24, 31}}) {
        for (bool grey : {true, false}) {
            Grid const g = shapetest::randomGrid(rng, s.w, s.h, grey ? 1.0 : 0.08, grey);
            for (Direction d : kDirections) {
                SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " (" + std::to_string(d.dx) + "," +
                             std::to_string(d.dy) + ")");
                Grid const got = closing(g, d.dx, d.dy);
                EXPECT_EQ(got.px, shapetest::halfPlaneClosing(g, d.dx, d.dy).px);
                // Negating both steps gives the same line, so the result must be identical. No
                // entry of kDirections is INT_MIN, so the negation cannot overflow.
                EXPECT_EQ(closing(g, -d.dx, -d.dy).px, got.px);
            }
        }
    }
}

TEST(HalfPlane, ExtremeDirectionsAreLinesLikeAnyOther) {
    // Directions at the ends of the int range: their slopes on a small image are those of a row, a
    // column and an anti-diagonal, and nothing overflows on the way.
    struct Case {
        Direction extreme, same;
    };
    std::mt19937 rng(8);
    Grid const g = shapetest::randomGrid(rng, 19, 14, 0.1, true);
    // Over 19 columns a slope of 1 in 2^31 never reaches the next row, so (INT_MIN, 1) acts as a
    // row. INT_MAX and INT_MIN differ by one in magnitude, too little to leave the anti-diagonal
    // on this grid. The last pair is the main diagonal. Reversed directions are not tried here, as
    // negating INT_MIN overflows.
    for (Case c : {Case{{INT_MIN, 1}, {1, 0}}, Case{{1, INT_MIN}, {0, 1}}, Case{{INT_MAX, INT_MIN}, {1, -1}},
                   Case{{INT_MIN, INT_MIN}, {1, 1}}}) {
        SCOPED_TRACE(std::to_string(c.extreme.dx) + "," + std::to_string(c.extreme.dy));
        EXPECT_EQ(closing(g, c.extreme.dx, c.extreme.dy).px, closing(g, c.same.dx, c.same.dy).px);
    }
}

TEST(HalfPlane, ARunMayWriteIntoItsInputAndUsesOnlyTheFirstPlane) {
    std::mt19937 rng(5);
    Grid const g = shapetest::randomGrid(rng, 12, 10, 0.1, true);
    // Planes 1 and 2 are a constant 9 and only plane 0 holds the pattern, so a result that mixed
    // in another plane would differ from the expected grid.
    Bytes three(3, 12, 10, 9);
    three.channels[0]->copyData(*imageOf(g).channels[0]);
    three.setName(WString("rgb"));
    for (char const* name : {"Closing By A Half Plane", "Morphological Convex Hull"}) {
        SCOPED_TRACE(name);
        auto op = create(name);
        Bytes out;
        op->setInput("input image", &three);
        op->setOutput("output image", &out);
        op->execute();
        ASSERT_EQ(out.numChannels(), 1);
        // Computed from g and not from an image, so it stays valid when the second run overwrites
        // its own input. The arguments are the operators' defaults, since no parameter is set.
        Grid const expected = std::string(name) == "Morphological Convex Hull" ? shapetest::convexHull(g, 16)
                                                                               : shapetest::halfPlaneClosing(g, 21, 21);
        EXPECT_EQ(gridOf(out).px, expected.px);

        Bytes same = imageOf(g, "self");
        op->setInput("input image", &same);
        op->setOutput("output image", &same);
        op->execute();
        EXPECT_EQ(gridOf(same).px, expected.px);
        // Input and output are one object here, so the input's name has to survive into the new
        // name although the run replaces it.
        EXPECT_TRUE(same.name().toUtf8().ends_with("]@self")) << same.name().toUtf8();
        // The operator was created before these images and is destroyed after them; clearing the
        // ports leaves it without pointers to images that are gone.
        op->setInput("input image", nullptr);
        op->setOutput("output image", nullptr);
    }
}

TEST(ConvexHull, RectangleStaysAndAnLGainsItsTriangle) {
    Grid const rectangle = filled(30, 20, {{4, 3, 22, 15}});
    EXPECT_EQ(hull(rectangle).px, rectangle.px);

    // Arms: columns 5..9 of rows 5..34, rows 30..34 of columns 5..34. The hull adds the triangle under
    // the diagonal from the top of the upright arm (9, 5) to the end of the lying one (34, 30).
    Grid const l = filled(40, 40, {{5, 5, 9, 34}, {5, 30, 34, 34}});
    Grid const h = hull(l);
    // Compares the whole image, including the diagonal pixels that the loop below leaves
    // undecided.
    EXPECT_EQ(h.px, shapetest::convexHull(l, 16).px);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool const inBox = x >= 5 && x <= 34 && y >= 5 && y <= 34;
            bool const object = l.at(x, y) != 0;
            // Both ends of the diagonal, (9, 5) and (34, 30), have y - x = -4. Larger differences
            // lie on the side of the L and must be filled, smaller ones must stay black. So (20,
            // 17) is 255 and (21, 16) is 0, while (20, 16) lies on the line and gets -1, meaning
            // it is not checked here.
            bool const belowDiagonal = y - x >= -4 + 1, aboveDiagonal = y - x <= -4 - 1;
            int const expected = object || (inBox && belowDiagonal) ? 255 : !inBox || aboveDiagonal ? 0 : -1;
            if (expected >= 0) {
                EXPECT_EQ(h.at(x, y), expected) << x << "," << y;
            }
        }
}

TEST(ConvexHull, MatchesTheMinimumOverTheFanOfDirections) {
    std::mt19937 rng(3);
    for (int n : {1, 2, 5, 16, 33}) {
        for (bool grey : {true, false}) {
            SCOPED_TRACE(std::to_string(n) + (grey ? " grey" : " binary"));
            Grid const g = shapetest::randomGrid(rng, 21, 17, grey ? 0.3 : 0.05, grey);
            EXPECT_EQ(hull(g, n).px, shapetest::convexHull(g, n).px);
        }
    }
    // One orientation: vertical half planes only.
    Grid const g = shapetest::randomGrid(rng, 15, 12, 0.1, true);
    EXPECT_EQ(hull(g, 1).px, closing(g, 0, 21).px);
    // A single pixel has no neighbours to take a value from, so its 77 must come back.
    Grid const one(1, 1, 77);
    EXPECT_EQ(hull(one).px, one.px);
}

TEST(HalfPlane, RefusesWhatHasNoDirectionOrNoImage) {
    struct Case {
        char const* name;
        char const* key;
        int value;
    };
    for (Case c : {Case{"Closing By A Half Plane", "dx", 0}, Case{"Morphological Convex Hull", "orientations", 0},
                   Case{"Morphological Convex Hull", "orientations", -3}}) {
        SCOPED_TRACE(std::string(c.name) + " " + c.key + "=" + std::to_string(c.value));
        auto op = create(c.name);
        // dx = 0 alone is a valid vertical direction, because dy defaults to 21; both must be 0 to
        // leave no direction.
        if (std::string(c.key) == "dx") setInt(*op, "dy", 0);
        setInt(*op, c.key, c.value);
        // The output starts as 2 x 2 pixels of 42, a size and value the run would not produce, so
        // the check below shows that the error came before the output was touched.
        Bytes in(1, 5, 5, 1), out(1, 2, 2, 42);
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
        EXPECT_EQ(pixels(out), std::vector<unsigned char>(4, 42));  // untouched
    }
    for (char const* name : {"Closing By A Half Plane", "Morphological Convex Hull"}) {
        SCOPED_TRACE(name);
        auto op = create(name);
        // The three calls go through the failures one at a time: no input bound, an input without
        // planes, then a good input with the output removed. Each time the other port is in order,
        // so the error can be put down to one cause.
        Bytes empty, out;
        op->setOutput("output image", &out);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
        op->setInput("input image", &empty);
        EXPECT_EQ(thrownInt([&] { op->execute(); }), 0) << "no plane: the image model's error";
        Bytes in(1, 3, 3, 1);
        op->setInput("input image", &in);
        op->setOutput("output image", nullptr);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
    }
}
