// "Adaptive Gaussian", "Adaptive Gaussian II" and "Adaptive Gaussian Fast" as a host drives them:
// random orientation and coherence maps steer random images, and every result is compared with a
// reference that builds each pixel's kernel from its formula.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "adaptive/reference.h"
#include "plugin/imaging_functor.h"
#include "support/host.h"

using namespace qvtest;

namespace {

using Byte = Image<unsigned char>;
using BytePlane = lintest::Plane<unsigned char>;

// The name stays empty unless a test passes one, which matters to the tests that compare the
// output's name, since that is derived from the input's.
Byte imageOf(BytePlane const& p, char const* name = "") { return plane<unsigned char>(p.width, p.height, p.px, name); }

// The steering images of one run, held by value so that their addresses stay good while run() has
// them bound. Tests of "Adaptive Gaussian", which has no coherence port, leave the second one as
// an empty Byte().
struct Maps {
    Byte orientation;
    Byte coherence;
};

// Runs a steered filter; the coherence map is bound where the operator has that port.
Byte run(ImagingOperator& op, Byte& in, Maps& maps, Byte out = Byte()) {
    op.setInput("input image", &in);
    op.setInput("orientation image", &maps.orientation);
    // Bound without asking whether the port exists: "Adaptive Gaussian" has two inputs and no such
    // port, yet the tests run it through here too, so binding an unknown name has to be harmless.
    op.setInput("coherence image", &maps.coherence);
    op.setOutput("output image", &out);
    // A refusal throws from here and skips the unbinding below. A test that goes on with the same
    // operator relies on the next run binding the ports anew.
    op.execute();
    // The operator holds plain pointers, and out is this function's own parameter, so a port left
    // bound would point at a dead image after the return.
    op.setInput("input image", nullptr);
    op.setInput("orientation image", nullptr);
    op.setInput("coherence image", nullptr);
    op.setOutput("output image", nullptr);
    return out;
}

// An orientation map with bins 1..bins, some unoriented pixels (0) and some values beyond the bins.
BytePlane orientationMap(int w, int h, int bins, unsigned seed) {
    // The upper limit is four above the bin count, so 12 bins draw from 0 to 16 and 180 bins from
    // 0 to 184. The cap at 255 keeps the limit within a byte when there are more than 251 bins.
    return lintest::randomPlane<unsigned char>(w, h, seed, 0, std::min(bins + 4, 255));
}

// A host's anisotropic function that counts its calls, optionally claiming a parameter of its own.
class CountingFunction : public UnaryTransformFunctor<double> {
public:
    // With withParameter set, the function reports one parameter of its own, which is what the
    // kernel-keeping tests use to force a rebuild on every run.
    explicit CountingFunction(std::function<double(double)> f, bool withParameter = false)
        : f_(std::move(f)), withParameter_(withParameter) {}
    // Counts before evaluating, so a rise in calls over a run shows that the operator consulted
    // the function again, which the tests take as the sign that kernels were built.
    double apply(double const& v) const override {
        ++calls;
        return f_(v);
    }
    WString displayName() override { return "Counting Functor"; }
    int numParameters() override { return withParameter_ ? 1 : 0; }

