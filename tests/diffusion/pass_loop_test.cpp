// The pass loop of both diffusion pipelines, driven through the plug-in with stages the test writes:
// the mask threshold, the speed rule, a discarded pass, the freeze, the background reset, the start
// from the input, the final binarization, the checks of the ports and of the stages' results, and
// that no stage stays bound.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "diffusion/scripted_stage.h"
#include "support/host.h"

using namespace qvtest;
using namespace difftest;

namespace {

constexpr char const* kAdaptive = "Scale-Adapted Anisotropic Diffusion";
constexpr char const* kFast = "Fast Anisotropic Diffusion";
constexpr char const* kPipelines[] = {kAdaptive, kFast};

char const* const kStageKeys[] = {"pre-filter",        "orientation operator",    "smoothing operator",
                                  "equalizer",         "background segmentation", "binarization operator"};

Bytes filled(int planes, int w, int h, int value, char const* name = "") {
    Bytes image(planes, w, h, static_cast<unsigned char>(value));
    image.setName(WString(name));
    return image;
}

// Run k of the orientation stage gets the k-th value (the last one repeated) as its coherence.
std::function<Bytes(int, Bytes const&)> coherenceSeries(std::vector<int> values) {
    return [values](int run, Bytes const& in) {
        int const v = values[static_cast<std::size_t>(std::min<int>(run, static_cast<int>(values.size())) - 1)];
        return filled(1, in.width(), in.height(), v);
    };
}

// Coherence `left` in the left half of the image, `right` in the right half.
std::function<Bytes(int, Bytes const&)> coherenceHalves(int left, int right) {
    return [left, right](int, Bytes const& in) {
        Bytes c = filled(1, in.width(), in.height(), right);
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width() / 2; ++x) c.channels[0]->data[y * in.width() + x] = static_cast<unsigned char>(left);
        return c;
    };
}

// 0 in the left half, `value` in the right half.
Bytes rightHalf(int w, int h, int value) {
    Bytes mask = filled(1, w, h, value);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) mask.channels[0]->data[y * w + x] = 0;
    return mask;
}

int increment(int v) { return std::min(v + 1, 255); }

// A pipeline from the catalogue with every stage replaced by a scripted one: an identity pre-filter,
// a mask of 255 everywhere, constant coherence 100, a smoothing that adds 1 to every plane, identity
// equalizer and binarization. The final binarization is off unless a test turns it on.
struct Scripted {
    OperatorPtr op;
    std::unique_ptr<ScriptedStage> preFilter{pointStage([](int v) { return v; })};
    OrientationStage orientation{coherenceSeries({100})};
    std::unique_ptr<ScriptedStage> smoothing{
        pointStage(increment, {"input image", "orientation image", "coherence image"})};
    std::unique_ptr<ScriptedStage> equalizer{
        pointStage([](int v) { return v; }, {"input image", "orientation image", "coherence image"})};
    MaskStage background;
    std::unique_ptr<ScriptedStage> binarization{pointStage([](int v) { return v; }, {"input image", "orientation image"})};
    Bytes input, output, orientationOut, coherenceOut, backgroundOut;

    Scripted(char const* name, Bytes in) : op(create(name)), input(std::move(in)) {
        background.mask = filled(1, input.width(), input.height(), 255);
        op->setParameter("pre-filter", preFilter.get());
        op->setParameter("orientation operator", &orientation.stage);
        op->setParameter("smoothing operator", smoothing.get());
        op->setParameter("equalizer", equalizer.get());
        op->setParameter("background segmentation", &background.stage);
        op->setParameter("binarization operator", binarization.get());
        op->setInput("input image", &input);
        op->setOutput("output image", &output);
        op->setOutput("orientation image", &orientationOut);
        op->setOutput("coherence image", &coherenceOut);
        op->setOutput("segmentated background", &backgroundOut);
        setInt(*op, "final binarization", 0);
    }

    std::vector<ScriptedStage*> stages() {
        return {preFilter.get(), &orientation.stage, smoothing.get(), equalizer.get(), &background.stage,
                binarization.get()};
    }
    bool allUnbound() {
        for (ScriptedStage* s : stages())
            if (!s->unbound()) return false;
        return true;
    }
    int passes() const { return orientation.stage.runs; }
};

