// The Gabor filters and the Gaussian filter visualizer as a host drives them: created by display name
// from the loaded module, images and values bound by key, results compared with plain references.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "adaptive/reference.h"
#include "support/host.h"

using namespace qvtest;

namespace {

using Byte = Image<unsigned char>;

// Copies a reference plane into the host's image type, so the operator and the reference work from
// the same pixels.
Byte imageOf(lintest::Plane<unsigned char> const& p, char const* name = "") {
    return plane<unsigned char>(p.width, p.height, p.px, name);
}

// Both ports are cleared before returning because they hold addresses: the output port points at
// this function's own parameter, which is gone after the return. The caller gets the result as a
// copy and its own output image is untouched. If execute throws, the clearing lines are skipped,
// so tests that expect an error bind the ports themselves.
Byte run(ImagingOperator& op, Byte& in, Byte out = Byte()) {
    op.setInput("input image", &in);
    op.setOutput("output image", &out);
    op.execute();
    op.setInput("input image", nullptr);
    op.setOutput("output image", nullptr);
    return out;
}

// The kernel a visualizer draws: plane 1 holds 127 + weight for the band-pass filters.
struct Drawn {
    // Size of the kernel alone, without the one-pixel frame drawn around it.
    int width = 0, height = 0;
    std::vector<int> weights;
};

// Turns the drawn picture back into signed weights, so it can be compared with a kernel directly.
// The offset must be the one the chosen filter is drawn with: at 127 a byte of 253 reads back as
// weight 126 and a byte of 127 as 0.
Drawn visualize(ImagingOperator& visualizer, int offset) {
    Byte out;
    visualizer.setOutput("output image", &out);
    visualizer.execute();
    visualizer.setOutput("output image", nullptr);
    // The frame takes one pixel on each side, hence two less each way; the loops below start at 1
    // to skip it.
    Drawn d{out.width() - 2, out.height() - 2, {}};
    for (int r = 1; r <= d.height; ++r)
        for (int c = 1; c <= d.width; ++c) d.weights.push_back(out.channels[1]->data[r * out.width() + c] - offset);
    return d;
}

}  // namespace

// Fixes what a host relies on to find and label these filters: display names, parameter keys in
// order, port names, defaults and the generated output name.
TEST(GaborFilters, PortsNamesAndCategories) {
    struct Case {
        char const* name;
        std::vector<char const*> parameters;
        char const* outputName;  // on an image named thumb, with the defaults; "" when the output keeps its own
    };
    // The expected names embed the default values with two decimals, so the default frequence of
    // 0.125 appears as 0.12. "Gabor Separable" takes no parameters and has no generated name.
    std::vector<Case> const cases = {
        {"Gabor", {"sigma1", "sigma2", "angle", "iterations", "frequence"}, "Gabor[2.00,2.00,45,1,0.12]@thumb"},
        {"Gabor IC", {"sigma1", "sigma2", "angle", "iterations", "frequence"}, "Gabor IC[2.00,2.00,45,1,0.12]@thumb"},
        {"Gabor Separable", {}, ""},
        {"Gabor Separable IC", {"sigma", "iterations", "frequence"}, "Gabor Separable IC[2.00,1,0.12]@thumb"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = create(c.name);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->category(), CategoryBandPass);
        // Must stop the test on a mismatch, because the loop below indexes the expected list by
        // the operator's own count.
        ASSERT_EQ(op->numParameters(), static_cast<int>(c.parameters.size()));
        for (int i = 0; i < op->numParameters(); ++i) EXPECT_EQ(op->parameter(i)->name().toUtf8(), c.parameters[i]);
        ASSERT_EQ(op->numInputs(), 1);
        EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
        EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");
        // The lookup gives null for "Gabor Separable", which has no such parameter, so the block
        // is skipped there.
        if (OperatorProperty* f = op->parameter("frequence")) {
            EXPECT_EQ(f->type(), TypeReal);
            EXPECT_EQ(f->desc().toUtf8(), "frequence");
            // 0.125 is a power of two and exact in binary, so comparing without a tolerance is
            // sound.
            EXPECT_EQ(f->objectAs<RealValue>()->value, 0.125);
        }
        Byte in = plane<unsigned char>(3, 2, {1, 2, 3, 4, 5, 6}, "thumb");
        // The output starts with a name of its own, which tells an operator that renames its
        // output from one that leaves the name alone.
        Byte out = plane<unsigned char>(1, 1, {0}, "own");
        EXPECT_EQ(run(*op, in, out).name().toUtf8(), *c.outputName ? c.outputName : "own");
    }
    auto separableIC = create("Gabor Separable IC");
    EXPECT_EQ(separableIC->parameter("sigma")->objectAs<RealValue>()->value, 2.0);
    EXPECT_EQ(separableIC->parameter("iterations")->desc().toUtf8(), "number of iterations");
}