    // Mutable because apply() is const; the tests read it directly before and after a run and look
    // at the difference, not at the absolute number.
    mutable int calls = 0;

private:
    std::function<double(double)> f_;
    bool withParameter_;
};

// Maps the display name of a filter choice to the reference's profile. Any other name falls
// through to Gaussian, so "Gabor" must be sorted out before this is called, as filterKernels does.
lintest::Profile profileOf(std::string const& filter) {
    if (filter == "Laplacian of Gaussian") return lintest::Profile::Laplacian;
    if (filter == "Derivative of Gaussian") return lintest::Profile::Derivative;
    return lintest::Profile::Gaussian;
}

// The kernel of a "filter kernel" choice with sigma1 across and `along` along the angle.
adtest::KernelMaker filterKernels(std::string const& filter, double sigma1, double frequence = 0.125) {
    // Gabor needs a frequency besides the two deviations, so it has its own reference kernel. The
    // lambdas capture by value, the filter name included, because the returned maker outlives this
    // call's arguments.
    if (filter == "Gabor")
        return [=](double along, double angle) { return adtest::gaborKernel(sigma1, along, angle, frequence); };
    return [=](double along, double angle) { return lintest::gaussKernel(profileOf(filter), sigma1, along, angle); };
}

// The steering of the coherence-adaptive filters: levels from f, sigma1 and sigma2.
adtest::Steering coherenceSteering(BytePlane const& orientation, BytePlane const& coherence, int bins,
                                   std::function<double(double)> f, double sigma1, double sigma2) {
    // The steering keeps pointers to the two planes and not copies, so both must outlive every use
    // of the result; a temporary plane must not be passed here.
    adtest::Steering steering;
    steering.orientation = &orientation;
    steering.coherence = &coherence;
    steering.bins = bins;
    // Here the deviation along the angle depends on the coherence level, from f and both sigmas.
    // The plain "Adaptive Gaussian" test sets the steering's sigma2 instead, one deviation for the
    // whole image.
    steering.deviationOf = adtest::levels(std::move(f), sigma1, sigma2);
    return steering;
}

// The counterpart of filterKernels for "Adaptive Gaussian Fast", which has no "filter kernel"
// parameter: sigma1 is fixed here, while the deviation along the angle and the angle itself come
// from the steering.
adtest::KernelMaker fastKernels(double sigma1) {
    return [sigma1](double along, double angle) { return adtest::fastKernel(sigma1, along, angle); };
}

// Returns the names in the operator's own order, so comparing the result with a list checks the
// order of the parameters as well as their presence.
std::vector<std::string> parameterKeys(ImagingOperator& op) {
    std::vector<std::string> keys;
    for (int i = 0; i < op.numParameters(); ++i) keys.push_back(op.parameter(i)->name().toUtf8());
    return keys;
}

// The key must name a list parameter of the operator, and its entries must be Operators: neither
// the lookup nor the cast is checked before use.
std::vector<std::string> choiceNames(ImagingOperator& op, char const* key) {
    std::vector<std::string> names;
    OperatorProperty* p = op.parameter(key);
    for (int i = 0; i < p->numSelectables(); ++i)
        names.push_back(dynamic_cast<Operator*>(p->selectable(i))->displayName().toUtf8());
    return names;
}

// Gives an empty string when nothing is selected, because the cast of a null object is null; a
// test can thus compare names without a separate null check.
std::string selectedName(ImagingOperator& op, char const* key) {
    auto* chosen = dynamic_cast<Operator*>(op.parameter(key)->object());
    return chosen ? chosen->displayName().toUtf8() : "";
}

// Shared by "Adaptive Gaussian" and "Adaptive Gaussian II", which must offer the same filters in
// the same order.
std::vector<std::string> const kFilterChoices = {"Gaussian", "Laplacian of Gaussian", "Derivative of Gaussian",
                                                 "Gabor"};
std::vector<std::string> const kFunctionChoices = {"Unary Pow Functor", "SQRT-Functor", "Norm-Exponent Functor",
                                                   "Quad-Functor"};

}  // namespace

// Checks the ports and defaults, then that a run is refused until a filter is chosen by hand.
// Restoring the defaults does not choose one, unlike in "Adaptive Gaussian II", where it brings
// back the Gaussian.
TEST(AdaptiveGaussian, PortsAndNoFilterUntilOneIsChosen) {
    auto op = create("Adaptive Gaussian");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->category(), CategoryAdaptive);
    EXPECT_EQ(parameterKeys(*op), (std::vector<std::string>{"filter kernel", "sigma1", "sigma2", "iterations",
                                                            "number of orientations"}));
    EXPECT_EQ(op->parameter("number of orientations")->desc().toUtf8(), "angle resolution of the orientation image");
    EXPECT_EQ(op->parameter("sigma1")->objectAs<RealValue>()->value, 0.5);
    EXPECT_EQ(op->parameter("number of orientations")->objectAs<IntValue>()->value, 180);
    EXPECT_EQ(choiceNames(*op, "filter kernel"), kFilterChoices);
    ASSERT_EQ(op->numInputs(), 2);
    EXPECT_EQ(op->input(0)->name().toUtf8(), "orientation image");
    EXPECT_EQ(op->input(0)->desc().toUtf8(), "orientation map of the input image");
    EXPECT_EQ(op->input(1)->name().toUtf8(), "input image");

    Byte in = plane<unsigned char>(3, 2, {1, 2, 3, 4, 5, 6}, "thumb");
    // With the default of 180 bins this map holds an unoriented pixel (0), the first, a middle and
    // the last bin (1, 90, 180), and two values beyond the bins (181, 255).
    Maps maps{plane<unsigned char>(3, 2, {0, 1, 90, 180, 181, 255}), Byte()};
    EXPECT_EQ(thrownCode([&] { run(*op, in, maps); }), ImagingOperator::ParameterError);
    dynamic_cast<ImagingOperatorDefault*>(op.get())->setDefaultValues();
    EXPECT_EQ(thrownCode([&] { run(*op, in, maps); }), ImagingOperator::ParameterError);  // still none chosen
    choose(*op, "filter kernel", "Gaussian");
    // The result's name lists sigma1, sigma2, the iterations and the number of orientations,
    // followed by the input's name after the @. The filter's name is not part of it.
    EXPECT_EQ(run(*op, in, maps).name().toUtf8(), "Adaptive Gaussian[0.50,2.00,1,180]@thumb");
}

