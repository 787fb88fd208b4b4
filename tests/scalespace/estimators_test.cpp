// "Scale Space Estimator", "Gabor-Based Scale Space Estimator" and "Gabor-Based-IC Scale Space
// Estimator" driven through the plug-in as a host drives them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "foundation/lookup_table.h"
#include "scalespace/scalespace_support.h"

using namespace sstest;

namespace {

// Checks three scale space estimators from their port tables and defaults to the pixels, name and
// palette they put out. An operator comes from create or estimator, its parameters and the
// operators it offers are set by name, and then run, or a PortBindings object followed by execute,
// yields the image to compare. Parameter values stay on an operator between runs, so loops that
// reuse one set again whatever differs from round to round. The inputs are mainly synthetic ridges
// of known period and direction, so the expected answer is known beforehand.
constexpr char const* kLoG = "Scale Space Estimator";
constexpr char const* kGabor = "Gabor-Based Scale Space Estimator";
constexpr char const* kIC = "Gabor-Based-IC Scale Space Estimator";
constexpr char const* kSmoothing = "smoothing operator";

// An estimator from the catalogue, ready to run: the isotropic one gets the average it offers.
OperatorPtr estimator(char const* name) {
    // Of the three estimators used here, the isotropic one starts with no smoothing chosen and
    // would end in a ParameterError when run; the other two come with "Average" selected.
    OperatorPtr op = create(name);
    if (std::string(name) == kIC) choose(*op, kSmoothing, "Average");
    return op;
}

// Checks the pixels at least margin away from the border; a margin of 0 takes in the whole image.
// The loops run over the output's own size, so an empty output would pass unnoticed and callers
// must check the size themselves. A failing ASSERT leaves only this helper, not the test that
// called it.
void expectInterior(Bytes const& out, int margin, int want, char const* what) {
    for (int y = margin; y < out.height() - margin; ++y)
        for (int x = margin; x < out.width() - margin; ++x)
            ASSERT_EQ(at(out, x, y), want) << what << " at " << x << "," << y;
}

}  // namespace