// Results must agree byte for byte, so kernel quantisation, truncation in the division and border
// reading are all pinned down along with the formula.
TEST(GaborFilters, MatchTheReferenceConvolution) {
    struct Case {
        char const* name;
        double sigma1, sigma2;
        int angle, iterations;
        double frequence;
        int width, height;
    };
    // The window follows from the larger deviation for "Gabor": with 2 the radius is int(3.35 * 2
    // + 0.33) = 7, so 15 x 15 taps meet the 5 x 3 image and the border is reflected more than
    // once. For "Gabor IC" it follows from the frequence: 0.25 gives int(3 / 0.25 + 0.5) = 12,
    // that is 25 x 25 before cropping.
    std::vector<Case> const cases = {
        {"Gabor", 2, 2, 45, 1, 0.125, 31, 27},
        {"Gabor", 1, 3, 30, 2, 0.1, 24, 29},  // passes read the border mirrored from the input
        {"Gabor", 0.7, 2.5, 100, 1, 0.3, 40, 9},
        {"Gabor", 2, 1, 0, 1, 0.5, 5, 3},  // far narrower than the window
        {"Gabor IC", 5, 0.1, 7, 1, 0.25, 33, 30},  // the deviations and the angle play no part
        {"Gabor IC", 2, 2, 45, 1, 0.2, 20, 24},
    };
    // Raised once per case, so the cases get different noise but a rerun sees the same images.
    unsigned seed = 300;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " f " + std::to_string(c.frequence));
        auto op = create(c.name);
        // The isotropic filter has these parameters too, so they can be set without asking which
        // filter is under test.
        setReal(*op, "sigma1", c.sigma1);
        setReal(*op, "sigma2", c.sigma2);
        setInt(*op, "angle", c.angle);
        setInt(*op, "iterations", c.iterations);
        setReal(*op, "frequence", c.frequence);
        auto const in = lintest::randomPlane<unsigned char>(c.width, c.height, ++seed, 0, 255);
        Byte image = imageOf(in);
        // The name is wrapped in a string because comparing two char pointers would compare
        // addresses, not text.
        lintest::Kernel const k = std::string(c.name) == "Gabor"
                                      ? adtest::gaborKernel(c.sigma1, c.sigma2, c.angle, c.frequence)
                                      : adtest::gaborICKernel(c.frequence);
        EXPECT_EQ(pixels(run(*op, image)), lintest::gaussFilter(in, k, c.iterations).px);
    }
}