// Runs each filter on random planes and compares every output byte with the reference, with no
// tolerance, so rounding and the wrapping of responses have to agree too.
TEST(AdaptiveGaussian, MatchesTheReference) {
    struct Case {
        char const* filter;
        double sigma1, sigma2;
        int bins, iterations, width, height, planes;
    };
    std::vector<Case> const cases = {
        {"Gaussian", 0.5, 2, 12, 1, 23, 19, 1},
        {"Gaussian", 1, 3, 8, 2, 17, 21, 2},  // every plane steered by plane 0 of the map
        {"Laplacian of Gaussian", 1, 2, 6, 1, 20, 16, 1},  // offset 127, responses wrap
        {"Derivative of Gaussian", 1.5, 1, 9, 1, 14, 18, 1},
        {"Gabor", 1, 2.5, 7, 2, 19, 15, 1},
        {"Gaussian", 0.5, 2, 180, 1, 12, 10, 1},
        {"Gaussian", 2, 3, 5, 3, 4, 3, 1},  // margins far wider than the image
    };
    // Incremented before each use, so every plane gets its own seed and a failure can be repeated.
    // The first case draws its map from 501 and its image from 502; the second uses 503 for the
    // map, then 504 and 505 for its two planes.
    unsigned seed = 500;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " bins " + std::to_string(c.bins));
        auto op = create("Adaptive Gaussian");
        choose(*op, "filter kernel", c.filter);
        setReal(*op, "sigma1", c.sigma1);
        setReal(*op, "sigma2", c.sigma2);
        setInt(*op, "iterations", c.iterations);
        setInt(*op, "number of orientations", c.bins);
        BytePlane const orientation = orientationMap(c.width, c.height, c.bins, ++seed);
        Maps maps{imageOf(orientation), Byte()};
        Byte in(c.planes, c.width, c.height, 0);
        std::vector<BytePlane> planes;
        for (int p = 0; p < c.planes; ++p) {
            planes.push_back(lintest::randomPlane<unsigned char>(c.width, c.height, ++seed, 0, 255));
            // Writes straight into the channel's memory, which fits because the plane was made
            // with the same width and height as the image.
            std::copy(planes.back().px.begin(), planes.back().px.end(), in.channels[p]->data);
        }
        Byte const out = run(*op, in, maps);
        ASSERT_EQ(out.numChannels(), c.planes);
        // No coherence plane is set: in this operator sigma2 applies at every oriented pixel. The
        // one steering serves all planes of the case, since the map's plane 0 steers them all.
        adtest::Steering steering;
        steering.orientation = &orientation;
        steering.bins = c.bins;
        steering.sigma2 = c.sigma2;
        for (int p = 0; p < c.planes; ++p)
            EXPECT_EQ(pixels(out, p), adtest::steered(planes[p], steering, filterKernels(c.filter, c.sigma1),
                                                      c.iterations).px)
                << "plane " << p;
    }
}

TEST(AdaptiveGaussian, KeepsUnorientedPixelsAndUniformImages) {
    auto op = create("Adaptive Gaussian");
    choose(*op, "filter kernel", "Gaussian");
    BytePlane const orientation = orientationMap(16, 12, 180, 9);
    Maps maps{imageOf(orientation), Byte()};
    Byte uniform(1, 16, 12, 173);
    // Averaging equal grey levels must give the same level back, at the borders as well as inside,
    // whatever bin or out-of-range value the map holds at a pixel.
    EXPECT_EQ(pixels(run(*op, uniform, maps)), std::vector<unsigned char>(16 * 12, 173));

    auto const in = lintest::randomPlane<unsigned char>(16, 12, 4, 0, 255);
    Byte image = imageOf(in, "copy");
    choose(*op, "filter kernel", "Laplacian of Gaussian");
    // A count of zero or below means no pass at all, and the output is then a plain copy of the
    // input rather than an error.
    for (int iterations : {0, -3}) {
        setInt(*op, "iterations", iterations);
        EXPECT_EQ(pixels(run(*op, image, maps)), in.px) << iterations;
    }
    // Back to real passes before the unoriented map is tried: with the count still at -3 the input
    // would be copied anyway and the next check would prove nothing.
    setInt(*op, "iterations", 2);
    Maps unoriented{Byte(1, 16, 12, 0), Byte()};
    EXPECT_EQ(pixels(run(*op, image, unoriented)), in.px);
}

