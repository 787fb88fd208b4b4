// "Orientation And Frequency Estimator" driven through the plug-in as a host drives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/lookup_table.h"
#include "scalespace/scalespace_support.h"

using namespace sstest;

namespace {

constexpr char const* kAnalyser = "Orientation And Frequency Estimator";

// The two label images of one run. In period a pixel is the period found there, in orientation the
// number of the direction counted from 1; 0 in either means that there was no answer.
struct Maps {
    Bytes period;
    Bytes orientation;
};

// Runs the operator on one image. Each call binds outputs of its own, so the results of earlier
// calls stay intact and can be compared with later ones.
Maps analyse(ImagingOperator& op, Bytes& input) {
    Maps m;
    PortBindings bound(op);
    bound.input("input image", &input);
    bound.output("output image", &m.period);
    bound.output("orientation image", &m.orientation);
    op.execute();
    return m;
}

// Distance between two directions on a circle of n bins, since directions repeat after 180
// degrees: with 8 bins, 1 and 8 differ by 7 one way round but by 1 the other, so the answer is 1.
int binDistance(int a, int b, int n) {
    int const d = std::abs(a - b) % n;
    return std::min(d, n - d);
}

}  // namespace

TEST(GaborAnalyser, PortsDefaultsAndSmoothingChoices) {
    auto op = create(kAnalyser);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->category(), CategoryEstimator);
    expectPortTable(*op, {{ClassParameter, "minimal frequence", "minimal frequence", TypeInt},
                          {ClassParameter, "maximal frequence", "maximal frequence", TypeInt},
                          {ClassParameter, "radius", "radius", TypeReal},
                          {ClassParameter, "number of orientations", "number of orientations", TypeInt},
                          {ClassParameter, "discretization", "discretization", TypeInt},
                          {ClassParameter, "smoothing operator", "smoothing operator", TypeOperatorList},
                          {ClassInput, "input image", "input image", TypeImage},
                          {ClassOutput, "output image", "output image", TypeImage},
                          {ClassOutput, "orientation image", "output image", TypeImage}});
    EXPECT_EQ(intParameter(*op, "minimal frequence"), 7);
    EXPECT_EQ(intParameter(*op, "maximal frequence"), 14);
    EXPECT_EQ(realParameter(*op, "radius"), 5.0);
    EXPECT_EQ(intParameter(*op, "number of orientations"), 8);
    EXPECT_EQ(intParameter(*op, "discretization"), 4);
    EXPECT_EQ(choiceNames(*op, "smoothing operator"), (std::vector<std::string>{"Average", "Gaussian"}));
    EXPECT_EQ(chosenName(*op, "smoothing operator"), "Average");
    // The chosen smoothing is an operator with parameters of its own, and its defaults are part of
    // how the analyser behaves out of the box.
    ImagingOperator* average = offered(*op, "smoothing operator", "Average");
    EXPECT_EQ(intParameter(*average, "box width"), 11);
    EXPECT_EQ(intParameter(*average, "box height"), 11);
    EXPECT_EQ(intParameter(*average, "iterations"), 1);
}

// Ridges of a known direction and period read back, away from the border, within one bin and one
// period step; the outputs have the input's size, empty names and the label palette.
TEST(GaborAnalyser, ReadsBackRidgeDirectionAndPeriod) {
    struct Case {
        double phi;
        int period;
        int bins;
    };
    auto op = create(kAnalyser);
    for (Case c : {Case{0, 7, 8}, Case{22.5, 12, 8}, Case{45, 9, 8}, Case{90, 14, 8}, Case{135, 10, 8},
                   Case{157.5, 8, 8}, Case{60, 11, 12}, Case{150, 9, 12}}) {
        setInt(*op, "number of orientations", c.bins);
        Bytes image = ridges(100, 92, c.phi, c.period, "print");
        Maps m = analyse(*op, image);
        ASSERT_EQ(m.period.width(), 100);
        ASSERT_EQ(m.orientation.height(), 92);
        EXPECT_TRUE(m.period.name().isEmpty());
        EXPECT_TRUE(m.orientation.name().isEmpty());
        // The nearest bin, counted from 1 because 0 is kept for "no answer": 22.5 degrees in 8
        // bins gives 1 + 1 = 2, and 150 degrees in 12 bins gives 10 + 1 = 11. The remainder sends
        // an angle that rounds up to 180 degrees back to the first bin.
        int const bin = static_cast<int>(std::lround(c.phi * c.bins / 180.0)) % c.bins + 1;
        // Leaves out 24 pixels on each side, where the mirrored border disturbs the ridges.
        for (int y = 24; y < 68; ++y)
            for (int x = 24; x < 76; ++x) {
                ASSERT_LE(std::abs(at(m.period, x, y) - c.period), 1) << c.phi << " " << c.period << " at " << x << "," << y;
                ASSERT_LE(binDistance(at(m.orientation, x, y), bin, c.bins), 1)
                    << c.phi << " " << c.period << " at " << x << "," << y;
            }
    }
    LookupTable palette8;
    palette8.setPredefinedTable(8);
    Bytes image = ridges(40, 40, 30, 9);
    Maps m = analyse(*op, image);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(m.period.lookupTable().color(i), palette8.color(i)) << i;
        ASSERT_EQ(m.orientation.lookupTable().color(i), palette8.color(i)) << i;
    }
}