TEST(ScaleSpaceEstimators, PortsAndDefaults) {
    auto log = create(kLoG);
    EXPECT_EQ(log->category(), CategoryEstimator);
    expectPortTable(*log,
                    {{ClassParameter, "minimal sigma", "smallest scale (given as sigma of the gaussian function)", TypeReal},
                     {ClassParameter, "maximal sigma", "greatest scale (given as sigma of the gaussian function)", TypeReal},
                     {ClassParameter, "discretization", "discretization", TypeInt},
                     {ClassParameter, kSmoothing, "internal smoothing operator", TypeOperatorList},
                     {ClassInput, "input image", "input image", TypeImage},
                     {ClassOutput, "output image", "output image", TypeImage}});
    EXPECT_EQ(realParameter(*log, "minimal sigma"), 1.8);
    EXPECT_EQ(realParameter(*log, "maximal sigma"), 3.5);
    EXPECT_EQ(intParameter(*log, "discretization"), 4);
    EXPECT_EQ(choiceNames(*log, kSmoothing), (std::vector<std::string>{"Average", "Gaussian"}));
    EXPECT_EQ(chosenName(*log, kSmoothing), "Average");
    // The box belongs to the estimator's own "Average": 21 here, but 11 in the Gabor-based
    // estimator below. A change to the shared smoothing operator's defaults must not level the
    // two.
    EXPECT_EQ(intParameter(*offered(*log, kSmoothing, "Average"), "box width"), 21);
    EXPECT_EQ(intParameter(*offered(*log, kSmoothing, "Average"), "box height"), 21);

    auto gabor = create(kGabor);
    EXPECT_EQ(gabor->category(), CategoryEstimator);
    expectPortTable(*gabor, {{ClassParameter, "minimal frequence", "minimal frequence ( given in pixels )", TypeInt},
                             {ClassParameter, "maximal frequence", "maximal frequence ( given in pixels )", TypeInt},
                             {ClassParameter, "radius", "effective radius of the gaussian envelope", TypeReal},
                             {ClassParameter, "discretization", "discretization", TypeInt},
                             {ClassParameter, "orientation estimator", "orientation estimator", TypeOperatorList},
                             {ClassParameter, kSmoothing, "internal smoothing operator", TypeOperatorList},
                             {ClassInput, "input image", "input image", TypeImage},
                             {ClassOutput, "output image", "output image", TypeImage}});
    EXPECT_EQ(intParameter(*gabor, "minimal frequence"), 5);
    EXPECT_EQ(intParameter(*gabor, "maximal frequence"), 15);
    EXPECT_EQ(realParameter(*gabor, "radius"), 5.0);
    EXPECT_EQ(intParameter(*gabor, "discretization"), 4);
    EXPECT_EQ(choiceNames(*gabor, "orientation estimator"), (std::vector<std::string>{"Local Orientation"}));
    EXPECT_EQ(chosenName(*gabor, "orientation estimator"), "Local Orientation");
    // The orientation estimator is an operator nested in a parameter, so its own parameters are
    // read through the offered object rather than through gabor.
    ImagingOperator* orientation = offered(*gabor, "orientation estimator", "Local Orientation");
    EXPECT_EQ(intParameter(*orientation, "number of orientations"), 180);
    EXPECT_EQ(intParameter(*orientation, "grid discretization"), 2);
    EXPECT_EQ(choiceNames(*gabor, kSmoothing), (std::vector<std::string>{"Average", "Gaussian"}));
    EXPECT_EQ(chosenName(*gabor, kSmoothing), "Average");
    EXPECT_EQ(intParameter(*offered(*gabor, kSmoothing, "Average"), "box width"), 11);

    auto ic = create(kIC);
    EXPECT_EQ(ic->category(), CategoryEstimator);
    expectPortTable(*ic, {{ClassParameter, "minimal frequence", "minimal frequence", TypeInt},
                          {ClassParameter, "maximal frequence", "maximal frequence", TypeInt},
                          {ClassParameter, "radius", "radius", TypeReal},
                          {ClassParameter, "discretization", "discretization", TypeInt},
                          {ClassParameter, kSmoothing, "smoothing operator", TypeOperatorList},
                          {ClassInput, "input image", "input image", TypeImage},
                          {ClassOutput, "output image", "output image", TypeImage}});
    EXPECT_EQ(intParameter(*ic, "minimal frequence"), 5);
    EXPECT_EQ(intParameter(*ic, "maximal frequence"), 15);
    EXPECT_EQ(realParameter(*ic, "radius"), 5.0);
    EXPECT_EQ(choiceNames(*ic, kSmoothing), (std::vector<std::string>{"Average", "Gaussian"}));
    // An empty name means that nothing is chosen, although two operators are offered. This is why
    // the estimator helper has to choose one before a run.
    EXPECT_EQ(chosenName(*ic, kSmoothing), "");
}

TEST(ScaleSpaceEstimator, SetDefaultValuesSelectsTheAverageWithItsWideBox) {
    auto op = create(kLoG);
    // Moves the choice away from the default first, so that the return to "Average" below can be
    // seen.
    choose(*op, kSmoothing, "Gaussian");
    ImagingOperator* average = offered(*op, kSmoothing, "Average");
    // Changes the box while "Average" is not the chosen operator. The reset must reach the offered
    // object itself, not merely switch the choice back.
    setInt(*average, "box width", 5);
    setReal(*op, "minimal sigma", 2.5);
    dynamic_cast<ImagingOperatorDefault*>(op.get())->setDefaultValues();
    EXPECT_EQ(chosenName(*op, kSmoothing), "Average");
    EXPECT_EQ(intParameter(*average, "box width"), 21);
    EXPECT_EQ(intParameter(*average, "box height"), 21);
    // The reset leaves the estimator's plain parameters alone: 2.5 stays and does not go back to
    // 1.8.
    EXPECT_EQ(realParameter(*op, "minimal sigma"), 2.5);
}