// A run of the scripted pipeline on a 6 x 4 image of 100 whose orientation stage gives the
// coherence values in turn: it makes `passes` passes, of which the first `kept` stand (each adds 1),
// and the maps are those of the last pass, discarded or not.
void expectPasses(char const* name, std::vector<int> const& coherence, double minimalSpeed, int passes, int kept) {
    Scripted s(name, filled(1, 6, 4, 100, "in"));
    s.orientation.coherence = coherenceSeries(coherence);
    setReal(*s.op, "minimal speed", minimalSpeed);
    ASSERT_EQ(runCode(*s.op), 0);
    EXPECT_EQ(s.passes(), passes);
    EXPECT_EQ(pixels(s.output), std::vector<unsigned char>(24, static_cast<unsigned char>(100 + kept)));
    EXPECT_EQ(pixels(s.orientationOut), std::vector<unsigned char>(24, static_cast<unsigned char>(passes)));
    int const last = coherence[std::min<std::size_t>(static_cast<std::size_t>(passes), coherence.size()) - 1];
    EXPECT_EQ(pixels(s.coherenceOut), std::vector<unsigned char>(24, static_cast<unsigned char>(last)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The mask

TEST(DiffusionLoop, MaskIsTheBackgroundThresholdedAtTheLowBitsOfCutoffTimesItsMaximum) {
    struct Case {
        double cutoff;
        std::vector<int> mask;
        std::vector<int> expected;
    };
    Case const cases[] = {
        {0.3, {0, 50, 76, 77, 255}, {0, 0, 0, 255, 255}},    // 76: the default threshold
        {1.2, {0, 50, 51, 77, 255}, {0, 0, 255, 255, 255}},  // trunc(306) keeps its low bits, 50
        {0.0, {0, 1, 2, 3, 4}, {0, 255, 255, 255, 255}},
        {-0.5, {0, 128, 129, 130, 255}, {0, 0, 0, 255, 255}},  // trunc(-127.5) = -127: low bits 129
        {0.77, {0, 50, 76, 77, 100}, {0, 0, 0, 0, 255}},       // trunc(77.0)
        {1e12, {0, 1, 2, 128, 255}, {0, 255, 255, 255, 255}},  // 255e12 is a multiple of 256
    };
    for (char const* name : kPipelines)
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(name) + " cutoff " + std::to_string(c.cutoff));
            Scripted s(name, filled(1, 5, 1, 100, "in"));
            s.background.mask = plane<unsigned char>(5, 1, std::vector<unsigned char>(c.mask.begin(), c.mask.end()));
            setReal(*s.op, "background cutoff", c.cutoff);
            ASSERT_EQ(runCode(*s.op), 0);
            std::vector<unsigned char> const expected(c.expected.begin(), c.expected.end());
            EXPECT_EQ(pixels(s.backgroundOut), expected);
            EXPECT_EQ(s.backgroundOut.name().toUtf8(), "Threshold Functor@mask");
        }
}

// A background stage that fills its output without naming it leaves the name of the image the host
// bound there, so the mask is named after that image.
TEST(DiffusionLoop, MaskOfAStageThatNamesNothingCarriesTheHostsName) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        Scripted s(name, filled(1, 4, 1, 100, "in"));
        ScriptedStage unnamed({"input image"}, {"output image"}, [](ScriptedStage& st) {
            Bytes const& in = st.in("input image");
            st.out("output image").create(1, in.width(), in.height(), 255);  // keeps the image's name
        });
        s.op->setParameter("background segmentation", &unnamed);
        s.backgroundOut.setName("bg");
        ASSERT_EQ(runCode(*s.op), 0);
        EXPECT_EQ(pixels(s.backgroundOut), std::vector<unsigned char>(4, 255));
        EXPECT_EQ(s.backgroundOut.name().toUtf8(), "Threshold Functor@bg");
    }
}