// An unusable frequence must be refused before the output is touched. What counts as unusable
// differs by filter, because only the isotropic ones derive their window from it.
TEST(GaborFilters, UnusableFrequenceIsAParameterError) {
    double const nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        char const* name;
        double frequence;
        bool refused;
    };
    // "Gabor" sizes its window by the deviations, so any finite positive frequence is accepted,
    // even 1e-300. The isotropic filters use a radius of int(3 / f + 0.5): 7 gives 0, a single
    // tap; 0.001 gives 3000, a square of 6001 taps a side; 0.01 gives 300, which the separable
    // filter still accepts because it only needs two rows of 601 taps.
    std::vector<Case> const cases = {
        {"Gabor", 0, true},           {"Gabor", -0.1, true},          {"Gabor", nan, true},
        {"Gabor", inf, true},         {"Gabor", 1e300, false},        {"Gabor", 1e-300, false},
        {"Gabor IC", 0, true},        {"Gabor IC", -3, true},         {"Gabor IC", nan, true},
        {"Gabor IC", inf, true},      {"Gabor IC", 7, true},  // one tap, zero after the mean
        {"Gabor IC", 1e-300, true},   {"Gabor IC", 0.001, true},  // kernels beyond any use
        {"Gabor Separable IC", 0, true},     {"Gabor Separable IC", -1, true},
        {"Gabor Separable IC", nan, true},   {"Gabor Separable IC", inf, true},
        {"Gabor Separable IC", 7, true},     {"Gabor Separable IC", 1e-300, true},
        {"Gabor Separable IC", 0.05, false},  {"Gabor Separable IC", 0.01, false},  // a period of 300 pixels
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.frequence));
        auto op = create(c.name);
        setReal(*op, "frequence", c.frequence);
        Byte in = plane<unsigned char>(3, 2, {1, 2, 3, 4, 5, 6}, "in");
        // A recognisable pixel and name, so that a refused run can be shown to have left both
        // alone.
        Byte out = plane<unsigned char>(1, 1, {9}, "kept");
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        // Here -1 stands for a run that threw nothing.
        EXPECT_EQ(thrownCode([&] { op->execute(); }), c.refused ? ImagingOperator::ParameterError : -1);
        if (c.refused) {
            EXPECT_EQ(pixels(out), std::vector<unsigned char>{9});
            EXPECT_EQ(out.name().toUtf8(), "kept");
        }
    }
}

// With several ports unusable, the error code tells which one was looked up first. Hosts see that
// code, so moving a lookup inside an operator changes behaviour.
TEST(GaborFilters, MissingPortsThrowInTheirOrder) {
    for (char const* name : {"Gabor", "Gabor IC", "Gabor Separable IC"}) {
        SCOPED_TRACE(name);
        auto op = create(name);
        Byte in = plane<unsigned char>(2, 2, {1, 2, 3, 4}), out;
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        // Kept so that the original value can be put back; the output check further down needs a
        // valid frequence to get that far.
        Object* frequence = op->parameter("frequence")->object();
        op->setParameter("frequence", nullptr);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
        // A bound object of the wrong type must give the same error as no object at all: an
        // integer is not accepted where a real is expected.
        IntValue wrongKind(1);
        op->setParameter("frequence", &wrongKind);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
        // Also takes the address of the loop's local integer out of the operator.
        op->setParameter("frequence", frequence);
        op->setOutput("output image", nullptr);
        EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
    }
    // The separable isotropic filter looks "frequence" up after its input.
    auto op = create("Gabor Separable IC");
    // This fresh operator has no input bound and now no frequence either. The input error that
    // follows shows the input is checked first.
    op->setParameter("frequence", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    // The input is still missing, yet the error changes to a parameter error, so "sigma" is looked
    // up ahead of the input.
    op->setParameter("sigma", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
}

// Random images check the arithmetic of the two half passes; uniform ones check the zero-mean
// property independently of the reference.
TEST(GaborSeparableIC, MatchesTheReferenceAndMapsUniformImagesTo127) {
    struct Case {
        double frequence;
        int iterations, width, height;
    };
    // Zero iterations must hand the input back unchanged. At 0.3 the radius is int(3 / 0.3 + 0.5)
    // = 10, wider than the 5 rows of its image.
    std::vector<Case> const cases = {
        {0.125, 1, 37, 30}, {0.2, 2, 19, 26}, {0.3, 3, 12, 5}, {0.125, 0, 6, 6},
        {0.01, 1, 7, 5},  // a border of 300 pixels around a tiny image
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.frequence) + " x" + std::to_string(c.iterations));
        auto op = create("Gabor Separable IC");
        setReal(*op, "frequence", c.frequence);
        setInt(*op, "iterations", c.iterations);
        auto const in = lintest::randomPlane<unsigned char>(c.width, c.height, 17 + c.width, 0, 255);
        Byte image = imageOf(in);
        EXPECT_EQ(pixels(run(*op, image)), adtest::gaborSeparableIC(in, c.frequence, c.iterations).px);
    }
    auto op = create("Gabor Separable IC");
    // The cosine taps have their mean removed, so on a constant image they cancel and only the
    // added 127 remains, whatever the grey. None of the greys is 127, so a plane that was merely
    // copied would fail.
    for (unsigned char grey : {0, 90, 255}) {
        Byte in(2, 30, 28, grey);
        Byte const out = run(*op, in);
        // Checked before plane 1 is read. Looking at the second plane shows that this filter goes
        // beyond plane 0.
        ASSERT_EQ(out.numChannels(), 2);
        EXPECT_EQ(pixels(out, 1), std::vector<unsigned char>(30 * 28, 127)) << int(grey);
    }
}