TEST(AdaptiveGaussian, RefusesUnusableParametersAndMaps) {
    for (char const* name : {"Adaptive Gaussian", "Adaptive Gaussian II", "Adaptive Gaussian Fast"}) {
        SCOPED_TRACE(name);
        auto op = create(name);
        // "Adaptive Gaussian" starts without a filter and refuses to run for that alone, which
        // would hide whether the values below are refused. "Adaptive Gaussian Fast" has no such
        // parameter and skips this.
        if (op->parameter("filter kernel")) choose(*op, "filter kernel", "Gaussian");
        Byte in(1, 6, 5, 10);
        Maps maps{Byte(1, 6, 5, 3), Byte(1, 6, 5, 200)};
        // Sets one unusable value, expects the run to be refused, then puts the old value back, so
        // that each value is judged alone and the final run finds a working operator. The
        // property's type decides between the real and the integer setter.
        auto refused = [&](char const* key, double value) {
            SCOPED_TRACE(std::string(key) + " " + std::to_string(value));
            OperatorProperty* p = op->parameter(key);
            double kept = 0;
            if (p->type() == TypeReal) {
                kept = p->objectAs<RealValue>()->value;
                setReal(*op, key, value);
            } else {
                kept = p->objectAs<IntValue>()->value;
                setInt(*op, key, static_cast<int>(value));
            }
            Byte out = plane<unsigned char>(1, 1, {9}, "kept");
            EXPECT_EQ(thrownCode([&] { run(*op, in, maps, out); }), ImagingOperator::ParameterError);
            if (p->type() == TypeReal) setReal(*op, key, kept);
            else setInt(*op, key, static_cast<int>(kept));
        };
        for (double v : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
            refused("sigma1", v);
        refused("sigma2", -2);
        refused("sigma2", 1e9);
        // The orientation map is made of bytes and 0 means unoriented, which leaves bins 1 to 255;
        // 256 is the first count that a map could not express.
        for (int bins : {0, -1, 256}) refused("number of orientations", bins);

        Maps smaller{Byte(1, 5, 5, 3), Byte(1, 6, 5, 200)};
        EXPECT_EQ(thrownCode([&] { run(*op, in, smaller); }), ImagingOperator::ParameterError);
        // A map of the wrong size is a parameter error, checked by its code above. For a map
        // without planes the test asks just that an int is thrown and leaves the code open.
        Maps noPlanes{Byte(), Byte(1, 6, 5, 200)};
        EXPECT_THROW(run(*op, in, noPlanes), int);
        // So is a map whose plane slot a host left empty.
        Maps holed{Byte(1, 6, 5, 3), Byte(1, 6, 5, 200)};
        // The slot owned this channel, so it is deleted before the pointer is cleared; otherwise
        // it would leak.
        delete holed.orientation.channels[0];
        holed.orientation.channels[0] = nullptr;
        EXPECT_THROW(run(*op, in, holed), int);
        // A coherence map of the wrong width can be refused only by an operator that has the port,
        // so "Adaptive Gaussian" is left out here.
        if (op->input("coherence image")) {
            Maps wider{Byte(1, 6, 5, 3), Byte(1, 7, 5, 200)};
            EXPECT_EQ(thrownCode([&] { run(*op, in, wider); }), ImagingOperator::ParameterError);
        }
        EXPECT_EQ(pixels(run(*op, in, maps)), std::vector<unsigned char>(30, 10));  // still usable
    }
}

TEST(AdaptiveGaussianII, PortsAndDefaults) {
    auto op = create("Adaptive Gaussian II");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->category(), CategoryAdaptive);
    EXPECT_EQ(parameterKeys(*op), (std::vector<std::string>{"anisotropic function", "filter kernel", "sigma1", "sigma2",
                                                            "iterations", "number of orientations"}));
    EXPECT_EQ(op->parameter("anisotropic function")->type(), TypeUnaryFunctorList);
    EXPECT_EQ(choiceNames(*op, "anisotropic function"), kFunctionChoices);
    EXPECT_EQ(choiceNames(*op, "filter kernel"), kFilterChoices);
    EXPECT_EQ(selectedName(*op, "anisotropic function"), "Norm-Exponent Functor");
    EXPECT_EQ(selectedName(*op, "filter kernel"), "Gaussian");
    EXPECT_EQ(op->parameter("sigma1")->objectAs<RealValue>()->value, 0.4);
    ASSERT_EQ(op->numInputs(), 3);
    EXPECT_EQ(op->input(1)->name().toUtf8(), "coherence image");
    EXPECT_EQ(op->input(1)->desc().toUtf8(), "coherence map of the input image");

    // Both lists are moved off their defaults first, so the checks after setDefaultValues show a
    // real reset and not the state left from creation.
    choose(*op, "filter kernel", "Gabor");
    choose(*op, "anisotropic function", "Quad-Functor");
    dynamic_cast<ImagingOperatorDefault*>(op.get())->setDefaultValues();
    EXPECT_EQ(selectedName(*op, "filter kernel"), "Gaussian");
    EXPECT_EQ(selectedName(*op, "anisotropic function"), "Norm-Exponent Functor");

    Byte in = plane<unsigned char>(3, 2, {1, 2, 3, 4, 5, 6}, "thumb");
    Maps maps{plane<unsigned char>(3, 2, {0, 1, 2, 3, 4, 5}), plane<unsigned char>(3, 2, {0, 50, 100, 150, 200, 255})};
    EXPECT_EQ(run(*op, in, maps).name().toUtf8(), "Adaptive Gaussian II[0.40,2.00,1,180]@thumb");
}

