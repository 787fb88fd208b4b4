// "Difference Of Gaussian" and "Gaussian Pyramid" as a host runs them, against the catalogue's own
// Gaussian and binomial run separately by the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bandpass/stand_in.h"
#include "support/host.h"

using namespace qvtest;
using bandtest::StandIn;
using bandtest::unbound;

namespace {

using Byte = Image<unsigned char>;

// The catalogue operator of that name run once on `in`.
Byte runAlone(char const* name, Byte& in, std::vector<std::pair<char const*, double>> const& values = {}) {
    // A fresh operator comes from the catalogue on each call, so settings not listed in `values`
    // keep their defaults and no earlier run can affect the result.
    auto op = create(name);
    for (auto [key, value] : values) {
        // Values arrive as double whatever the parameter holds, so the parameter's own type picks
        // the setter; an integer parameter gets the value with its fraction cut off.
        if (op->parameter(WString(key))->type() == TypeInt) setInt(*op, key, static_cast<int>(value));
        else setReal(*op, key, value);
    }
    Byte out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->execute();
    return out;
}

// Sets a numeric parameter of a choice object through its value object.
void configure(Object* choice, char const* key, double value) {
    auto* op = dynamic_cast<ImagingOperator*>(choice);
    // ASSERT_NE returns from this helper alone, which keeps the null pointer from being used
    // below, while the calling test carries on.
    ASSERT_NE(op, nullptr);
    if (op->parameter(WString(key))->type() == TypeInt) setInt(*op, key, static_cast<int>(value));
    else setReal(*op, key, value);
}

// Binds a composite to the caller's image and to its own `out` by address. The input has to
// outlive the runs, and a copied DoG would still write into the `out` of the one it was copied
// from.
struct DoG {
    OperatorPtr op = create("Difference Of Gaussian");
    Byte out;

    explicit DoG(Byte& in) {
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
    }
};

}  // namespace

TEST(DifferenceOfGaussian, Ports) {
    auto op = create("Difference Of Gaussian");
    EXPECT_EQ(op->category(), CategoryBandPass);
    ASSERT_EQ(op->numParameters(), 2);
    for (int i = 0; i < 2; ++i) {
        OperatorProperty* p = op->parameter(i);
        std::string const key = i == 0 ? "gauss1" : "gauss2";
        EXPECT_EQ(p->name().toUtf8(), key);
        EXPECT_EQ(p->desc().toUtf8(), key);
        EXPECT_EQ(p->type(), TypeOperatorList);
        EXPECT_EQ(p->object(), nullptr);
        ASSERT_EQ(p->numSelectables(), 1);
        EXPECT_EQ(dynamic_cast<Operator*>(p->selectable(0))->displayName().toUtf8(), "Gaussian");
    }
    // Two separate Gaussian objects are needed here: with a shared one, setting sigma 3.0 for the
    // second slot would also change the first, and the difference would vanish.
    EXPECT_NE(op->parameter(0)->selectable(0), op->parameter(1)->selectable(0));
    EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
    EXPECT_EQ(op->output(0)->desc().toUtf8(), "smoothing image");
}

TEST(DifferenceOfGaussian, EqualSmoothersGiveZero) {
    Byte in = noiseImage(1, 23, 17, 1, "x");
    DoG dog(in);
    EXPECT_EQ(thrownCode([&] { dog.op->execute(); }), ImagingOperator::ParameterError);  // nothing picked
    Object* first = choose(*dog.op, "gauss1", "Gaussian");
    // One slot filled is still not enough; both smoothers must be picked before a run is accepted.
    EXPECT_EQ(thrownCode([&] { dog.op->execute(); }), ImagingOperator::ParameterError);
    Object* second = choose(*dog.op, "gauss2", "Gaussian");
    dog.op->execute();
    // Both Gaussians still have their default settings, so they produce the same bytes and the
    // difference is 0 at all 23 * 17 pixels.
    EXPECT_EQ(pixels(dog.out), std::vector<unsigned char>(23 * 17, 0));
    EXPECT_EQ(dog.out.name().toUtf8(), "Difference Of Gaussian@x");
    // The composite lends its choices images for the length of a run, so their ports must be empty
    // again afterwards; a leftover pointer could outlive its image.
    EXPECT_TRUE(unbound(*dynamic_cast<ImagingOperator*>(first)));
    EXPECT_TRUE(unbound(*dynamic_cast<ImagingOperator*>(second)));
}

