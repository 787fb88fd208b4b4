// "Adaptive Scale-Space Gabor" and "Adaptive Scale-Space LoG IC" driven through the plug-in as a host
// drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "scalespace/scalespace_support.h"

using namespace sstest;

namespace {

// These strings are the keys by which operators, ports and choices are looked up, so they have to
// match the names asserted in the port tests letter for letter.
constexpr char const* kGaborFilter = "Adaptive Scale-Space Gabor";
constexpr char const* kLoGFilter = "Adaptive Scale-Space LoG IC";
constexpr char const* kOrientation = "orientation estimator";
constexpr char const* kScale = "scale space estimator";
constexpr char const* kGabor = "Gabor-Based Scale Space Estimator";
constexpr char const* kIC = "Gabor-Based-IC Scale Space Estimator";

// "Adaptive Scale-Space Gabor" with both estimators chosen; the isotropic one gets a smoothing.
OperatorPtr gaborFilter(char const* scaleEstimator) {
    OperatorPtr op = create(kGaborFilter);
    choose(*op, kOrientation, "Local Orientation");
    auto* scale = dynamic_cast<ImagingOperator*>(choose(*op, kScale, scaleEstimator));
    // The comparison goes through std::string because both sides are character pointers, and == on
    // those would compare addresses.
    if (std::string(scaleEstimator) == kIC) choose(*scale, "smoothing operator", "Average");
    return op;
}

}  // namespace

TEST(AdaptiveScaleSpaceGabor, PortsAndChoicesWithoutDefaults) {
    auto op = create(kGaborFilter);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->category(), CategoryAdaptive);
    expectPortTable(*op, {{ClassParameter, kOrientation, "orientation estimator", TypeOperatorList},
                          {ClassParameter, kScale, "scale space estimator", TypeOperatorList},
                          {ClassParameter, "radius", "radius", TypeReal},
                          {ClassInput, "input image", "input image", TypeImage},
                          {ClassOutput, "output image", "output image", TypeImage}});
    EXPECT_EQ(realParameter(*op, "radius"), 4.0);
    EXPECT_EQ(choiceNames(*op, kOrientation), (std::vector<std::string>{"Local Orientation"}));
    EXPECT_EQ(choiceNames(*op, kScale), (std::vector<std::string>{kGabor, kIC}));
    // Nothing is chosen at first, so a new operator cannot run until a host has picked both
    // estimators.
    EXPECT_EQ(chosenName(*op, kOrientation), "");
    EXPECT_EQ(chosenName(*op, kScale), "");
}

TEST(AdaptiveScaleSpaceGabor, RunsOnlyWithBothEstimatorsChosen) {
    Bytes image = ridges(40, 40, 30, 9);
    // 0 chooses nothing, 1 just the orientation estimator and 2 just the scale estimator; each
    // case needs a new operator, since a choice stays set.
    for (int chosen : {0, 1, 2}) {
        auto op = create(kGaborFilter);
        if (chosen == 1) choose(*op, kOrientation, "Local Orientation");
        if (chosen == 2) choose(*op, kScale, kGabor);
        EXPECT_EQ(thrownCode([&] { run(*op, image); }), ImagingOperator::ParameterError) << chosen;
    }
    // The counterpart on the same image: with both choices made it runs, so the errors above came
    // from the missing choice.
    auto op = create(kGaborFilter);
    choose(*op, kOrientation, "Local Orientation");
    choose(*op, kScale, kGabor);
    EXPECT_NO_THROW(run(*op, image));
}

// On a flat image no pixel has a scale above 1, so nothing is filtered and every pixel is 254: the
// stretch of the unfiltered value against the untouched extremes.
TEST(AdaptiveScaleSpaceGabor, FlatImageGives254Everywhere) {
    for (char const* scale : {kGabor, kIC}) {
        auto op = gaborFilter(scale);
        for (int planes : {1, 3}) {
            Bytes flat(planes, 44, 36, 93);
            flat.setName("flat");
            Bytes out = run(*op, flat);
            ASSERT_EQ(out.numChannels(), planes);
            for (int c = 0; c < planes; ++c)
                EXPECT_EQ(pixels(out, c), std::vector<unsigned char>(44 * 36, 254)) << scale << " plane " << c;
            // The name carries the radius with two decimals, here the default of 4, ahead of the
            // "@" and the input's name.
            EXPECT_EQ(out.name().toUtf8(), "Adaptive Scale-Space Gabor[4.00]@flat");
        }
    }
}

// A single filtered pixel makes the extremes equal: there is no stretch to make and every pixel is 0.
TEST(AdaptiveScaleSpaceGabor, EqualExtremesGiveZeroEverywhere) {
    // The map is 5 at one pixel and 0 elsewhere, so just that pixel has a scale above 1. One
    // object serves both ports and gives the same values as orientation and as scale.
    HostMaps maps(44, 36, [](int x, int y) { return x == 20 && y == 18 ? 5 : 0; });
    auto op = create(kGaborFilter);
    op->setParameter(kOrientation, &maps);
    op->setParameter(kScale, &maps);
    // Two planes, because the extremes must come out equal in each of them.
    Bytes flat(2, 44, 36, 93);
    EXPECT_EQ(pixels(run(*op, flat), 0), std::vector<unsigned char>(44 * 36, 0));
    EXPECT_EQ(pixels(run(*op, flat), 1), std::vector<unsigned char>(44 * 36, 0));
}