TEST(CoherenceAdaptiveGaussians, MatchTheReference) {
    struct Case {
        char const* name;
        char const* function;
        // Has to compute what the functor named in the function field computes with its default
        // settings: the operator uses the functor, the reference uses this, and any difference
        // shows up as differing pixels.
        std::function<double(double)> f;
        char const* filter;  // null: the sparse Gaussian of "Adaptive Gaussian Fast"
        double sigma1, sigma2;
        int bins, iterations, width, height;
    };
    auto const square = [](double x) { return x * x; };
    auto const root = [](double x) { return std::sqrt(x); };
    auto const one = [](double) { return 1.0; };
    char const* const ii = "Adaptive Gaussian II";
    char const* const fast = "Adaptive Gaussian Fast";
    std::vector<Case> const cases = {
        {ii, "Norm-Exponent Functor", adtest::normExp, "Gaussian", 0.4, 2, 6, 1, 22, 18},
        {ii, "Norm-Exponent Functor", adtest::normExp, "Gaussian", 0.7, 2.9, 5, 1, 15, 13},  // level 255 above sigma2
        {ii, "Quad-Functor", square, "Derivative of Gaussian", 1, 2.5, 4, 2, 17, 14},
        {ii, "SQRT-Functor", root, "Laplacian of Gaussian", 0.8, 1.6, 7, 1, 16, 16},
        {ii, "Norm-Exponent Functor", adtest::normExp, "Gabor", 1, 2, 3, 1, 13, 12},
        {ii, "Unary Pow Functor", one, "Gaussian", 0.5, 1.5, 8, 1, 14, 9},  // f = 1 at every level
        {fast, "Norm-Exponent Functor", adtest::normExp, nullptr, 0.4, 2, 7, 1, 24, 17},
        {fast, "Quad-Functor", square, nullptr, 1, 3, 5, 2, 15, 19},
        {fast, "Norm-Exponent Functor", adtest::normExp, nullptr, 0.6, 1.2, 12, 3, 3, 2},
    };
    unsigned seed = 700;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.function + " / " + (c.filter ? c.filter : "sparse"));
        auto op = create(c.name);
        choose(*op, "anisotropic function", c.function);
        // The fast operator has no filter list to choose from, which its cases mark with a null
        // name.
        if (c.filter) choose(*op, "filter kernel", c.filter);
        setReal(*op, "sigma1", c.sigma1);
        setReal(*op, "sigma2", c.sigma2);
        setInt(*op, "iterations", c.iterations);
        setInt(*op, "number of orientations", c.bins);
        BytePlane const orientation = orientationMap(c.width, c.height, c.bins, ++seed);
        BytePlane const coherence = lintest::randomPlane<unsigned char>(c.width, c.height, ++seed, 0, 255);
        Maps maps{imageOf(orientation), imageOf(coherence)};
        BytePlane const in = lintest::randomPlane<unsigned char>(c.width, c.height, ++seed, 0, 255);
        Byte image = imageOf(in);
        adtest::KernelMaker const kernels = c.filter ? filterKernels(c.filter, c.sigma1) : fastKernels(c.sigma1);
        // The reference gets the same function, sigmas, bins and number of passes as the operator.
        // The comparison is exact, so a coherence level that picks a neighbouring kernel can
        // already fail it.
        EXPECT_EQ(pixels(run(*op, image, maps)),
                  adtest::steered(in, coherenceSteering(orientation, coherence, c.bins, c.f, c.sigma1, c.sigma2),
                                  kernels, c.iterations)
                      .px);
    }
}