// The background stage sees the pre-filtered, auto-contrasted input.
TEST(DiffusionLoop, BackgroundStageSeesTheStretchedPreFilterResult) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        Scripted s(name, plane<unsigned char>(4, 1, {10, 20, 30, 40}, "in"));
        s.preFilter = std::unique_ptr<ScriptedStage>(pointStage([](int v) { return 100 - v; }));
        s.op->setParameter("pre-filter", s.preFilter.get());
        ASSERT_EQ(runCode(*s.op), 0);
        // 90, 80, 70, 60 stretched onto 0..255: factor 255 / 30 = 8.5, truncated by the equalizer.
        EXPECT_EQ(pixels(s.background.seen), (std::vector<unsigned char>{255, 170, 85, 0}));
        EXPECT_EQ(s.background.seen.name().toUtf8(), "Auto Contrast@in");
    }
}

// ---------------------------------------------------------------------------------------------
// The speed rule

TEST(DiffusionLoop, PassesGoOnWhileTheMeanCoherenceRisesFasterThanTheMinimalSpeed) {
    struct Case {
        std::vector<int> coherence;  // per pass, the last repeated
        double minimalSpeed;
        int passes;
        int kept;  // passes whose result stands
    };
    Case const cases[] = {
        {{0}, 0.05, 1, 1},                // the first pass compares with 0: speed 0 ends at once
        {{1}, 0.05, 2, 2},                // 1 byte is 0.39 percent; the second pass does not rise
        {{100, 100}, 0.05, 2, 2},
        {{100, 120, 110}, 0.05, 3, 2},    // the falling third pass is discarded
        {{100, 101}, 0.4, 2, 2},          // a rise of 0.392 percent is not above 0.4
        {{100, 101}, 0.39, 3, 3},
        {{10, 20, 30, 30}, 0.0, 4, 4},
        {{0, 0}, 0.0, 1, 1},
        {{200, 100}, 0.0, 2, 1},
        {{50}, 100.0, 1, 1},              // 19.6 percent is below 100
        {{255}, std::numeric_limits<double>::infinity(), 1, 1},
    };
    for (char const* name : kPipelines)
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(name) + " first coherence " + std::to_string(c.coherence.front()) +
                         ", passes " + std::to_string(c.passes));
            expectPasses(name, c.coherence, c.minimalSpeed, c.passes, c.kept);
        }
}

// A slow rise of one byte a pass with "minimal speed" 0 ends where the coherence stops rising.
TEST(DiffusionLoop, MinimalSpeedZeroEndsWhenTheMeanStopsRising) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        Scripted s(name, filled(1, 4, 4, 0));
        std::vector<int> rising;
        for (int v = 1; v <= 40; ++v) rising.push_back(v);
        s.orientation.coherence = coherenceSeries(rising);
        setReal(*s.op, "minimal speed", 0.0);
        ASSERT_EQ(runCode(*s.op), 0);
        EXPECT_EQ(s.passes(), 41);
        EXPECT_EQ(pixels(s.output), std::vector<unsigned char>(16, 41));
    }
}

// Two bounds besides the speed: the passes end once the gain per pass has exceeded the one before
// on 10 passes in a row (from the third pass on; the first pass's speed is its whole mean), and after
// 48 passes whatever the gains. The result of the last pass stands.
TEST(DiffusionLoop, PassesEndOnceTheGainHasGrownTenPassesInARowAndAfter48) {
    // Means from 10 on, rising by the given gains per pass from the second pass on.
    auto means = [](std::vector<int> const& gains) {
        std::vector<int> m{10};
        for (int g : gains) m.push_back(m.back() + g);
        return m;
    };
    auto repeated = [](int gain, int count) { return std::vector<int>(static_cast<std::size_t>(count), gain); };
    struct Case {
        char const* what;
        std::vector<int> coherence;  // per pass, the last repeated
        double minimalSpeed;
        int passes;
    };
    Case const cases[] = {
        {"gains 1, 2, ... 11: the 12th pass is the 10th to gain more", means({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}),
         0.05, 12},
        {"9 growing gains, an equal one, then none", means({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 0}), 0.05, 13},
        {"9 growing gains, a smaller one, 9 growing ones, then none",
         means({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}), 0.05, 22},
        {"a steady gain of 1 byte with the default speed", means(repeated(1, 100)), 0.05, 48},
        {"a steady gain of 1 byte with speed 0", means(repeated(1, 100)), 0.0, 48},
    };
    for (char const* name : kPipelines)
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            expectPasses(name, c.coherence, c.minimalSpeed, c.passes, c.passes);
        }
}