// With one period every responding cell gets it; cells lie in whole blocks, and the strip right of
// and below the last whole cell is 0.
TEST(GaborAnalyser, OnePeriodFillsWholeCellsAndLeavesTheStripZero) {
    auto op = create(kAnalyser);
    setInt(*op, "minimal frequence", 9);
    setInt(*op, "maximal frequence", 9);
    for (int grid : {4, 5, 7}) {
        setInt(*op, "discretization", grid);
        Bytes image = ridges(61, 47, 70, 9);
        Maps m = analyse(*op, image);
        // Whole-number division first, then multiplication, gives the end of the last full cell: a
        // grid of 7 covers 61 / 7 * 7 = 56 columns and 47 / 7 * 7 = 42 rows.
        int const cx = 61 / grid * grid, cy = 47 / grid * grid;
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < 61; ++x) {
                bool const covered = x < cx && y < cy;
                ASSERT_EQ(at(m.period, x, y), covered ? 9 : 0) << grid << " at " << x << "," << y;
                if (!covered) {
                    ASSERT_EQ(at(m.orientation, x, y), 0) << grid << " at " << x << "," << y;
                } else {
                    // Compares each pixel with the top left one of its cell: with a grid of 4,
                    // column 13 is checked against column 12.
                    ASSERT_EQ(at(m.orientation, x, y), at(m.orientation, x / grid * grid, y / grid * grid));
                }
            }
    }
}

TEST(GaborAnalyser, FlatAndBlackInputsAnswerNowhere) {
    auto op = create(kAnalyser);
    // Both ends of the range are included, so an answer to mere brightness instead of to ridges
    // would show.
    for (int value : {0, 90, 255}) {
        Bytes flat = generate(48, 40, [&](int, int) { return value; });
        Maps m = analyse(*op, flat);
        EXPECT_EQ(pixels(m.period), std::vector<unsigned char>(48 * 40, 0)) << value;
        EXPECT_EQ(pixels(m.orientation), std::vector<unsigned char>(48 * 40, 0)) << value;
    }
}

// A pattern that is the same along both axes and repeats with the grid answers equally in the
// directions 0 and 90 degrees wherever the mirrored border is out of reach: the first direction wins.
TEST(GaborAnalyser, EqualAnswersGoToTheFirstDirection) {
    auto op = create(kAnalyser);
    // Two bins stand for 0 and 90 degrees, and the single period of 8 leaves the direction as the
    // one thing to decide.
    setInt(*op, "number of orientations", 2);
    setInt(*op, "minimal frequence", 8);
    setInt(*op, "maximal frequence", 8);
    // Four values to match the default grid of 4, so each cell sees the same pattern. Swapping x
    // and y leaves the sum unchanged, which makes the two directions equal.
    int const profile[4] = {0, 50, 200, 250};
    Bytes image = generate(128, 128, [&](int x, int y) { return (profile[x % 4] + profile[y % 4]) / 2; });
    Maps m = analyse(*op, image);
    for (int y = 40; y < 88; ++y)
        for (int x = 40; x < 88; ++x) {
            // On a tie the later direction must not replace the earlier one, or 2 would appear
            // here.
            ASSERT_EQ(at(m.orientation, x, y), 1) << x << "," << y;
            ASSERT_EQ(at(m.period, x, y), 8) << x << "," << y;
        }
}