// Filtered ridges are stretched over the whole byte range and follow the input's ridges.
TEST(AdaptiveScaleSpaceGabor, RidgesComeOutStretchedAndInPhase) {
    auto op = gaborFilter(kGabor);
    Bytes image = ridges(80, 72, 120, 10, "ridges");
    Bytes out = run(*op, image);
    std::vector<unsigned char> const o = pixels(out), in = pixels(image);
    // The stretch has to reach both ends of the byte range exactly, not merely come close.
    EXPECT_EQ(*std::min_element(o.begin(), o.end()), 0);
    EXPECT_EQ(*std::max_element(o.begin(), o.end()), 255);
    double mi = 0, mo = 0;
    for (std::size_t i = 0; i < o.size(); ++i) mi += in[i], mo += o[i];
    mi /= static_cast<double>(o.size());
    mo /= static_cast<double>(o.size());
    // Correlation of input and output around their means. It is near 1 when the ridges coincide,
    // near 0 when they are shifted by a quarter period and negative when light and dark are
    // swapped, so 0.9 checks position and polarity together. The sample count cancels out and is
    // left out of all three sums.
    double cov = 0, vi = 0, vo = 0;
    for (std::size_t i = 0; i < o.size(); ++i) {
        cov += (in[i] - mi) * (o[i] - mo);
        vi += (in[i] - mi) * (in[i] - mi);
        vo += (o[i] - mo) * (o[i] - mo);
    }
    EXPECT_GT(cov / std::sqrt(vi * vo), 0.9);
}

TEST(AdaptiveScaleSpaceGabor, RadiusOutsideTheDomainIsAParameterError) {
    Bytes image = ridges(40, 40, 30, 9);
    // Besides zero and negative values, 0.1 is positive but too small and 1e8 is too large. NaN
    // needs its own case because each ordering comparison with it is false, so a test for "too
    // small" or "too large" alone would let it through.
    for (double radius : {0.0, -1.0, 0.1, std::numeric_limits<double>::quiet_NaN(), 1e8}) {
        auto op = gaborFilter(kGabor);
        setReal(*op, "radius", radius);
        EXPECT_EQ(thrownCode([&] { run(*op, image); }), ImagingOperator::ParameterError) << radius;
    }
}

// Maps that a chosen estimator hands back in another size than the input's cannot be read.
TEST(AdaptiveScaleSpaceFilters, MapsOfAnotherSizeAreParameterErrors) {
    Bytes image = ridges(40, 36, 30, 9);
    // One column too many, one row too few, and half the size both ways: a map that is larger than
    // the image is refused just like a smaller one.
    for (auto [w, h] : {std::pair{41, 36}, std::pair{40, 35}, std::pair{20, 18}}) {
        // Both maps hold the constant 3, so their size is all that tells them apart.
        HostMaps wrong(w, h, 3), right(40, 36, 3);
        auto gabor = gaborFilter(kGabor);
        gabor->setParameter(kOrientation, &wrong);
        EXPECT_EQ(thrownCode([&] { run(*gabor, image); }), ImagingOperator::ParameterError) << w << "x" << h;
        // With the orientation map put right, the scale map is the wrong one, so each port is
        // shown to be checked by itself.
        gabor->setParameter(kOrientation, &right);
        gabor->setParameter(kScale, &wrong);
        EXPECT_EQ(thrownCode([&] { run(*gabor, image); }), ImagingOperator::ParameterError) << w << "x" << h;
        gabor->setParameter(kScale, &right);
        EXPECT_NO_THROW(run(*gabor, image));

        auto log = create(kLoGFilter);
        log->setParameter(kScale, &wrong);
        EXPECT_EQ(thrownCode([&] { run(*log, image); }), ImagingOperator::ParameterError) << w << "x" << h;
        log->setParameter(kScale, &right);
        EXPECT_NO_THROW(run(*log, image));
    }
}

// A scale estimator whose longest period leaves no period to filter with.
TEST(AdaptiveScaleSpaceGabor, NoPeriodIsAnInputError) {
    Bytes image = ridges(40, 36, 30, 9);
    HostMaps maps(40, 36, 3);
    auto op = gaborFilter(kGabor);
    op->setParameter(kScale, &maps);
    for (int maxPeriod : {-1, -50}) {
        // The filter reads this parameter from the estimator bound to its scale port, so setting
        // it on the maps object is enough.
        setInt(maps, "maximal frequence", maxPeriod);
        EXPECT_EQ(thrownCode([&] { run(*op, image); }), ImagingOperator::InputError) << maxPeriod;
    }
    // Zero is the limit: it is accepted, nothing is filtered, and each pixel gets the 254 of an
    // unfiltered image. One less, -1, is an error.
    setInt(maps, "maximal frequence", 0);
    EXPECT_EQ(pixels(run(*op, image)), std::vector<unsigned char>(40 * 36, 254));
}