TEST(CoherenceAdaptiveGaussians, LevelsWithoutKernelsUseTheHighestBuiltBelow) {
    // 2x reaches sigma2 at C = 127: the levels above take the kernels of level 127.
    CountingFunction twice([](double x) { return 2 * x; });
    BytePlane const orientation = orientationMap(18, 15, 6, 31);
    BytePlane const coherence = lintest::randomPlane<unsigned char>(18, 15, 32, 0, 255);
    BytePlane const in = lintest::randomPlane<unsigned char>(18, 15, 33, 0, 255);
    for (char const* name : {"Adaptive Gaussian II", "Adaptive Gaussian Fast"}) {
        SCOPED_TRACE(name);
        // Both operators get the same steering and differ only in the reference kernel, which this
        // flag selects below.
        bool const fast = std::string(name) == "Adaptive Gaussian Fast";
        auto op = create(name);
        op->setParameter("anisotropic function", &twice);
        setInt(*op, "number of orientations", 6);
        Maps maps{imageOf(orientation), imageOf(coherence)};
        Byte image = imageOf(in);
        // The test sets neither sigma nor the iterations, so 0.4, 2.0 and 1 here repeat the
        // operators' defaults. As for the limit, 2 * 127 / 255 is about 0.996 and 2 * 128 / 255
        // about 1.004, so level 128 is the first where the function passes 1.
        adtest::Steering const steering =
            coherenceSteering(orientation, coherence, 6, [](double x) { return 2 * x; }, 0.4, 2.0);
        EXPECT_EQ(pixels(run(*op, image, maps)),
                  adtest::steered(in, steering, fast ? fastKernels(0.4) : filterKernels("Gaussian", 0.4), 1).px);
        op->setParameter("anisotropic function", nullptr);
    }
}

TEST(CoherenceAdaptiveGaussians, NoBuiltLevelCopiesTheInput) {
    BytePlane const in = lintest::randomPlane<unsigned char>(11, 9, 41, 0, 255);
    struct Case {
        char const* function;
        double sigma1, sigma2;
    };
    // sigma1 above sigma2 stops at level 0; with f = 1, 2.2 + 0.7 rounds just above 2.9.
    for (Case const& c : std::vector<Case>{{"Norm-Exponent Functor", 2.5, 1.0}, {"Unary Pow Functor", 0.7, 2.9}}) {
        for (char const* name : {"Adaptive Gaussian II", "Adaptive Gaussian Fast"}) {
            SCOPED_TRACE(std::string(name) + " " + c.function);
            auto op = create(name);
            choose(*op, "anisotropic function", c.function);
            setReal(*op, "sigma1", c.sigma1);
            setReal(*op, "sigma2", c.sigma2);
            Maps maps{imageOf(orientationMap(11, 9, 180, 42)),
                      imageOf(lintest::randomPlane<unsigned char>(11, 9, 43, 0, 255))};
            Byte image = imageOf(in, "p");
            Byte const out = run(*op, image, maps);
            // In the previous test the levels without kernels borrowed from a lower one. Here not
            // even level 0 has any, so there is nothing to borrow and each pixel keeps its value.
            EXPECT_EQ(pixels(out), in.px);
        }
    }
}

TEST(CoherenceAdaptiveGaussians, UniformImagesStayUniform) {
    for (char const* name : {"Adaptive Gaussian II", "Adaptive Gaussian Fast"}) {
        auto op = create(name);
        Maps maps{imageOf(orientationMap(20, 17, 180, 51)),
                  imageOf(lintest::randomPlane<unsigned char>(20, 17, 52, 0, 255))};
        // Both ends of the byte range and a middle value: weights that do not add up to one would
        // show as a shift at 99, and a result that rounds past the range would show at 255.
        for (unsigned char grey : {0, 99, 255}) {
            Byte in(1, 20, 17, grey);
            EXPECT_EQ(pixels(run(*op, in, maps)), std::vector<unsigned char>(20 * 17, grey)) << name << int(grey);
        }
    }
}