// The discarded pass: the output is the result of the pass before; the binarization reads the
// orientation map that the discarded pass computed.
TEST(DiffusionLoop, DiscardedPassKeepsThePreviousResultAndBinarizesWithItsOwnMap) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        Scripted s(name, filled(1, 4, 2, 50, "in"));
        s.orientation.coherence = coherenceSeries({100, 120, 110});
        int seenOrientation = -1;
        s.binarization = std::make_unique<ScriptedStage>(
            std::vector<char const*>{"input image", "orientation image"}, std::vector<char const*>{"output image"},
            [&](ScriptedStage& st) {
                seenOrientation = st.in("orientation image").channels[0]->data[0];
                st.out("output image") = mapped(st.in("input image"), [](int v) { return v + 10; });
            });
        s.op->setParameter("binarization operator", s.binarization.get());
        s.background.mask = rightHalf(4, 2, 200);
        setInt(*s.op, "final binarization", 1);
        ASSERT_EQ(runCode(*s.op), 0);
        EXPECT_EQ(s.passes(), 3);
        EXPECT_EQ(seenOrientation, 3);
        // Two kept passes add 2 in the foreground; the binarization adds 10; the mask's minimum
        // clears the background.
        EXPECT_EQ(pixels(s.output), (std::vector<unsigned char>{0, 0, 62, 62, 0, 0, 62, 62}));
        EXPECT_EQ(pixels(s.coherenceOut), (std::vector<unsigned char>{0, 0, 110, 110, 0, 0, 110, 110}));
    }
}

// ---------------------------------------------------------------------------------------------
// Background and freeze

// Background pixels take the pass's starting value, so they keep the input through every pass, and
// their coherence neither counts nor reaches the output.
TEST(DiffusionLoop, BackgroundKeepsItsValueAndItsCoherenceDoesNotCount) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        Scripted s(name, filled(1, 4, 2, 100, "in"));
        s.background.mask = rightHalf(4, 2, 255);
        // 100 in the foreground on every pass; the background's rising coherence is masked away.
        s.orientation.coherence = [](int run, Bytes const& in) { return coherenceHalves(100 + 50 * run, 100)(run, in); };
        // The mean runs over the foreground only: 100, 39 percent, above 30; over all pixels it would
        // be half of that.
        setReal(*s.op, "minimal speed", 30.0);
        ASSERT_EQ(runCode(*s.op), 0);
        EXPECT_EQ(s.passes(), 2);
        EXPECT_EQ(pixels(s.output), (std::vector<unsigned char>{100, 100, 102, 102, 100, 100, 102, 102}));
        EXPECT_EQ(pixels(s.coherenceOut), (std::vector<unsigned char>{0, 0, 100, 100, 0, 0, 100, 100}));
    }
}

// An all-background mask: the pass keeps the starting image everywhere, nothing is counted, the
// speed is 0 and the loop ends after one pass whatever the minimal speed.
TEST(DiffusionLoop, AllBackgroundStopsAfterOnePass) {
    for (char const* name : kPipelines)
        for (double minimalSpeed : {0.0, 0.05, 1000.0}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(minimalSpeed));
            Scripted s(name, filled(1, 5, 3, 77, "in"));
            s.background.mask = filled(1, 5, 3, 200);
            setReal(*s.op, "background cutoff", 1.0);  // threshold 200: nothing exceeds it
            setReal(*s.op, "minimal speed", minimalSpeed);
            ASSERT_EQ(runCode(*s.op), 0);
            EXPECT_EQ(s.passes(), 1);
            EXPECT_EQ(pixels(s.output), std::vector<unsigned char>(15, 77));
            EXPECT_EQ(pixels(s.backgroundOut), std::vector<unsigned char>(15, 0));
            EXPECT_EQ(pixels(s.coherenceOut), std::vector<unsigned char>(15, 0));
        }
}