// Ridges of period 12 answer most strongly to the third of the five deviations 1.8, 2.3, 2.8, 3.3
// and 3.8: code 3. A range that starts at 2.8 gives that deviation code 1; one that starts at 2.3
// code 2. Equal limits give two deviations, the limit and half a step above it.
TEST(ScaleSpaceEstimator, CodesNameTheDeviationStepOfTheStrongestAnswer) {
    // The two limits of the deviation range, the ridge period of the input and the code expected
    // at every pixel.
    struct Case {
        double minSigma, maxSigma;
        int period;
        int code;
    };
    auto op = create(kLoG);
    // Periods 16 and 7 reach the two ends of the default range: 16 answers most to the last
    // deviation, 3.8, which is code 5, and 7 to the first, 1.8, which is code 1. With both limits
    // at 1.8, period 16 takes the larger of the two deviations, code 2.
    for (Case c : {Case{1.8, 3.5, 12, 3}, Case{2.8, 2.8, 12, 1}, Case{2.3, 2.8, 12, 2}, Case{1.8, 3.5, 16, 5},
                   Case{1.8, 3.5, 7, 1}, Case{1.8, 1.8, 16, 2}}) {
        // Both limits are set in every round because the one operator is shared by all cases and
        // would otherwise keep the range of the case before.
        setReal(*op, "minimal sigma", c.minSigma);
        setReal(*op, "maximal sigma", c.maxSigma);
        Bytes image = ridges(96, 96, 30, c.period, "ridges");
        Bytes out = run(*op, image);
        // Stops here on a wrong width, since expectInterior takes its bounds from the output.
        ASSERT_EQ(out.width(), 96);
        // A margin of 0 is possible because the discretization of 4 divides 96 exactly: 24 whole
        // cells each way and no uncovered strip. The code has to hold right up to the border.
        expectInterior(out, 0, c.code, (std::to_string(c.minSigma) + " " + std::to_string(c.period)).c_str());
        // The input is named "ridges", so an empty name shows that the input's name is not carried
        // over.
        EXPECT_TRUE(out.name().isEmpty());
    }
}

TEST(GaborScaleSpaceEstimators, RidgePeriodsReadBack) {
    for (char const* name : {kGabor, kIC}) {
        auto op = estimator(name);
        // 5 and 15 are the ends of the default period range, so the extreme kernels are tried as
        // well as those between them.
        for (int period : {5, 7, 9, 12, 15}) {
            for (double phi : {30.0, 100.0}) {
                Bytes image = ridges(96, 96, phi, period);
                Bytes out = run(*op, image);
                // Leaves out 16 pixels on every side and allows an error of one period step:
                // ridges of period 9 may read as 8, 9 or 10. The output holds the period itself,
                // not a step number as in the sigma-based estimator.
                for (int y = 16; y < 80; ++y)
                    for (int x = 16; x < 80; ++x)
                        ASSERT_LE(std::abs(at(out, x, y) - period), 1) << name << " " << period << " at " << x << "," << y;
            }
        }
    }
}

// A flat image answers nowhere; the strip right of and below the last whole cell is 0 in every
// estimator; and with one period every answering cell gets it.
TEST(ScaleSpaceEstimators, FlatImagesStripAndSinglePeriod) {
    for (char const* name : {kLoG, kGabor, kIC}) {
        auto op = estimator(name);
        for (int value : {0, 77, 255}) {
            // 45 by 38 is no multiple of the default grid of 4, so the flat image has an uncovered
            // strip too. Both the cells and the strip must be 0.
            Bytes flat = generate(45, 38, [&](int, int) { return value; });
            EXPECT_EQ(pixels(run(*op, flat)), std::vector<unsigned char>(45 * 38, 0)) << name << " " << value;
        }
        // The sigma-based estimator has no period parameters and writes deviation codes, so it
        // gets a weaker check further down.
        bool const periods = std::string(name) != kLoG;
        if (periods) {
            // Set after the flat images, which therefore ran over the whole default range. Equal
            // limits leave 9 as the single candidate, and it stays set for all grids below.
            setInt(*op, "minimal frequence", 9);
            setInt(*op, "maximal frequence", 9);
        }
        for (int grid : {3, 4, 6}) {
            setInt(*op, "discretization", grid);
            Bytes image = ridges(71, 58, 60, 9);
            Bytes out = run(*op, image);
            // Integer division rounds down to whole cells. For 71 by 58, a grid of 3 covers 69 by
            // 57, a grid of 4 covers 68 by 56 and a grid of 6 covers 66 by 54.
            int const cx = 71 / grid * grid, cy = 58 / grid * grid;
            for (int y = 0; y < 58; ++y)
                for (int x = 0; x < 71; ++x) {
                    bool const covered = x < cx && y < cy;
                    if (!covered) {
                        ASSERT_EQ(at(out, x, y), 0) << name << " " << grid << " at " << x << "," << y;
                    } else if (periods) {
                        ASSERT_EQ(at(out, x, y), 9) << name << " " << grid << " at " << x << "," << y;
                    } else {
                        // Compares each pixel with the top left pixel of its cell, so a cell must
                        // hold one code without the test saying which. With a grid of 4, column 67
                        // is compared with column 64.
                        ASSERT_EQ(at(out, x, y), at(out, x / grid * grid, y / grid * grid));
                    }
                }
        }
    }
}