TEST(AdaptiveGaussianII, KeepsItsKernelsWhileNothingChanges) {
    auto op = create("Adaptive Gaussian II");
    CountingFunction counting(adtest::normExp);
    op->setParameter("anisotropic function", &counting);
    setInt(*op, "number of orientations", 4);
    Maps maps{imageOf(orientationMap(9, 8, 4, 61)), imageOf(lintest::randomPlane<unsigned char>(9, 8, 62, 0, 255))};
    Byte in = imageOf(lintest::randomPlane<unsigned char>(9, 8, 63, 0, 255));
    // Applies a change, runs once and tells whether the function was called during it, that is,
    // whether kernels were built. The calls depend on each other: every one starts from the
    // kernels its predecessor left behind.
    auto builds = [&](auto change) {
        int const before = counting.calls;
        change();
        run(*op, in, maps);
        return counting.calls > before;
    };
    EXPECT_TRUE(builds([] {}));
    EXPECT_FALSE(builds([] {}));
    // A run on images of another size comes between two runs on the small ones. The kernels of
    // this operator do not depend on the image size, so the next run must still find them; the
    // fast operator differs in this.
    Maps larger{Byte(1, 30, 20, 2), Byte(1, 30, 20, 255)};
    Byte largerIn(1, 30, 20, 40);
    EXPECT_EQ(pixels(run(*op, largerIn, larger)), std::vector<unsigned char>(600, 40));
    EXPECT_FALSE(builds([] {}));  // other images alone
    EXPECT_TRUE(builds([&] { setReal(*op, "sigma1", 0.5); }));
    EXPECT_FALSE(builds([] {}));
    EXPECT_TRUE(builds([&] { setReal(*op, "sigma2", 1.5); }));
    EXPECT_TRUE(builds([&] { setInt(*op, "number of orientations", 5); }));
    // The number of passes repeats the same kernels and does not shape them, so changing it must
    // not cause a rebuild.
    EXPECT_FALSE(builds([&] { setInt(*op, "iterations", 2); }));
    EXPECT_TRUE(builds([&] { choose(*op, "filter kernel", "Derivative of Gaussian"); }));
    EXPECT_FALSE(builds([] {}));
    // Sets the same function again and returns to the Gaussian filter. The two changes are checked
    // together, so this does not tell which of them caused the rebuild.
    EXPECT_TRUE(builds([&] {
        op->setParameter("anisotropic function", &counting);
        choose(*op, "filter kernel", "Gaussian");
    }));
    // The Gabor member keeps its "frequence": its kernels are built anew on every run.
    Object* gabor = choose(*op, "filter kernel", "Gabor");
    EXPECT_TRUE(builds([] {}));
    EXPECT_TRUE(builds([] {}));
    // The frequency is set on the Gabor member itself and not through the outer operator. The
    // differing pixels below show that the new value reached the kernels.
    setReal(*dynamic_cast<ImagingOperator*>(gabor), "frequence", 0.3);
    Byte const changed = run(*op, in, maps);
    setReal(*dynamic_cast<ImagingOperator*>(gabor), "frequence", 0.125);
    EXPECT_NE(pixels(changed), pixels(run(*op, in, maps)));
    // A function with a parameter of its own forces a rebuild as well.
    choose(*op, "filter kernel", "Gaussian");
    CountingFunction withParameter(adtest::normExp, true);
    op->setParameter("anisotropic function", &withParameter);
    run(*op, in, maps);
    int const first = withParameter.calls;
    run(*op, in, maps);
    // Nothing changed between the two runs, so without the function's own parameter the count
    // would have stayed the same.
    EXPECT_GT(withParameter.calls, first);
    // The counting functions were declared after op and are destroyed before it, so the operator
    // must let go of the pointer while the function still exists.
    op->setParameter("anisotropic function", nullptr);
}

TEST(AdaptiveGaussianFast, PortsNameAndPlanes) {
    auto op = create("Adaptive Gaussian Fast");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->category(), CategoryAdaptive);
    EXPECT_EQ(parameterKeys(*op), (std::vector<std::string>{"anisotropic function", "sigma1", "sigma2", "iterations",
                                                            "number of orientations"}));
    EXPECT_EQ(selectedName(*op, "anisotropic function"), "Norm-Exponent Functor");
    EXPECT_EQ(op->parameter("sigma2")->objectAs<RealValue>()->value, 2.0);
    EXPECT_EQ(op->parameter("number of orientations")->objectAs<IntValue>()->value, 180);
    ASSERT_EQ(op->numInputs(), 3);

    int const w = 21, h = 16;
    BytePlane const orientation = orientationMap(w, h, 180, 71);
    BytePlane const coherence = lintest::randomPlane<unsigned char>(w, h, 72, 0, 255);
    Maps maps{imageOf(orientation), imageOf(coherence)};
    Byte in(3, w, h, 0);
    std::vector<BytePlane> planes;
    for (int p = 0; p < 3; ++p) {
        planes.push_back(lintest::randomPlane<unsigned char>(w, h, 73 + p, 0, 255));
        std::copy(planes.back().px.begin(), planes.back().px.end(), in.channels[p]->data);
    }
    in.setName("thumb");
    // The output starts as a 1 x 1 image named "other" and must come back with the input's size,
    // planes and name. Unlike the other two operators, this one passes the input's name on without
    // listing its parameters.
    Byte const out = run(*op, in, maps, plane<unsigned char>(1, 1, {0}, "other"));
    EXPECT_EQ(out.name().toUtf8(), "thumb");
    ASSERT_EQ(out.numChannels(), 3);
    EXPECT_EQ(pixels(out, 0),
              adtest::steered(planes[0], coherenceSteering(orientation, coherence, 180, adtest::normExp, 0.4, 2.0),
                              fastKernels(0.4), 1)
                  .px);
    // Only plane 0 is filtered here and the others are copied, whereas "Adaptive Gaussian" filters
    // every plane.
    EXPECT_EQ(pixels(out, 1), planes[1].px);
    EXPECT_EQ(pixels(out, 2), planes[2].px);
}