// This filter has a fixed 39-tap kernel and scales its result to the full byte range. Random
// planes are compared with the reference, then sizes and inputs it cannot filter are tried.
TEST(GaborSeparable, StretchesPlaneZeroInsideItsFrame) {
    auto op = create("Gabor Separable");
    // 41 is the smallest side that gets filtered: positions run from 20 to side - 21, which leaves
    // just one column or one row.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{64, 57}, {41, 90}, {120, 41}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto const in = lintest::randomPlane<unsigned char>(w, h, w * h, 0, 255);
        Byte image(3, w, h, 7);  // planes 1 and 2 are not filtered
        // A single copy is enough because the plane's rows lie one after another without padding.
        std::copy(in.px.begin(), in.px.end(), image.channels[0]->data);
        image.setName("input");
        Byte out = plane<unsigned char>(1, 1, {5}, "own");
        Byte const result = run(*op, image, out);
        // Three planes go in and one comes out, so the output bound as a 1 x 1 image has to be
        // reshaped.
        ASSERT_EQ(result.numChannels(), 1);
        EXPECT_EQ(result.name().toUtf8(), "own");
        std::vector<unsigned char> const expected = adtest::gaborSeparableFixed(in).px;
        EXPECT_EQ(pixels(result), expected);
        int frame = 0, stretched255 = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char const v = result.channels[0]->data[y * w + x];
                // The outermost 19 pixels on each side are never written by the stretch. Bytes
                // cannot be negative, so a sum of 0 proves each of them is 0.
                if (x < 19 || y < 19 || x >= w - 19 || y >= h - 19) frame += v;
                stretched255 += v == 255;
            }
        EXPECT_EQ(frame, 0);
        EXPECT_GE(stretched255, 1);  // the maximum maps to 255
    }
    // At 40 no position has room for the convolution, so the response is flat and there is no
    // range to stretch. The grey of 200 makes sure the zeros do not come from copying the input.
    for (int side : {40, 30, 1}) {  // too small to filter: all 0
        Byte in(1, side, side, 200);
        EXPECT_EQ(pixels(run(*op, in)), std::vector<unsigned char>(static_cast<std::size_t>(side * side), 0)) << side;
    }
    Byte empty;
    Byte out;
    op->setInput("input image", &empty);
    op->setOutput("output image", &out);
    // What is thrown is a plain int. A handler for int does not catch an enum, so this is not one
    // of the operator's own exception codes.
    EXPECT_THROW(op->execute(), int);
    // A plane slot a host left empty is the image model's plane error, not a crash.
    Byte holed(1, 50, 50, 3);
    delete holed.channels[0];
    // Nulled right after the delete, so nothing can reach the freed plane through the image.
    holed.channels[0] = nullptr;
    op->setInput("input image", &holed);
    EXPECT_EQ(runCode(*op), 100);
    // The ports hold addresses of images that are destroyed before the operator, so they are
    // cleared first.
    op->setInput("input image", nullptr);
    op->setOutput("output image", nullptr);
}