// Every plane is estimated by itself; the oriented estimator turns its kernels by the orientation of
// plane 0, so its planes share one direction here.
TEST(ScaleSpaceEstimators, EstimateEveryPlane) {
    for (char const* name : {kLoG, kGabor, kIC}) {
        auto op = estimator(name);
        // Both images run at 40 degrees and differ in period alone, as the oriented estimator
        // needs for a fair comparison with the separate runs.
        Bytes a = ridges(64, 64, 40, 7), b = ridges(64, 64, 40, 13);
        Bytes both(2, 64, 64, 0);
        both.channels[0]->copyData(*a.channels[0]);
        both.channels[1]->copyData(*b.channels[0]);
        Bytes one = run(*op, a), two = run(*op, b), joint = run(*op, both);
        // Has to come before the comparisons, which read plane 1 of the joint output.
        ASSERT_EQ(joint.numChannels(), 2) << name;
        EXPECT_EQ(pixels(joint, 0), pixels(one)) << name;
        EXPECT_EQ(pixels(joint, 1), pixels(two)) << name;
        // Guards the test itself: were the two results equal, swapped or duplicated planes would
        // pass the comparisons above.
        EXPECT_NE(pixels(one), pixels(two)) << name;
    }
}

TEST(ScaleSpaceEstimators, OutputNamesAndPalettes) {
    LookupTable palette8, own;
    palette8.setPredefinedTable(8);
    own.setPredefinedTable(3);
    for (char const* name : {kLoG, kGabor, kIC}) {
        auto op = estimator(name);
        Bytes image = ridges(48, 40, 10, 9, "thumb");
        Bytes out;
        // Gives the output a name and a palette of its own before the run, so that what the
        // operator replaces can be told from what it leaves as it was.
        out.setName("old");
        out.setLookupTable(own);
        // Binds the ports by hand because the output object must be the one prepared above.
        PortBindings bound(*op);
        bound.input("input image", &image);
        bound.output("output image", &out);
        op->execute();
        bool const ic = std::string(name) == kIC;
        // The isotropic estimator writes its parameters into the name in the order minimal
        // frequence, maximal frequence, radius with two decimals, discretization, and puts the
        // input's name "thumb" last. The other two clear the old name.
        EXPECT_EQ(out.name().toUtf8(),
                  ic ? "[scale space]@Gabor-Based-IC Scale Space Estimator[5,15,5.00,4]@thumb" : "")
            << name;
        // The isotropic estimator keeps the palette already on the output; the other two install
        // predefined table 8. All 256 colours are compared.
        LookupTable const& want = ic ? own : palette8;
        for (int i = 0; i < 256; ++i) ASSERT_EQ(out.lookupTable().color(i), want.color(i)) << name << " " << i;
    }
}

