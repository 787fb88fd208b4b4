// "Labeling" as a host drives it: the groups it hands out on "labels", read back by the host as the
// value type the module made, and the visualization it draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "imagemodel/test_support.h"
#include "operators/morphology/pixel_group.h"
#include "shape/fixtures.h"
#include "support/host.h"

using namespace qvtest;
using shapetest::Grid;
using shapetest::picture;

namespace {

using Bytes = Image<unsigned char>;

struct Labels {
    Grid drawn;
    PixelGroupVector groups;
    std::string name;
};

// One run of op on g, all three outputs read back; the groups go to `kept` when one is given (a host
// that keeps its list from run to run) and are copied from there.
template <typename Op>
Labels run(Op& op, Grid const& g, char const* name = "", PixelGroupVector* kept = nullptr) {
    Bytes in = plane<unsigned char>(g.width, g.height, shapetest::toBytes(g), name), out;
    Labels l;
    op.setInput("input image", &in);
    op.setOutput("output image", &out);
    op.setOutput("labels", kept ? kept : &l.groups);
    op.execute();
    if (kept) l.groups = *kept;
    l.drawn = shapetest::fromBytes(out.width(), out.height(), pixels(out));
    l.name = out.name().toUtf8();
    return l;
}

Labels label(Grid const& g, int colour = 255, char const* name = "") {
    auto op = create("Labeling");
    setInt(*op, "object color", colour);
    return run(*op, g, name);
}

}  // namespace

TEST(Labeling, PortsAndCategory) {
    auto op = create("Labeling");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->category(), CategoryBinary);
    ASSERT_EQ(op->numParameters(), 1);
    EXPECT_EQ(op->parameter(0)->name().toUtf8(), "object color");
    EXPECT_EQ(op->parameter(0)->desc().toUtf8(), "object color");
    EXPECT_EQ(op->parameter(0)->type(), TypeInt);
    EXPECT_EQ(op->parameter(0)->objectAs<IntValue>()->value, 255);
    ASSERT_EQ(op->numInputs(), 1);
    EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
    EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image for this operator");
    ASSERT_EQ(op->numOutputs(), 2);
    EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");
    EXPECT_EQ(op->output(0)->desc().toUtf8(), "visualization image");
    EXPECT_EQ(op->output(0)->type(), TypeImage);
    EXPECT_EQ(op->output(1)->name().toUtf8(), "labels");
    EXPECT_EQ(op->output(1)->desc().toUtf8(), "labels");
    EXPECT_EQ(op->output(1)->type(), TypePixelGroups);
}

TEST(Labeling, ASquareIsOneGroupWithItsCentreAndFrame) {
    Grid g(12, 12);
    for (int y = 4; y <= 6; ++y)
        for (int x = 4; x <= 6; ++x) g.at(x, y) = 255;
    Labels const l = label(g, 255, "fixture");
    EXPECT_EQ(l.name, "Labeling[255]@fixture");
    ASSERT_EQ(l.groups.size(), 1u);
    PixelGroup const& group = l.groups[0];
    ASSERT_EQ(group.size(), 9u);
    EXPECT_EQ(group[0].x, 4u);  // the seed comes first
    EXPECT_EQ(group[0].y, 4u);
    EXPECT_DOUBLE_EQ(group.centre.x, 5.0);
    EXPECT_DOUBLE_EQ(group.centre.y, 5.0);
    EXPECT_EQ(group.box.left, 4);
    EXPECT_EQ(group.box.right, 7);
    EXPECT_EQ(group.box.top, 4);
    EXPECT_EQ(group.box.bottom, 7);
    EXPECT_EQ(group.name().toUtf8(), "PixelGroup");
    std::unique_ptr<Point2D<double>> const centre(group.centerOfGravity());
    EXPECT_DOUBLE_EQ(centre->x, 5.0);
    EXPECT_DOUBLE_EQ(centre->y, 5.0);

    Grid expected(12, 12);
    for (int i = 3; i <= 7; ++i) expected.at(i, 3) = expected.at(i, 7) = expected.at(3, i) = expected.at(7, i) = 5;
    for (int y = 4; y <= 6; ++y)
        for (int x = 4; x <= 6; ++x) expected.at(x, y) = 1;
    expected.at(5, 5) = 255;
    EXPECT_EQ(l.drawn.px, expected.px);
}