TEST(AdaptiveGaussianFast, KeepsItsKernelsForOneRowStride) {
    auto op = create("Adaptive Gaussian Fast");
    CountingFunction counting(adtest::normExp);
    op->setParameter("anisotropic function", &counting);
    setInt(*op, "number of orientations", 3);
    // Runs on uniform images of the given size and tells whether kernels were built. It also
    // checks that the grey level 60 survives, so kernels kept from an earlier size are tested for
    // correct results as well.
    auto runOn = [&](int w, int h) {
        int const before = counting.calls;
        Maps maps{Byte(1, w, h, 1), Byte(1, w, h, 128)};
        Byte in(1, w, h, 60);
        EXPECT_EQ(pixels(run(*op, in, maps)), std::vector<unsigned char>(static_cast<std::size_t>(w * h), 60));
        return counting.calls > before;
    };
    EXPECT_TRUE(runOn(10, 8));
    EXPECT_FALSE(runOn(10, 8));
    EXPECT_FALSE(runOn(10, 30));  // the height does not enter the offsets
    // One more pixel per row moves every offset that reaches into another row. With a width of 10
    // the pixel below is 10 further on, with 11 it is 11, so kernels that store offsets must be
    // built again.
    EXPECT_TRUE(runOn(11, 8));
    setReal(*op, "sigma2", 2.5);
    EXPECT_TRUE(runOn(11, 8));
    EXPECT_FALSE(runOn(11, 8));
    CountingFunction withParameter(adtest::normExp, true);
    op->setParameter("anisotropic function", &withParameter);
    runOn(11, 8);
    int const first = withParameter.calls;
    runOn(11, 8);
    EXPECT_GT(withParameter.calls, first);
    // Both functions are declared after op and go out of scope before it, so the pointer is taken
    // back first.
    op->setParameter("anisotropic function", nullptr);
}

TEST(AdaptiveGaussians, WorkInPlace) {
    for (char const* name : {"Adaptive Gaussian", "Adaptive Gaussian II", "Adaptive Gaussian Fast"}) {
        SCOPED_TRACE(name);
        auto op = create(name);
        if (op->parameter("filter kernel")) choose(*op, "filter kernel", "Gaussian");
        BytePlane const in = lintest::randomPlane<unsigned char>(13, 11, 90, 0, 255);
        Maps maps{imageOf(orientationMap(13, 11, 180, 91)),
                  imageOf(lintest::randomPlane<unsigned char>(13, 11, 92, 0, 255))};
        Byte separate = imageOf(in, "self");
        // The result with a separate output image is the yardstick for both in-place runs below,
        // for the pixels and for the name.
        Byte const expected = run(*op, separate, maps);
        Byte self = imageOf(in, "self");
        op->setInput("input image", &self);
        op->setInput("orientation image", &maps.orientation);
        op->setInput("coherence image", &maps.coherence);
        op->setOutput("output image", &self);
        op->execute();
        EXPECT_EQ(pixels(self), pixels(expected));
        EXPECT_EQ(self.name().toUtf8(), expected.name().toUtf8());
        // The map as the output: it is read before the result is written.
        op->setInput("input image", &separate);
        // The two maps are still bound from the run above. Afterwards the orientation image holds
        // the result and is no longer a map, which is why each pass of the loop makes new maps.
        op->setOutput("output image", &maps.orientation);
        // Assigning after the binding works because the port holds the address of separate, which
        // stays the same while its contents are replaced.
        separate = imageOf(in, "self");
        op->execute();
        EXPECT_EQ(pixels(maps.orientation), pixels(expected));
        // The images are declared after op and are destroyed before it at the end of each pass, so
        // no port may keep pointing at them.
        op->setInput("input image", nullptr);
        op->setInput("orientation image", nullptr);
        op->setInput("coherence image", nullptr);
        op->setOutput("output image", nullptr);
    }
}