// A cell without orientation, or with a bin beyond its estimator's, gets 0 whatever the image holds,
// also when the smoothing carries the answers of oriented neighbours into it.
TEST(GaborScaleSpaceEstimator, CellsWithoutOrientationGetZero) {
    // A box of 1 spreads nothing, while a box of 11 reaches into neighbouring cells. The zeros
    // must come out the same in both cases.
    for (int box : {1, 11}) {
        auto op = create(kGabor);
        // "Average" is the default choice of this estimator, so setting the offered object is
        // enough and no choose call is needed.
        ImagingOperator* average = offered(*op, kSmoothing, "Average");
        setInt(*average, "box width", box);
        setInt(*average, "box height", box);
        // With a grid of 7 the orientation map ends at column 35; the last cell samples column 36.
        setInt(*offered(*op, "orientation estimator", "Local Orientation"), "grid discretization", 7);
        Bytes image = ridges(41, 40, 0, 8);
        Bytes out = run(*op, image);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 41; ++x) {
                // With the default discretization of 4 the last cell starts at 36, beyond the 35
                // columns and rows that five orientation cells of 7 cover. In width this also
                // takes in column 40, the strip outside the ten whole cells.
                if (x >= 36 || y >= 36) {
                    ASSERT_EQ(at(out, x, y), 0) << box << " at " << x << "," << y;
                } else {
                    // The cell that starts at 32 still samples inside the orientation map, so
                    // everything up to 35 has to answer.
                    ASSERT_NE(at(out, x, y), 0) << box << " at " << x << "," << y;
                }
            }
        // Horizontal ridges under bin 0 on the left; no orientation or bin 9 of 8 on the right.
        for (int right : {0, 9}) {
            // The map stores the bin number plus one, with 0 for no orientation. The change at
            // column 24 falls on a cell boundary, 24 being 6 cells of 4, so no cell straddles both
            // halves.
            HostMaps host(48, 40, [right](int x, int) { return x < 24 ? 1 : right; });
            op->setParameter("orientation estimator", &host);
            Bytes split = ridges(48, 40, 0, 8);
            Bytes got = run(*op, split);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x) {
                    if (x >= 24) {
                        ASSERT_EQ(at(got, x, y), 0) << box << " " << right << " at " << x << "," << y;
                    } else {
                        ASSERT_NE(at(got, x, y), 0) << box << " " << right << " at " << x << "," << y;
                    }
                }
            // The host lives for one round of this loop and was handed over by address. The
            // parameter must be taken back before the host is destroyed, or the operator would be
            // left pointing at a dead object.
            op->setParameter("orientation estimator", nullptr);
        }
    }
}

TEST(GaborICScaleSpaceEstimator, NeedsAChosenSmoothingAndIgnoresTheRadius) {
    auto op = create(kIC);
    Bytes image = ridges(48, 48, 75, 10);
    // No smoothing has been chosen yet. The same operator is used again below, so a refused run
    // must leave it fit to run.
    EXPECT_EQ(thrownCode([&] { run(*op, image); }), ImagingOperator::ParameterError);
    choose(*op, kSmoothing, "Gaussian");
    Bytes const first = run(*op, image);
    // 0 and -3 would be parameter errors in the oriented estimator, which checks its radius. Here
    // the pixels must equal those of the default radius, 5.0.
    for (double radius : {0.0, -3.0, 40.0}) {
        setReal(*op, "radius", radius);
        EXPECT_EQ(pixels(run(*op, image)), pixels(first)) << radius;
    }
}