// From the second pass on, pixels whose coherence reaches "maximal coherence" keep the value they
// started the pass with; the first pass freezes nothing.
TEST(DiffusionLoop, FreezeFromTheSecondPassWhereCoherenceReachesTheMaximum) {
    struct Case {
        int maximalCoherence;
        int left, right;  // output, with coherence 200 on the left and 100 on the right
    };
    Case const cases[] = {
        {0, 101, 101},  // everything frozen from the second pass
        {100, 101, 101},
        {101, 101, 102},
        {200, 101, 102},
        {201, 102, 102},
        {254, 102, 102},
        {255, 102, 102},
    };
    for (char const* name : kPipelines)
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(name) + " maximal coherence " + std::to_string(c.maximalCoherence));
            Scripted s(name, filled(1, 4, 1, 100, "in"));
            s.orientation.coherence = coherenceHalves(200, 100);
            setInt(*s.op, "maximal coherence", c.maximalCoherence);
            ASSERT_EQ(runCode(*s.op), 0);
            EXPECT_EQ(s.passes(), 2);
            auto const l = static_cast<unsigned char>(c.left), r = static_cast<unsigned char>(c.right);
            EXPECT_EQ(pixels(s.output), (std::vector<unsigned char>{l, l, r, r}));
        }
}

// With "maximal coherence" 255 only full coherence freezes; with 0 the second pass changes nothing,
// so a third pass sees the same image, the same coherence, and the loop ends.
TEST(DiffusionLoop, FullCoherenceFreezesAndZeroFreezesEverything) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        Scripted full(name, filled(1, 4, 1, 100));
        full.orientation.coherence = coherenceSeries({100, 255});
        setInt(*full.op, "maximal coherence", 255);
        ASSERT_EQ(runCode(*full.op), 0);
        EXPECT_EQ(full.passes(), 3);
        EXPECT_EQ(pixels(full.output), std::vector<unsigned char>(4, 101));

        Scripted zero(name, filled(1, 4, 1, 100));
        // The coherence follows the image: it stops rising once the image stops changing.
        zero.orientation.coherence = [](int, Bytes const& in) { return filled(1, in.width(), in.height(), in.channels[0]->data[0]); };
        setInt(*zero.op, "maximal coherence", 0);
        ASSERT_EQ(runCode(*zero.op), 0);
        EXPECT_EQ(zero.passes(), 3);
        EXPECT_EQ(pixels(zero.output), std::vector<unsigned char>(4, 101));
    }
}

// ---------------------------------------------------------------------------------------------
// Where the passes start

// "use enhanced image" 0: the passes start from the input itself, named like it, while the mask
// comes from the enhanced image.
TEST(DiffusionLoop, PassesStartFromTheInputWithoutTheEnhancedImage) {
    for (char const* name : kPipelines)
        for (int useEnhanced : {1, 0}) {
            SCOPED_TRACE(std::string(name) + " use enhanced " + std::to_string(useEnhanced));
            Scripted s(name, plane<unsigned char>(4, 1, {10, 20, 30, 40}, "in"));
            s.preFilter = std::unique_ptr<ScriptedStage>(pointStage([](int v) { return 100 - v; }));
            s.op->setParameter("pre-filter", s.preFilter.get());
            s.background.mask = plane<unsigned char>(4, 1, {0, 0, 255, 255});
            setInt(*s.op, "use enhanced image", useEnhanced);
            ASSERT_EQ(runCode(*s.op), 0);
            EXPECT_EQ(pixels(s.background.seen), (std::vector<unsigned char>{255, 170, 85, 0}));
            EXPECT_EQ(s.passes(), 2);
            if (useEnhanced) {
                EXPECT_EQ(pixels(s.output), (std::vector<unsigned char>{255, 170, 87, 2}));
                EXPECT_EQ(s.output.name().toUtf8(), "Auto Contrast@in");
            } else {
                EXPECT_EQ(pixels(s.output), (std::vector<unsigned char>{10, 20, 32, 42}));
                EXPECT_EQ(s.output.name().toUtf8(), "in");
            }
        }
}