TEST(DifferenceOfGaussian, BandPassOfTwoConfiguredSmoothers) {
    Byte in = noiseImage(3, 31, 26, 2, "thumb");
    Byte const before(in);
    DoG dog(in);
    Object* first = choose(*dog.op, "gauss1", "Gaussian");
    Object* second = choose(*dog.op, "gauss2", "Gaussian");
    for (char const* key : {"sigma1", "sigma2"}) {
        configure(first, key, 1.0);
        configure(second, key, 3.0);
    }
    dog.op->execute();
    // The reference runs read `in` after the composite has used it, so they are valid as long as
    // the composite left it unchanged, which the comparison with `before` confirms.
    Byte const fine = runAlone("Gaussian", in, {{"sigma1", 1.0}, {"sigma2", 1.0}});
    Byte const coarse = runAlone("Gaussian", in, {{"sigma1", 3.0}, {"sigma2", 3.0}});
    ASSERT_EQ(dog.out.numChannels(), 3);
    for (int p = 0; p < 3; ++p) {
        std::vector<unsigned char> expected;
        std::vector<unsigned char> const a = pixels(fine, p), b = pixels(coarse, p);
        // The bytes are promoted to int before subtracting, so a fine 40 and a coarse 55 give -15
        // and then 15, with no wrap to 241.
        for (std::size_t i = 0; i < a.size(); ++i) expected.push_back(static_cast<unsigned char>(std::abs(a[i] - b[i])));
        EXPECT_EQ(pixels(dog.out, p), expected) << "plane " << p;
    }
    EXPECT_EQ(dog.out.name().toUtf8(), "Difference Of Gaussian@thumb");
    for (int p = 0; p < 3; ++p) EXPECT_EQ(pixels(in, p), pixels(before, p));

    // In place: the input is read by both smoothers before the difference replaces it.
    std::vector<unsigned char> const expected = pixels(dog.out, 1);
    // Input and output are now the same object. The expected plane was copied from the earlier run
    // beforehand, since this run replaces the pixels of `in`.
    dog.op->setOutput("output image", &in);
    dog.op->execute();
    EXPECT_EQ(pixels(in, 1), expected);
    EXPECT_EQ(in.name().toUtf8(), "Difference Of Gaussian@thumb");
}

TEST(DifferenceOfGaussian, SmootherErrorsAndForeignResultsLeaveNothingBound) {
    Byte in = noiseImage(1, 12, 12, 3, "x");
    DoG dog(in);
    Object* first = choose(*dog.op, "gauss1", "Gaussian");
    choose(*dog.op, "gauss2", "Gaussian");
    configure(first, "sigma1", 0.0);  // no kernel
    EXPECT_EQ(thrownCode([&] { dog.op->execute(); }), ImagingOperator::ParameterError);
    EXPECT_TRUE(unbound(*dynamic_cast<ImagingOperator*>(first)));
    configure(first, "sigma1", 2.0);

    // A host's smoother that returns another size or plane count is refused.
    for (auto [columns, planes] : {std::pair{1, 0}, {0, 1}}) {
        // From the 12 x 12 single-plane input this returns first 13 x 12 with one plane, then 12 x
        // 12 with two.
        StandIn<unsigned char> wider([](unsigned char v) { return v; }, columns, planes);
        dog.op->setParameter("gauss2", &wider);
        EXPECT_EQ(thrownCode([&] { dog.op->execute(); }), ImagingOperator::ParameterError);
        EXPECT_EQ(wider.runs, 1);
        EXPECT_TRUE(unbound(wider));
        // The slot was given the address of `wider`, which dies at the end of this pass, so it is
        // cleared first.
        dog.op->setParameter("gauss2", nullptr);
    }
    // One of the same geometry is welcome: |G(x) - (255 - x)|.
    StandIn<unsigned char> invert([](unsigned char v) { return static_cast<unsigned char>(255 - v); });
    dog.op->setParameter("gauss2", &invert);
    dog.op->execute();
    Byte const smoothed = runAlone("Gaussian", in);
    std::vector<unsigned char> const g = pixels(smoothed), x = pixels(in), d = pixels(dog.out);
    // With g = 100 and x = 200 the inverted value is 55 and the output must be 45.
    for (std::size_t i = 0; i < g.size(); ++i) ASSERT_EQ(d[i], std::abs(g[i] - (255 - x[i]))) << i;

    dog.op->setInput("input image", nullptr);
    EXPECT_EQ(thrownCode([&] { dog.op->execute(); }), ImagingOperator::InputError);
    dog.op->setInput("input image", &in);
    dog.op->setOutput("output image", nullptr);
    EXPECT_EQ(thrownCode([&] { dog.op->execute(); }), ImagingOperator::OutputError);
    // The single run is the successful one above; a missing input or output is noticed before
    // either smoother starts.
    EXPECT_EQ(invert.runs, 1);  // refused before any work
}