TEST(ScaleSpaceEstimators, ValuesOutsideTheDomainAreParameterErrors) {
    // One bad value for one parameter. Integers travel as double too and are cast back when they
    // are set.
    struct Case {
        char const* estimator;
        char const* key;
        double value;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<Case> cases = {
        {kLoG, "minimal sigma", 0},       {kLoG, "minimal sigma", -1},   {kLoG, "minimal sigma", nan},
        {kLoG, "maximal sigma", 0.2},     {kLoG, "maximal sigma", inf},  {kLoG, "maximal sigma", 200},
        {kLoG, "minimal sigma", 0.1},     {kLoG, "maximal sigma", 1e6},  {kLoG, "discretization", 0},
        {kGabor, "radius", 0},            {kGabor, "radius", -1},        {kGabor, "radius", nan},
        {kGabor, "radius", 1e7},          {kGabor, "radius", 0.1}};
    // With the default range of 5 to 15, a minimum of 17 or a maximum of 3 puts the maximum two
    // below the minimum, one further than the permitted empty range. 256 is just past the largest
    // maximum accepted, 255.
    for (char const* name : {kGabor, kIC})
        for (auto [key, value] : std::vector<std::pair<char const*, double>>{{"discretization", 0},
                                                                               {"minimal frequence", 0},
                                                                               {"minimal frequence", 17},
                                                                               {"maximal frequence", 256},
                                                                               {"maximal frequence", 3}})
            cases.push_back({name, key, value});
    Bytes image = ridges(40, 40, 30, 9);
    // The parameters are checked before the images.
    for (Case const& c : cases)
        for (bool withImages : {true, false}) {
            // A fresh operator for each round keeps the other parameters at their defaults, so the
            // error can come from the tested value alone.
            auto op = estimator(c.estimator);
            OperatorProperty* p = op->parameter(WString(c.key));
            if (p->type() == TypeReal) setReal(*op, c.key, c.value);
            else setInt(*op, c.key, static_cast<int>(c.value));
            Bytes out = ridges(6, 6, 0, 3, "kept");
            PortBindings bound(*op);
            // Without images the run must still report ParameterError, which shows that the
            // parameters are looked at first.
            bound.input("input image", withImages ? &image : nullptr);
            bound.output("output image", withImages ? &out : nullptr);
            EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError)
                << c.estimator << " " << c.key << " " << c.value << " " << withImages;
            // A refused run must not have touched the output, so its old name is still there.
            EXPECT_TRUE(out.name() == "kept");
        }
    // A range of less than half a step has no deviation: all zeros, not an error.
    auto log = create(kLoG);
    // A maximum below the minimum is thus no error in itself for this estimator, whereas a maximum
    // of 0.2 is refused in the table above.
    setReal(*log, "minimal sigma", 2.0);
    setReal(*log, "maximal sigma", 1.2);
    EXPECT_EQ(pixels(run(*log, image)), std::vector<unsigned char>(40 * 40, 0));
}

// A period range of no period ("maximal frequence" one below "minimal frequence") tries no kernel:
// every output is 0 at the input's size, in both Gabor-based estimators and the orientation and
// frequency analyser alike. One further below is outside the domain (above).
TEST(ScaleSpaceEstimators, AnEmptyPeriodRangeGivesAllZeroOutputs) {
    Bytes image = ridges(40, 36, 30, 9);
    std::vector<unsigned char> const zeros(40 * 36, 0);
    // The analyser is created through the same helper, which chooses a smoothing for the isotropic
    // estimator alone.
    for (char const* name : {kGabor, kIC, "Orientation And Frequency Estimator"})
        for (auto [lmin, lmax] : {std::pair{9, 8}, std::pair{1, 0}, std::pair{256, 255}}) {
            std::string const where = std::string(name) + " " + std::to_string(lmin) + ".." + std::to_string(lmax);
            auto op = estimator(name);
            // Besides an ordinary pair this tries the lowest empty range, 1 to 0, and the highest,
            // 256 to 255. A limit of 0 or 256 that is refused elsewhere is accepted here through
            // its partner.
            setInt(*op, "minimal frequence", lmin);
            setInt(*op, "maximal frequence", lmax);
            // Both outputs start as small ridge images of 6 by 6, so stale pixels or a size left
            // unadjusted would show up in the comparison with 40 by 36 zeros.
            Bytes out = ridges(6, 6, 0, 3, "kept"), orientation = ridges(6, 6, 0, 3, "kept");
            PortBindings bound(*op);
            bound.input("input image", &image);
            bound.output("output image", &out);
            // The analyser is recognised by its second output port rather than by its name. That
            // port must be bound and checked as well.
            bool const analyser = op->output(WString("orientation image")) != nullptr;
            if (analyser) bound.output("orientation image", &orientation);
            ASSERT_EQ(runCode(*op), 0) << where;
            EXPECT_EQ(out.numChannels(), 1) << where;
            EXPECT_EQ(pixels(out), zeros) << where;
            if (analyser) {
                EXPECT_EQ(pixels(orientation), zeros) << where;
            }
        }
}