// Every plane is analysed by itself; the outputs have the input's plane count.
TEST(GaborAnalyser, AnalysesEveryPlane) {
    auto op = create(kAnalyser);
    Bytes a = ridges(48, 48, 0, 8), b = ridges(48, 48, 90, 12);
    // The two planes differ in direction and in period, so mixing them up or analysing one of them
    // twice would not match the separate runs.
    Bytes both(2, 48, 48, 0);
    both.channels[0]->copyData(*a.channels[0]);
    both.channels[1]->copyData(*b.channels[0]);
    Maps one = analyse(*op, a), two = analyse(*op, b), joint = analyse(*op, both);
    ASSERT_EQ(joint.period.numChannels(), 2);
    ASSERT_EQ(joint.orientation.numChannels(), 2);
    EXPECT_EQ(pixels(joint.period, 0), pixels(one.period));
    EXPECT_EQ(pixels(joint.period, 1), pixels(two.period));
    EXPECT_EQ(pixels(joint.orientation, 0), pixels(one.orientation));
    EXPECT_EQ(pixels(joint.orientation, 1), pixels(two.orientation));
}

TEST(GaborAnalyser, ValuesOutsideTheDomainAreParameterErrors) {
    struct Case {
        char const* key;
        double value;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    Bytes image = ridges(40, 40, 30, 9);
    // Some limits depend on the defaults: a minimum of 16 lies above the default maximum of 14,
    // and a maximum of 5 below the default minimum of 7. Periods and direction numbers are stored
    // as byte labels, so 256 is the first value too large.
    for (Case c : {Case{"discretization", 0}, Case{"discretization", -3}, Case{"minimal frequence", 0},
                   Case{"minimal frequence", 16}, Case{"maximal frequence", 5}, Case{"maximal frequence", 256},
                   Case{"number of orientations", 0}, Case{"number of orientations", 256}, Case{"radius", 0},
                   Case{"radius", -2}, Case{"radius", nan}, Case{"radius", 1e9}, Case{"radius", 0.1}}) {
        // The parameters are checked before the images.
        for (bool bound : {true, false}) {
            auto op = create(kAnalyser);
            if (std::string(c.key) == "radius") setReal(*op, c.key, c.value);
            else setInt(*op, c.key, static_cast<int>(c.value));
            Maps m;
            // The output starts with a known name and width, and both must still be there after
            // the error.
            m.period = ridges(8, 8, 0, 4, "kept");
            // In the second round the input and one output are null as well. The code is still
            // ParameterError, which shows the order of the checks.
            op->setInput("input image", bound ? &image : nullptr);
            op->setOutput("output image", &m.period);
            op->setOutput("orientation image", bound ? &m.orientation : nullptr);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError)
                << c.key << " " << c.value << " " << bound;
            EXPECT_TRUE(m.period.name() == "kept");
            EXPECT_EQ(m.period.width(), 8);
        }
    }
    // The extremes of the domain run: every pixel is a cell of its own and answers with the one
    // period and a direction among the bins.
    struct Extreme {
        // 255 is the largest label a byte can hold, and 1 is the smallest value that is not the
        // "no answer" label.
        int period, bins;
    };
    for (Extreme e : {Extreme{255, 255}, Extreme{1, 1}}) {
        auto op = create(kAnalyser);
        setInt(*op, "minimal frequence", e.period);
        setInt(*op, "maximal frequence", e.period);
        setInt(*op, "number of orientations", e.bins);
        // A radius of 0.5 is accepted, whereas 0.1 is refused above.
        setReal(*op, "radius", 0.5);
        setInt(*op, "discretization", 1);
        Bytes small = ridges(12, 10, 30, 9);
        Maps const m = analyse(*op, small);
        ASSERT_EQ(m.period.width(), 12);
        ASSERT_EQ(m.period.height(), 10);
        ASSERT_EQ(m.orientation.width(), 12);
        ASSERT_EQ(m.orientation.height(), 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                EXPECT_EQ(at(m.period, x, y), e.period) << "at " << x << "," << y;
                EXPECT_GE(at(m.orientation, x, y), 1) << e.period << " at " << x << "," << y;
                EXPECT_LE(at(m.orientation, x, y), e.bins) << e.period << " at " << x << "," << y;
            }
    }
}

// The smoothing operator is bound only during a run; a chosen Gaussian smooths the grids instead.
TEST(GaborAnalyser, SmoothingOperatorCanBeChanged) {
    auto op = create(kAnalyser);
    Bytes image = ridges(64, 64, 45, 10);
    // The first run uses the default Average, so the change below happens on an operator that has
    // already worked with another smoothing.
    analyse(*op, image);
    choose(*op, "smoothing operator", "Gaussian");
    Maps m = analyse(*op, image);
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x) {
            ASSERT_LE(std::abs(at(m.period, x, y) - 10), 1);
            // 45 degrees in 8 bins is 45 * 8 / 180 = 2, which is label 3. In the middle of the
            // image the direction must be exact, while the period may be off by one.
            ASSERT_EQ(at(m.orientation, x, y), 3);
        }
}