// Checks the selection list, then the drawn picture pixel by pixel for a small kernel, a signed
// one and a very wide one.
TEST(GaussFilterVisualizer, DrawsTheGaussianKernelInPlanesOneAndTwo) {
    auto op = create("Gaussian Filter Visualizer");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->category(), CategoryGenerator);
    EXPECT_EQ(op->numInputs(), 0);
    std::vector<std::string> keys;
    for (int i = 0; i < op->numParameters(); ++i) keys.push_back(op->parameter(i)->name().toUtf8());
    // The keys are compared exactly as the operator spells them; the later lookups by "filter
    // kerne" depend on that spelling.
    EXPECT_EQ(keys, (std::vector<std::string>{"filter kerne", "sigma1", "sigma2", "angle"}));
    EXPECT_EQ(op->parameter("angle")->type(), TypeReal);
    OperatorProperty* choices = op->parameter("filter kerne");
    std::vector<std::string> names;
    for (int i = 0; i < choices->numSelectables(); ++i)
        names.push_back(dynamic_cast<Operator*>(choices->selectable(i))->displayName().toUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"Gaussian", "Laplacian of Gaussian", "Laplacian of Gaussian IC",
                                               "Derivative of Gaussian", "Gabor", "Gabor IC"}));

    Byte out;
    // Bound first, so that the error below can only come from the missing kernel choice.
    op->setOutput("output image", &out);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);  // nothing picked yet

    choose(*op, "filter kerne", "Gaussian");
    setReal(*op, "sigma1", 1);
    setReal(*op, "sigma2", 1);
    op->execute();
    ASSERT_EQ(out.numChannels(), 3);
    ASSERT_EQ(out.width(), 9);
    ASSERT_EQ(out.height(), 9);
    // The angle was not set, so 90.00 is its default. There is no input image, so nothing follows
    // the @.
    EXPECT_EQ(out.name().toUtf8(), "Gaussian Filter Visualizer[1.00,1.00,90.00]@");
    lintest::Kernel const k = lintest::gaussKernel(lintest::Profile::Gaussian, 1, 1, 90);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            int const at = y * 9 + x;
            bool const inner = x >= 1 && x <= 7 && y >= 1 && y <= 7;
            // The guard keeps the index inside the 7 x 7 kernel; on the frame the expected weight
            // is 0. Plane 2 carries the complement, so inside the frame the two planes add up to
            // 255.
            int const w = inner ? k.w[static_cast<std::size_t>((y - 1) * 7 + (x - 1))] : 0;
            EXPECT_EQ(out.channels[0]->data[at], 0);
            EXPECT_EQ(out.channels[1]->data[at], inner ? w : 0) << x << "," << y;
            EXPECT_EQ(out.channels[2]->data[at], inner ? 255 - w : 0) << x << "," << y;
        }
    // The peak is scaled to 126, and 255 - 126 gives 129 in the other plane.
    EXPECT_EQ(out.channels[1]->data[4 * 9 + 4], 126);
    EXPECT_EQ(out.channels[2]->data[4 * 9 + 4], 129);
    // The middle row by hand: 126 * e^-0.5 = 76.4, 126 * e^-2 = 17.05 and 126 * e^-4.5 = 1.4, each
    // rounded to the nearest integer.
    EXPECT_EQ(std::vector<unsigned char>(out.channels[1]->data + 4 * 9 + 1, out.channels[1]->data + 4 * 9 + 8),
              (std::vector<unsigned char>{1, 17, 76, 126, 76, 17, 1}));

    choose(*op, "filter kerne", "Derivative of Gaussian");
    Drawn const derivative = visualize(*op, 127);
    // Both sides are odd, so half the count is the centre tap, where a derivative of a Gaussian is
    // zero.
    EXPECT_EQ(derivative.weights[derivative.weights.size() / 2], 0);
    lintest::Kernel const dk = lintest::gaussKernel(lintest::Profile::Derivative, 1, 1, 90);
    EXPECT_EQ(derivative.weights, dk.w);

    // The defaults: a real Gaussian of 335 x 335 whose outer ring rounds to 0, named from the prefix alone.
    choose(*op, "filter kerne", "Gaussian");
    setReal(*op, "sigma1", 50);
    setReal(*op, "sigma2", 50);
    // Needed again because visualize cleared the port.
    op->setOutput("output image", &out);
    op->execute();
    lintest::Kernel const wide = lintest::gaussKernel(lintest::Profile::Gaussian, 50, 50, 90);
    // The radius is int(3.35 * 50 + 0.33) = 167, so 335 a side; dropping the zero ring leaves 333
    // and the drawn frame brings the picture back to 335.
    EXPECT_EQ(wide.width, 333);
    EXPECT_EQ(out.width(), wide.width + 2);
    EXPECT_EQ(out.height(), wide.height + 2);
    EXPECT_EQ(out.name().toUtf8(), "Gaussian Filter Visualizer[50.00,50.00,90.00]@");

    op->setParameter("sigma1", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
    op->setOutput("output image", nullptr);
}