TEST(Labeling, GroupsAreFourConnectedAndSeededOffTheBorder) {
    struct Case {
        char const* what;
        std::vector<std::string> input;
        int colour;
        std::vector<std::size_t> sizes;  // of the groups in the order found
    };
    std::vector<Case> const cases = {
        {"squares touching at a corner", {"......", ".##...", ".##...", "...##.", "...##.", "......"}, 255, {4, 4}},
        {"a lone pixel on the border", {"......", "......", "......", "......", "......", "......", "......",
                                        "#.....", "......"},
         255, {}},
        {"border pixels joined to an inner seed", {"#.....", "##....", "......"}, 255, {3}},
        {"a colour no byte holds", {"......", ".##...", "......"}, 300, {}},
        {"a negative colour", {"......", ".##...", "......"}, -1, {}},
        {"another grey value", {"......", ".77#7.", ".#....", "......"}, 7, {2, 1}},
        {"an image too small for seeds", {"##", "##"}, 255, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Labels const l = label(picture(c.input), c.colour);
        ASSERT_EQ(l.groups.size(), c.sizes.size());
        for (std::size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(l.groups[i].size(), c.sizes[i]) << i;
        if (c.sizes.empty()) {
            EXPECT_EQ(l.drawn.px, Grid(l.drawn.width, l.drawn.height).px);
        }
    }
}

TEST(Labeling, ColoursCycleThroughFifteenAndFramesStayInsideTheImage) {
    // Sixteen groups of two pixels, four to a row: the centre marks the left pixel, the right one
    // shows the group's colour.
    Grid g(22, 17);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) g.at(2 + 5 * c, 2 + 4 * r) = g.at(3 + 5 * c, 2 + 4 * r) = 255;
    Labels const l = label(g);
    ASSERT_EQ(l.groups.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        int const r = i / 4, c = i % 4;
        SCOPED_TRACE(i);
        EXPECT_EQ(l.drawn.at(2 + 5 * c, 2 + 4 * r), 255);
        EXPECT_EQ(l.drawn.at(3 + 5 * c, 2 + 4 * r), i % 15 + 1);
        EXPECT_EQ(l.drawn.at(1 + 5 * c, 1 + 4 * r), (i % 15 + 5) % 15);  // frame corner
    }
    EXPECT_EQ(l.drawn.at(3 + 5 * 3, 2 + 4 * 3), 1);  // the sixteenth group
    EXPECT_EQ(l.drawn.at(1 + 5 * 2, 1 + 4 * 2), 0);  // the eleventh group's frame

    // A group in the bottom right corner: no right edge beyond the image, no bottom edge on the last
    // row, and the top edge stops short of the last column.
    Labels const corner = label(picture({"........", "........", "........", ".....###", ".....###", ".....###"}));
    Grid const expected = picture({"........", "........", "....555.", "....5111", "....51*1", "....5111"});
    EXPECT_EQ(corner.drawn.px, expected.px);
}

// The visualization drawn plainly from the reference groups, group after group: points, centre, frame.
Grid drawnReference(Grid const& g, std::vector<shapetest::Group> const& groups) {
    Grid v(g.width, g.height);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        auto const& points = groups[i].points;
        int const c = static_cast<int>(i % 15) + 1;
        double sx = 0, sy = 0;
        int left = g.width, right = -1, top = g.height, bottom = -1;
        for (auto const& p : points) {
            v.at(p.x, p.y) = c;
            sx += p.x;
            sy += p.y;
            left = std::min(left, p.x - 1);
            right = std::max(right, p.x + 1);
            top = std::min(top, p.y - 1);
            bottom = std::max(bottom, p.y + 1);
        }
        double const n = static_cast<double>(points.size());
        v.at(static_cast<int>(sx / n), static_cast<int>(sy / n)) = 255;
        int const f = (c + 4) % 15;
        for (int x = std::max(left, 0); x < std::min(right, g.width - 1); ++x) {
            if (top >= 0) v.at(x, top) = f;
            if (bottom < g.height - 1) v.at(x, bottom) = f;
        }
        for (int y = std::max(top, 0); y <= std::min(bottom, g.height - 1); ++y) {
            if (left >= 0) v.at(left, y) = f;
            if (right < g.width) v.at(right, y) = f;
        }
    }
    return v;
}

// The groups in the reference's order with their points, centres and boxes, and the drawing.
void expectReferenceGroups(Labels const& l, Grid const& g, int colour) {
    auto const expected = shapetest::labels(g, colour);
    ASSERT_EQ(l.groups.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        PixelGroup const& got = l.groups[k];
        auto const& want = expected[k].points;
        ASSERT_EQ(got.size(), want.size()) << k;
        double sx = 0, sy = 0;
        int left = g.width, right = -1, top = g.height, bottom = -1;
        for (std::size_t p = 0; p < want.size(); ++p) {
            EXPECT_EQ(got[p].x, static_cast<unsigned>(want[p].x));
            EXPECT_EQ(got[p].y, static_cast<unsigned>(want[p].y));
            sx += want[p].x;
            sy += want[p].y;
            left = std::min(left, want[p].x);
            right = std::max(right, want[p].x);
            top = std::min(top, want[p].y);
            bottom = std::max(bottom, want[p].y);
        }
        EXPECT_DOUBLE_EQ(got.centre.x, sx / static_cast<double>(want.size()));
        EXPECT_DOUBLE_EQ(got.centre.y, sy / static_cast<double>(want.size()));
        EXPECT_EQ(got.box.left, left);
        EXPECT_EQ(got.box.right, right + 1);
        EXPECT_EQ(got.box.top, top);
        EXPECT_EQ(got.box.bottom, bottom + 1);
    }
    EXPECT_EQ(l.drawn.px, drawnReference(g, expected).px);
}