TEST(GaussianPyramid, SizesAndNames) {
    auto op = create("Gaussian Pyramid");
    EXPECT_EQ(op->category(), CategorySmoothing);
    EXPECT_EQ(op->numParameters(), 0);
    struct Case {
        int w, h, planes;
        int outW, outH;
    };
    // The sizes sit around the limit: both sides must exceed 8 for a reduction, so 9 x 9 halves to
    // 4 x 4 but 8 x 100 stays whole. Odd sides round down, as 23 to 11.
    for (Case c : {Case{9, 9, 1, 4, 4}, Case{17, 10, 1, 8, 5}, Case{8, 100, 1, 8, 100}, Case{100, 8, 3, 100, 8},
                   Case{40, 23, 3, 20, 11}, Case{1, 1, 1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Byte in = noiseImage(c.planes, c.w, c.h, static_cast<unsigned>(c.w * c.h), "level");
        Byte out;
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        op->execute();
        ASSERT_EQ(out.numChannels(), c.planes);
        ASSERT_EQ(out.width(), c.outW);
        ASSERT_EQ(out.height(), c.outH);
        EXPECT_EQ(out.name().toUtf8(), "Gaussian Pyramid@level");
        // Comparing widths is enough because the table halves both sides or neither.
        bool const reduced = c.outW != c.w;
        // An image too small to reduce is expected back unsmoothed, so the reference is then the
        // input itself.
        Byte const smoothed = reduced ? runAlone("Binomial (Byte)", in) : in;
        for (int p = 0; p < c.planes; ++p) {
            std::vector<unsigned char> expected;
            for (int y = 0; y < c.outH; ++y)
                for (int x = 0; x < c.outW; ++x)
                    expected.push_back(smoothed.channels[p]->get(reduced ? 2 * x : x, reduced ? 2 * y : y));
            EXPECT_EQ(pixels(out, p), expected) << "plane " << p;
        }
    }
}

TEST(GaussianPyramid, InPlaceAndMissingPorts) {
    auto op = create("Gaussian Pyramid");
    Byte image = noiseImage(1, 20, 12, 9, "self");
    // The reference has to be taken now, because the run below overwrites `image`.
    Byte const smoothed = runAlone("Binomial (Byte)", image);
    op->setInput("input image", &image);
    op->setOutput("output image", &image);
    op->execute();
    ASSERT_EQ(image.width(), 10);
    ASSERT_EQ(image.height(), 6);
    EXPECT_EQ(image.channels[0]->get(3, 2), smoothed.channels[0]->get(6, 4));
    EXPECT_EQ(image.name().toUtf8(), "Gaussian Pyramid@self");
    op->execute();  // 10 x 6 is not reduced again
    EXPECT_EQ(image.width(), 10);
    // The prefix is added even when the size stays the same, so a second run stacks it.
    EXPECT_EQ(image.name().toUtf8(), "Gaussian Pyramid@Gaussian Pyramid@self");

    op->setOutput("output image", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
    op->setInput("input image", nullptr);
    // Both ports are empty by now, so this also fixes the order of the checks: input before
    // output.
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
}