// A chosen Gabor filter is an operator of its own. It keeps its frequence, while the visualizer
// supplies the deviations and the angle.
TEST(GaussFilterVisualizer, GaborChoicesFollowTheirFrequence) {
    auto op = create("Gaussian Filter Visualizer");
    Object* gaborIC = choose(*op, "filter kerne", "Gabor IC");
    auto* member = dynamic_cast<ImagingOperator*>(gaborIC);
    ASSERT_NE(member, nullptr);
    std::vector<std::string> kept;
    for (int i = 0; i < member->numParameters(); ++i) kept.push_back(member->parameter(i)->name().toUtf8());
    // The parameters the visualizer provides itself no longer appear on the member, so a host is
    // not offered the same value twice.
    EXPECT_EQ(kept, std::vector<std::string>{"frequence"});
    EXPECT_NE(member->input("input image"), nullptr);
    setReal(*member, "frequence", 0.25);
    Drawn const first = visualize(*op, 127);
    // Only the visualizer's values change between the two drawings; the member's frequence stays
    // at 0.25.
    setReal(*op, "sigma1", 3);
    setReal(*op, "angle", 17);
    Drawn const second = visualize(*op, 127);
    EXPECT_EQ(first.weights, second.weights);  // the deviations and the angle have no effect
    lintest::Kernel const k = adtest::gaborICKernel(0.25);
    EXPECT_LE(k.width, 25);  // N = 12: 25 x 25 before the crop
    EXPECT_EQ(first.width, k.width);
    EXPECT_EQ(first.weights, k.w);

    Object* gabor = choose(*op, "filter kerne", "Gabor");
    setReal(*op, "sigma1", 1.5);
    setReal(*op, "sigma2", 2.5);
    setReal(*op, "angle", 30);
    // The expected kernel uses the default 0.125 although 0.25 was set above: that value belongs
    // to the "Gabor IC" member, and each choice holds its own.
    EXPECT_EQ(visualize(*op, 127).weights, adtest::gaborKernel(1.5, 2.5, 30, 0.125).w);
    auto* gaborMember = dynamic_cast<ImagingOperator*>(gabor);
    // The visualizer must report a value missing from its chosen member as a parameter error of
    // its own run.
    gaborMember->setParameter("frequence", nullptr);
    Byte out;
    op->setOutput("output image", &out);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
    op->setOutput("output image", nullptr);
}