// A three-plane input: the scale-adapted pipeline resets and freezes every plane, the fast one the
// first only; both count the same mean coherence, so they make the same passes.
TEST(DiffusionLoop, FurtherPlanesAreSettledOnlyByTheScaleAdaptedPipeline) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        Bytes in = filled(3, 4, 1, 100, "rgb");
        Scripted s(name, in);
        s.background.mask = plane<unsigned char>(4, 1, {0, 255, 255, 255});
        s.orientation.coherence = [](int run, Bytes const& im) {
            Bytes c = filled(1, im.width(), im.height(), 100);
            c.channels[0]->data[3] = run == 1 ? 100 : 250;  // frozen from the second pass on
            return c;
        };
        setInt(*s.op, "maximal coherence", 200);
        ASSERT_EQ(runCode(*s.op), 0);
        EXPECT_EQ(s.passes(), 3);  // means 100, 150, 150
        EXPECT_EQ(pixels(s.output, 0), (std::vector<unsigned char>{100, 103, 103, 101}));
        std::vector<unsigned char> const further =
            name == std::string(kAdaptive) ? std::vector<unsigned char>{100, 103, 103, 101}
                                           : std::vector<unsigned char>{103, 103, 103, 103};
        EXPECT_EQ(pixels(s.output, 1), further);
        EXPECT_EQ(pixels(s.output, 2), further);
    }
}

// ---------------------------------------------------------------------------------------------
// Checks before any work

TEST(DiffusionLoop, ParametersAreCheckedBeforeTheInputAndTheOutputs) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct RealCase {
        char const* key;
        double value;
    };
    RealCase const refused[] = {{"minimal speed", -0.01}, {"minimal speed", -inf}, {"minimal speed", nan},
                                {"background cutoff", nan}, {"background cutoff", inf}, {"background cutoff", 1e308}};
    char const* const numeric[] = {"maximal coherence", "use enhanced image", "final binarization", "background cutoff",
                                   "minimal speed"};
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        for (RealCase const& c : refused) {
            SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
            Scripted s(name, filled(1, 4, 4, 9));
            setReal(*s.op, c.key, c.value);
            s.op->setInput("input image", nullptr);
            EXPECT_EQ(runCode(*s.op), ImagingOperator::ParameterError);
            for (ScriptedStage* stage : s.stages()) EXPECT_EQ(stage->runs, 0);
        }
        // Each parameter unbound, or bound to an object of another kind.
        IntValue integer(3);
        RealValue real(0.5);
        Bytes image;
        for (char const* key : numeric)
            for (Object* wrong : std::vector<Object*>{nullptr, &image}) {
                SCOPED_TRACE(key);
                Scripted s(name, filled(1, 4, 4, 9));
                s.op->setParameter(key, wrong);
                s.op->setOutput("output image", nullptr);
                EXPECT_EQ(runCode(*s.op), ImagingOperator::ParameterError);
            }
        for (char const* key : {"maximal coherence", "use enhanced image", "final binarization"}) {
            Scripted s(name, filled(1, 4, 4, 9));
            s.op->setParameter(key, &real);
            EXPECT_EQ(runCode(*s.op), ImagingOperator::ParameterError) << key;
        }
        for (char const* key : {"background cutoff", "minimal speed"}) {
            Scripted s(name, filled(1, 4, 4, 9));
            s.op->setParameter(key, &integer);
            EXPECT_EQ(runCode(*s.op), ImagingOperator::ParameterError) << key;
        }
        for (char const* key : kStageKeys)
            for (int kind = 0; kind < 3; ++kind) {
                SCOPED_TRACE(key);
                Scripted s(name, filled(1, 4, 4, 9));
                Object* wrong = kind == 0 ? nullptr : kind == 1 ? static_cast<Object*>(&integer) : s.op.get();
                s.op->setParameter(key, wrong);
                EXPECT_EQ(runCode(*s.op), ImagingOperator::ParameterError);
                for (ScriptedStage* stage : s.stages()) EXPECT_EQ(stage->runs, 0);
            }
    }
}