TEST(AdaptiveScaleSpaceLoGIC, PortsAndTheChosenEstimator) {
    auto op = create(kLoGFilter);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->category(), CategoryAdaptive);
    expectPortTable(*op, {{ClassParameter, kScale, "scale space estimator", TypeOperatorList},
                          {ClassParameter, "iterations", "number of iterations", TypeInt},
                          {ClassInput, "input image", "input image", TypeImage},
                          {ClassOutput, "output image", "output image", TypeImage}});
    EXPECT_EQ(intParameter(*op, "iterations"), 1);
    EXPECT_EQ(choiceNames(*op, kScale), (std::vector<std::string>{"Scale Space Estimator"}));
    // Unlike the Gabor filter, this one starts with its estimator chosen and can run at once.
    EXPECT_EQ(chosenName(*op, kScale), "Scale Space Estimator");
    // The choice is cleared first, so the name read back can come only from setDefaultValues.
    op->setParameter(kScale, nullptr);
    dynamic_cast<ImagingOperatorDefault*>(op.get())->setDefaultValues();
    EXPECT_EQ(chosenName(*op, kScale), "Scale Space Estimator");
}

// Without a scale, without a kernel (a deviation range of less than half a step) or without a
// repetition every pixel keeps the kernels' offset 127, which the auto contrast leaves as it is.
TEST(AdaptiveScaleSpaceLoGIC, UnfilteredImagesAre127) {
    // Each row turns the filtering off in another way: no structure in the image, no repetition,
    // or a largest sigma below the smallest. A negative repetition count acts like 0.
    struct Case {
        char const* what;
        int iterations;
        double minSigma, maxSigma;
        bool flat;
    };
    for (Case c : {Case{"flat", 1, 1.8, 3.5, true}, Case{"flat twice", 2, 1.8, 3.5, true},
                   Case{"no repetition", 0, 1.8, 3.5, false}, Case{"negative repetitions", -4, 1.8, 3.5, false},
                   Case{"no kernel", 1, 2.0, 1.2, false}}) {
        auto op = create(kLoGFilter);
        setInt(*op, "iterations", c.iterations);
        ImagingOperator* estimator = offered(*op, kScale, "Scale Space Estimator");
        setReal(*estimator, "minimal sigma", c.minSigma);
        setReal(*estimator, "maximal sigma", c.maxSigma);
        // The flat image is 200, so a result of 127 cannot be the input passed through.
        Bytes image = c.flat ? generate(40, 33, [](int, int) { return 200; }, "in") : ridges(40, 33, 30, 12, "in");
        Bytes out = run(*op, image);
        ASSERT_EQ(out.width(), 40);
        EXPECT_EQ(pixels(out), std::vector<unsigned char>(40 * 33, 127)) << c.what;
        // The input is called "in", yet nothing follows the "@": the closing auto contrast names
        // the result after the unnamed image it was given.
        EXPECT_EQ(out.name().toUtf8(), "Auto Contrast@") << c.what;
    }
}

TEST(AdaptiveScaleSpaceLoGIC, RidgesAreStretchedAndRepetitionsDiffer) {
    auto op = create(kLoGFilter);
    Bytes image = ridges(64, 64, 45, 12);
    Bytes once = run(*op, image);
    std::vector<unsigned char> const o = pixels(once);
    // The auto contrast's whole-number factor may leave the top just below 255.
    EXPECT_EQ(*std::min_element(o.begin(), o.end()), 0);
    // For instance, a range of 28 allows a factor of 9, which puts the top at 252.
    EXPECT_GE(*std::max_element(o.begin(), o.end()), 250);
    setInt(*op, "iterations", 2);
    // Both runs start from the same image, so a difference shows that the second repetition really
    // took place. The exact pixels are left open.
    EXPECT_NE(pixels(run(*op, image)), o);
}

// A deviation range whose kernel count is negative cannot be filtered.
TEST(AdaptiveScaleSpaceLoGIC, NegativeKernelCountIsAParameterError) {
    auto op = create(kLoGFilter);
    HostMaps maps(40, 40, 1);
    // The range runs from 3.0 down to 1.0. The step from 2.0 down to 1.2 in the test of unfiltered
    // images falls short by less and is still accepted as having no kernel; this one is refused.
    setReal(maps, "minimal sigma", 3.0);
    setReal(maps, "maximal sigma", 1.0);
    op->setParameter(kScale, &maps);
    Bytes image = ridges(40, 40, 45, 12);
    EXPECT_EQ(thrownCode([&] { run(*op, image); }), ImagingOperator::ParameterError);
}