TEST(Labeling, MatchesAPlainBreadthFirstGrowth) {
    std::mt19937 rng(99);
    for (int i = 0; i < 12; ++i) {
        int const w = 3 + static_cast<int>(rng() % 40), h = 3 + static_cast<int>(rng() % 30);
        Grid g = shapetest::randomGrid(rng, w, h, 0.3 + 0.05 * i, false);
        for (int& v : g.px)
            if (v && rng() % 5 == 0) v = 40;  // a second colour the run must not join
        for (int colour : {255, 40}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " colour " + std::to_string(colour));
            expectReferenceGroups(label(g, colour), g, colour);
        }
    }
}

// One operator over images of changing size and content: each run's groups and drawing are those of
// that image alone, whatever the runs before it left, in a fresh list and in one the host keeps.
TEST(Labeling, RepeatedRunsGiveEachImageItsOwnGroups) {
    std::mt19937 rng(7);
    auto op = create("Labeling");
    PixelGroupVector kept;
    struct Run {
        int w, h;
        double density;
    };
    for (Run const r : {Run{120, 90, 0.55}, Run{37, 21, 0.4}, Run{37, 21, 0.6}, Run{160, 3, 0.7}, Run{9, 140, 0.5},
                        Run{64, 64, 0.0}, Run{200, 150, 0.58}}) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        Grid const g = shapetest::randomGrid(rng, r.w, r.h, r.density, false);
        expectReferenceGroups(run(*op, g), g, 255);
        expectReferenceGroups(run(*op, g, "", &kept), g, 255);
    }
}

TEST(Labeling, TheHostReadsTheModulesGroupsAndTheModuleFillsTheHosts) {
    auto op = create("Labeling");
    Object* made = op->output(WString("labels"))->allocator()->create();
    auto* fromModule = dynamic_cast<PixelGroupVector*>(made);
    ASSERT_NE(fromModule, nullptr);
    EXPECT_EQ(fromModule->name().toUtf8(), "PixelGroupVector");
    EXPECT_TRUE(fromModule->empty());

    Grid g(8, 6);
    g.at(2, 2) = g.at(3, 2) = g.at(5, 4) = 255;
    Bytes in = plane<unsigned char>(8, 6, shapetest::toBytes(g)), out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->setOutput("labels", made);
    op->execute();
    ASSERT_EQ(fromModule->size(), 2u);
    EXPECT_EQ((*fromModule)[0].size(), 2u);

    // The host's own object receives a copy that outlives the operator.
    PixelGroupVector mine;
    mine.setName(WString("kept"));
    op->setOutput("labels", &mine);
    op->execute();
    op->setOutput("labels", nullptr);
    op->output(WString("labels"))->allocator()->destroy(made);
    op.reset();
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine.name().toUtf8(), "PixelGroupVector");
    EXPECT_EQ(mine[1][0].x, 5u);
    EXPECT_EQ(mine[1][0].y, 4u);
}

TEST(Labeling, RefusesMissingOrUnfitPorts) {
    auto op = create("Labeling");
    Bytes in(1, 6, 6, 255), two(2, 6, 6, 255), out(1, 2, 2, 9), notGroups;
    PixelGroupVector groups;
    op->setOutput("output image", &out);
    op->setOutput("labels", &groups);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    op->setInput("input image", &two);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    op->setInput("input image", &in);
    op->setOutput("labels", &notGroups);  // an object of another class is no group list
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
    op->setOutput("labels", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
    op->setOutput("labels", &groups);
    op->setOutput("output image", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
    op->setOutput("output image", &out);
    // Without a plane the image has no size: the visualization of that size is the image model's size
    // error.
    Bytes noPlane;
    op->setInput("input image", &noPlane);
    EXPECT_EQ(thrownInt([&] { op->execute(); }), 1);
    op->setInput("input image", &in);
    op->setParameter("object color", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
    EXPECT_EQ(pixels(out), std::vector<unsigned char>(4, 9));
    EXPECT_TRUE(groups.empty());
}

TEST(PixelGroups, CopiesCarryPointsCentreAndBox) {
    PixelGroup a;
    EXPECT_EQ(a.name().toUtf8(), "PixelGroup");
    std::unique_ptr<Point2D<double>> const none(a.centerOfGravity());
    EXPECT_EQ(none->x, 0.0);
    a.emplace_back(1u, 2u);
    a.emplace_back(4u, 2u);
    a.centre = Point2D<double>(2.5, 2.0);
    a.box = Rect<int>(1, 5, 2, 3);
    PixelGroup b(a), c;
    c = a;
    for (PixelGroup const* g : {&b, &c}) {
        ASSERT_EQ(g->size(), 2u);
        EXPECT_EQ((*g)[1].x, 4u);
        EXPECT_EQ(g->centre.x, 2.5);
        EXPECT_EQ(g->box.right, 5);
        EXPECT_EQ(g->name().toUtf8(), "PixelGroup");
    }
    PixelGroupVector list, other;
    list.setName(WString("mine"));
    list.push_back(a);
    other = list;
    EXPECT_EQ(other.name().toUtf8(), "mine");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].box.top, 2);
}