TEST(DiffusionLoop, InputThenOutputsAreChecked) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        {
            Scripted s(name, filled(1, 4, 4, 9));
            s.op->setInput("input image", nullptr);
            s.op->setOutput("output image", nullptr);
            EXPECT_EQ(runCode(*s.op), ImagingOperator::InputError);
        }
        {
            Scripted s(name, filled(1, 4, 4, 9));
            Image<int> wide(1, 4, 4, 9);
            s.op->setInput("input image", &wide);
            EXPECT_EQ(runCode(*s.op), ImagingOperator::InputError);
            Bytes none;
            s.op->setInput("input image", &none);
            EXPECT_EQ(runCode(*s.op), ImagingOperator::InputError);
            Bytes empty;
            empty.create(1);  // a plane without pixels: the image model's size error
            s.op->setInput("input image", &empty);
            EXPECT_EQ(runCode(*s.op), 101);
        }
        for (char const* key : {"output image", "orientation image", "coherence image", "segmentated background"}) {
            SCOPED_TRACE(key);
            Scripted s(name, filled(1, 4, 4, 9));
            s.op->setOutput(key, nullptr);
            EXPECT_EQ(runCode(*s.op), ImagingOperator::OutputError);
            Image<int> wide;
            s.op->setOutput(key, &wide);
            EXPECT_EQ(runCode(*s.op), ImagingOperator::OutputError);
            for (ScriptedStage* stage : s.stages()) EXPECT_EQ(stage->runs, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Stage results of another shape, failing stages, and the bindings left behind

TEST(DiffusionLoop, StageResultsOfAnotherShapeAreParameterErrors) {
    auto wider = [](Bytes const& in) { return filled(in.numChannels(), in.width() + 1, in.height(), 7); };
    struct Case {
        char const* what;
        std::function<void(Scripted&)> install;
        int code;
    };
    std::vector<std::unique_ptr<ScriptedStage>> keep;
    auto replace = [&](Scripted& s, char const* key, std::vector<char const*> inputs, std::vector<char const*> outputs,
                       std::function<void(ScriptedStage&)> body) {
        keep.push_back(std::make_unique<ScriptedStage>(inputs, outputs, std::move(body)));
        s.op->setParameter(key, keep.back().get());
    };
    std::vector<char const*> const steered = {"input image", "orientation image", "coherence image"};
    Case const cases[] = {
        {"pre-filter wider", [&](Scripted& s) {
             replace(s, "pre-filter", {"input image"}, {"output image"},
                     [&](ScriptedStage& st) { st.out("output image") = wider(st.in("input image")); });
         }, ImagingOperator::ParameterError},
        {"pre-filter with another plane count", [&](Scripted& s) {
             replace(s, "pre-filter", {"input image"}, {"output image"},
                     [&](ScriptedStage& st) { st.out("output image") = filled(3, 4, 4, 1); });
         }, ImagingOperator::ParameterError},
        {"mask wider", [&](Scripted& s) { s.background.mask = filled(1, 5, 4, 255); }, ImagingOperator::ParameterError},
        {"mask without a plane", [&](Scripted& s) { s.background.mask = Bytes(); }, 100},
        {"orientation map wider", [&](Scripted& s) {
             replace(s, "orientation operator", {"input image"}, {"orientation image", "coherence image"},
                     [&](ScriptedStage& st) {
                         st.out("orientation image") = filled(1, 5, 4, 1);
                         st.out("coherence image") = filled(1, 4, 4, 1);
                     });
         }, ImagingOperator::ParameterError},
        {"coherence map of two planes", [&](Scripted& s) {
             replace(s, "orientation operator", {"input image"}, {"orientation image", "coherence image"},
                     [&](ScriptedStage& st) {
                         st.out("orientation image") = filled(1, 4, 4, 1);
                         st.out("coherence image") = filled(2, 4, 4, 1);
                     });
         }, ImagingOperator::ParameterError},
        {"coherence map left empty", [&](Scripted& s) {
             replace(s, "orientation operator", {"input image"}, {"orientation image", "coherence image"},
                     [&](ScriptedStage& st) { st.out("orientation image") = filled(1, 4, 4, 1); });
         }, ImagingOperator::ParameterError},
        {"smoothing wider", [&](Scripted& s) {
             replace(s, "smoothing operator", steered, {"output image"},
                     [&](ScriptedStage& st) { st.out("output image") = wider(st.in("input image")); });
         }, ImagingOperator::ParameterError},
        {"equalizer lower", [&](Scripted& s) {
             replace(s, "equalizer", steered, {"output image"},
                     [&](ScriptedStage& st) { st.out("output image") = filled(1, 4, 3, 1); });
         }, ImagingOperator::ParameterError},
        // Stages that change the images they read: the pass reads them again.
        {"smoothing empties the coherence map it reads", [&](Scripted& s) {
             replace(s, "smoothing operator", steered, {"output image"}, [&](ScriptedStage& st) {
                 st.out("output image") = st.in("input image");
                 st.in("coherence image") = Bytes();
             });
         }, ImagingOperator::ParameterError},
        {"equalizer narrows the coherence map it reads", [&](Scripted& s) {
             replace(s, "equalizer", steered, {"output image"}, [&](ScriptedStage& st) {
                 st.out("output image") = st.in("input image");
                 st.in("coherence image") = filled(1, 1, 1, 100);
             });
         }, ImagingOperator::ParameterError},
        {"smoothing empties the image it smooths", [&](Scripted& s) {
             replace(s, "smoothing operator", steered, {"output image"}, [&](ScriptedStage& st) {
                 st.out("output image") = st.in("input image");
                 st.in("input image") = Bytes();
             });
         }, ImagingOperator::ParameterError},
        {"binarization wider", [&](Scripted& s) {
             setInt(*s.op, "final binarization", 1);
             replace(s, "binarization operator", {"input image", "orientation image"}, {"output image"},
                     [&](ScriptedStage& st) { st.out("output image") = wider(st.in("input image")); });
         }, ImagingOperator::ParameterError},
    };
    for (char const* name : kPipelines)
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            Scripted s(name, filled(1, 4, 4, 9, "in"));
            s.output = filled(1, 2, 2, 42, "before");
            c.install(s);
            EXPECT_EQ(runCode(*s.op), c.code);
            EXPECT_TRUE(s.allUnbound());
            for (auto const& k : keep) EXPECT_TRUE(k->unbound());
            // Nothing was handed out.
            EXPECT_EQ(s.output.name().toUtf8(), "before");
            EXPECT_EQ(pixels(s.output), std::vector<unsigned char>(4, 42));
        }
}

// A failing stage's exception leaves the run unchanged; no stage stays bound to the run's images.
TEST(DiffusionLoop, StageFailuresPassThroughAndLeaveEveryStageUnbound) {
    for (char const* name : kPipelines)
        for (char const* key : kStageKeys)
            for (int failure : {0, 1}) {
                SCOPED_TRACE(std::string(name) + " " + key);
                Scripted s(name, filled(1, 4, 4, 9));
                setInt(*s.op, "final binarization", 1);
                ScriptedStage failing({"input image"}, {"output image", "orientation image", "coherence image"},
                                      [failure](ScriptedStage&) {
                                          if (failure == 0) throw ImagingOperator::IndexError;
                                          throw 7;
                                      });
                failing.checks = false;
                s.op->setParameter(key, &failing);
                EXPECT_EQ(runCode(*s.op), failure == 0 ? ImagingOperator::IndexError : 107);
                EXPECT_EQ(failing.runs, 1);
                EXPECT_TRUE(failing.unbound());
                EXPECT_TRUE(s.allUnbound());
            }
}

// After a run no stage refers to an image: destroying the run's images and then running each
// stage alone finds nothing bound (under the sanitizers a dangling binding would be a read of
// freed memory).
TEST(DiffusionLoop, StagesHoldNoImageAfterARun) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        auto s = std::make_unique<Scripted>(name, filled(1, 4, 4, 9));
        setInt(*s->op, "final binarization", 1);
        ASSERT_EQ(runCode(*s->op), 0);
        EXPECT_TRUE(s->allUnbound());
        s->input = Bytes();
        s->output = Bytes();
        for (ScriptedStage* stage : s->stages()) EXPECT_EQ(runCode(*stage), ImagingOperator::InputError);
        // A second run with fresh images works as the first.
        s->input = filled(1, 4, 4, 9);
        ASSERT_EQ(runCode(*s->op), 0);
        EXPECT_EQ(pixels(s->output), std::vector<unsigned char>(16, 11));
    }
}
