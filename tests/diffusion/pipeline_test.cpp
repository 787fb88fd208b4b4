// The two diffusion pipelines with their own stages, as a host finds them in the catalogue: places,
// ports, choices and defaults, flat images with the names the stages give, one pipeline's stages in
// the other, and stage members that hold no image after a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/host.h"

using namespace qvtest;

namespace {

using Bytes = Image<unsigned char>;

// These names serve both as the key given to create() and as the text expected from displayName(),
// so catalogue entry and operator must agree to the letter. Tests also compare against kAdaptive
// to pick between the two sets of expected values.
constexpr char const* kAdaptive = "Scale-Adapted Anisotropic Diffusion";
constexpr char const* kFast = "Fast Anisotropic Diffusion";
constexpr char const* kPipelines[] = {kAdaptive, kFast};

// Every operator-list parameter of a pipeline. OnePlaneInputGivesTheSameResultsWithTheSameStages
// walks this list to move stages from one pipeline to the other; a key left out would leave that
// stage the pipeline's own and make the comparison meaningless.
char const* const kStageKeys[] = {"pre-filter",        "orientation operator",    "smoothing operator",
                                  "equalizer",         "background segmentation", "binarization operator"};
// Port keys used to unbind the outputs after a run. The spelling is part of the port names and has
// to match them exactly.
char const* const kOutputKeys[] = {"output image", "orientation image", "coherence image", "segmentated background"};

// Builds a one-plane image with every pixel set to value, which should lie in 0..255 because it is
// narrowed to unsigned char. The name matters: stages put their own names in front of it, and the
// tests read the result.
Bytes filled(int w, int h, int value, char const* name = "") {
    Bytes image(1, w, h, static_cast<unsigned char>(value));
    image.setName(WString(name));
    return image;
}

// Concentric ridges of period 9 inside a disc, a flat grey outside it.
Bytes ridgeDisc(int w, int h, char const* name = "disc") {
    // Starts from grey 128 everywhere, so only the pixels inside the disc need writing below.
    Bytes image = filled(w, h, 128, name);
    // The radius follows the shorter side, which keeps the disc clear of the border. For 96x80 the
    // centre is (48, 40) and the radius 32.
    double const pi = 4.0 * std::atan(1.0), cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) * 0.4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double const r = std::hypot(x - cx, y - cy);
            // The cosine swings between 128 - 90 = 38 and 128 + 90 = 218, so the rounded value
            // fits a byte without clamping. The centre (r = 0) gets 218 and a point at r = 4.5,
            // half a period, gets 38.
            if (r < radius)
                image.channels[0]->data[y * w + x] = static_cast<unsigned char>(std::lround(128 + 90 * std::cos(2 * pi * r / 9)));
        }
    return image;
}

// One run's images, owned by the test and not by the operator. The order of the members matters,
// since the tests initialise the struct by position with the input first and four empty outputs
// after it.
struct Images {
    Bytes input, output, orientation, coherence, background;
};

// Hands the operator the addresses of the caller's images, so im has to stay alive for the run. An
// operator used again with another Images must be bound again first, which replaces all five
// pointers.
void bind(ImagingOperator& op, Images& im) {
    op.setInput("input image", &im.input);
    op.setOutput("output image", &im.output);
    op.setOutput("orientation image", &im.orientation);
    op.setOutput("coherence image", &im.coherence);
    op.setOutput("segmentated background", &im.background);
}

// Returns the member offered at a position in the parameter's list, whether or not it is the one
// in use; selected() returns the one in use. The result is null when the object there is not an
// ImagingOperator.
ImagingOperator* choice(ImagingOperator& op, char const* key, int index) {
    return dynamic_cast<ImagingOperator*>(op.parameter(WString(key))->selectable(index));
}

ImagingOperator* selected(ImagingOperator& op, char const* key) {
    return op.parameter(WString(key))->objectAs<ImagingOperator>();
}

// The key must name a parameter that currently holds a value object of the matching type, because
// the result is dereferenced directly. The same holds for intOf.
double realOf(ImagingOperator& op, char const* key) { return op.parameter(WString(key))->objectAs<RealValue>()->value; }
int intOf(ImagingOperator& op, char const* key) { return op.parameter(WString(key))->objectAs<IntValue>()->value; }

// Every operator reachable from `op` through its selectable parameters (its stages, their own
// sub-operators, ...), `op` first.
void reachable(ImagingOperator* op, std::vector<ImagingOperator*>& found) {
    // The search through found ends cycles and keeps an operator shared by several parents from
    // being listed twice. The null test covers selectables that are not ImagingOperators, for
    // which the cast below gives null.
    if (op == nullptr || std::find(found.begin(), found.end(), op) != found.end()) return;
    found.push_back(op);
    for (int i = 0; i < op->numParameters(); ++i) {
        OperatorProperty* p = op->parameter(i);
        // Follows all offered members, not just the selected one, so the alternatives of a stage
        // are collected too.
        for (int j = 0; j < p->numSelectables(); ++j) reachable(dynamic_cast<ImagingOperator*>(p->selectable(j)), found);
    }
}

// The image ports of op that still hold an object, by key.
std::vector<std::string> boundImages(ImagingOperator& op) {
    // Returning names instead of a count lets a failed comparison with an empty list show which
    // ports were still bound.
    std::vector<std::string> keys;
    for (int i = 0; i < op.numInputs(); ++i)
        if (op.input(i)->object()) keys.push_back("in " + op.input(i)->name().toUtf8());
    for (int i = 0; i < op.numOutputs(); ++i)
        if (op.output(i)->object()) keys.push_back("out " + op.output(i)->name().toUtf8());
    return keys;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Catalogue, ports, choices, defaults

TEST(DiffusionPipelines, PortsInTheirOrderWithTheirDefaultsAndChoices) {
    // A row's position is the expected port index, so the order of the rows is itself under test.
    struct Port {
        char const* key;
        int type;
        char const* desc;
    };
    // The five numeric parameters come first and the six operator lists after them; the check for
    // separate value objects below relies on that split. A description may differ from its key, as
    // for "final binarization".
    Port const params[] = {
        {"maximal coherence", TypeInt, "maximal coherence"},
        {"use enhanced image", TypeInt, "use enhanced image"},
        {"final binarization", TypeInt, "do final binarization of the output image"},
        {"background cutoff", TypeReal, "threshold for the background segmentation"},
        {"minimal speed", TypeReal, "minimal speed"},
        {"pre-filter", TypeOperatorList, "pre-filter"},
        {"orientation operator", TypeOperatorList, "orientation estimater"},
        {"smoothing operator", TypeOperatorList, "smoothing operator"},
        {"equalizer", TypeOperatorList, "equalizer"},
        {"background segmentation", TypeOperatorList, "background segmentation"},
        {"binarization operator", TypeOperatorList, "binarization operator"},
    };
    Port const outputs[] = {
        {"output image", TypeImage, "smoothing image"},
        {"orientation image", TypeImage, "orientation map of the input image"},
        {"coherence image", TypeImage, "coherence map of the input image"},
        {"segmentated background", TypeImage, "background extraction"},
    };
    // An empty adaptiveSelected means that both pipelines select the same name. Only the smoothing
    // operator fills it in.
    struct Choices {
        char const* key;
        std::vector<std::string> adaptive, fast;
        std::string selected;  // in both, where they share the name
        std::string adaptiveSelected;
    };
    // The lists are in offering order, and the default need not be the first entry: the
    // scale-adapted pipeline selects the third of its smoothing operators and the second of its
    // equalizers.
    std::vector<Choices> const choices = {
        {"pre-filter", {"Adaptive Scale-Space LoG IC"}, {"Adaptive Scale-Space LoG IC"}, "Adaptive Scale-Space LoG IC", ""},
        {"orientation operator", {"Local Orientation"}, {"Local Orientation"}, "Local Orientation", ""},
        {"smoothing operator",
         {"DDSF-Operator", "Adaptive Gaussian", "Adaptive Gaussian II"},
         {"Adaptive Gaussian Fast"},
         "Adaptive Gaussian Fast",
         "Adaptive Gaussian II"},
        {"equalizer",
         {"Adaptive Frequence Equalizer", "Adaptive Frequence Equalizer II"},
         {"Adaptive Frequence Equalizer II"},
         "Adaptive Frequence Equalizer II",
         ""},
        {"background segmentation", {"Background Segmentation"}, {"Background Segmentation"}, "Background Segmentation", ""},
        {"binarization operator", {"ADBF-Operator"}, {"ADBF-Operator"}, "ADBF-Operator", ""},
    };

    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        // Wrapping one side in std::string compares the characters; two plain char pointers would
        // compare addresses.
        bool const adaptive = name == std::string(kAdaptive);
        auto op = create(name);
        ASSERT_TRUE(op);
        EXPECT_TRUE(op->displayName() == name);
        EXPECT_EQ(op->category(), CategoryAdaptive);

        // Asserted and not merely expected, because the loop indexes both the operator and the
        // table up to 11.
        ASSERT_EQ(op->numParameters(), 11);
        for (int i = 0; i < 11; ++i) {
            OperatorProperty* p = op->parameter(i);
            EXPECT_EQ(p->name().toUtf8(), params[i].key);
            EXPECT_EQ(p->type(), params[i].type) << params[i].key;
            EXPECT_EQ(p->desc().toUtf8(), params[i].desc);
            EXPECT_EQ(p->pclass(), ClassParameter);
        }
        EXPECT_EQ(intOf(*op, "maximal coherence"), 254);
        EXPECT_EQ(intOf(*op, "use enhanced image"), 1);
        EXPECT_EQ(intOf(*op, "final binarization"), 1);
        EXPECT_DOUBLE_EQ(realOf(*op, "background cutoff"), 0.3);
        EXPECT_DOUBLE_EQ(realOf(*op, "minimal speed"), 0.05);
        // Each numeric parameter has a value object of its own.
        std::vector<Object*> values;
        // Sorting the addresses brings equal ones together, so std::unique returns the end only if
        // all five differ. With a shared object, setting one parameter would silently change
        // another.
        for (int i = 0; i < 5; ++i) values.push_back(op->parameter(i)->object());
        std::sort(values.begin(), values.end());
        EXPECT_EQ(std::unique(values.begin(), values.end()), values.end());

        for (Choices const& c : choices) {
            SCOPED_TRACE(c.key);
            OperatorProperty* p = op->parameter(WString(c.key));
            std::vector<std::string> offered;
            for (int i = 0; i < p->numSelectables(); ++i)
                offered.push_back(dynamic_cast<Operator*>(p->selectable(i))->displayName().toUtf8());
            EXPECT_EQ(offered, adaptive ? c.adaptive : c.fast);
            ImagingOperator* chosen = selected(*op, c.key);
            ASSERT_NE(chosen, nullptr);
            // For "smoothing operator" this gives "Adaptive Gaussian II" in the scale-adapted
            // pipeline and "Adaptive Gaussian Fast" in the other; for the remaining keys both take
            // c.selected.
            std::string const expected = adaptive && !c.adaptiveSelected.empty() ? c.adaptiveSelected : c.selected;
            EXPECT_EQ(chosen->displayName().toUtf8(), expected);
            // The selected object is the offered member itself.
            bool offeredMember = false;
            // Compares addresses, since a separate object of the same name would already have
            // passed the name check above.
            for (int i = 0; i < p->numSelectables(); ++i) offeredMember |= p->selectable(i) == chosen;
            EXPECT_TRUE(offeredMember);
        }

        ASSERT_EQ(op->numInputs(), 1);
        EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
        EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image");
        EXPECT_EQ(op->input(0)->type(), TypeImage);
        EXPECT_EQ(op->input(0)->pclass(), ClassInput);
        EXPECT_EQ(op->input(0)->object(), nullptr);
        ASSERT_EQ(op->numOutputs(), 4);
        for (int i = 0; i < 4; ++i) {
            OperatorProperty* p = op->output(i);
            EXPECT_EQ(p->name().toUtf8(), outputs[i].key);
            EXPECT_EQ(p->desc().toUtf8(), outputs[i].desc);
            EXPECT_EQ(p->type(), TypeImage);
            EXPECT_EQ(p->pclass(), ClassOutput);
            EXPECT_EQ(p->object(), nullptr);
            ASSERT_NE(p->allocator(), nullptr);
            // A host can have the port make a fitting image, here an unsigned char one. The object
            // goes back to the allocator that created it.
            Object* fresh = p->allocator()->create();
            EXPECT_NE(dynamic_cast<Bytes*>(fresh), nullptr);
            p->allocator()->destroy(fresh);
        }
    }
}

// What the pipelines set on their members, and that setDefaultValues brings it back.
TEST(DiffusionPipelines, DefaultsOfTheStageMembers) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        bool const adaptive = name == std::string(kAdaptive);
        auto op = create(name);
        ImagingOperator* binarization = selected(*op, "binarization operator");
        EXPECT_EQ(intOf(*binarization, "kernel size"), 11);
        EXPECT_EQ(intOf(*binarization, "iterations"), 1);
        // The estimator sits two levels down, as a parameter of the selected pre-filter. The
        // pointer is taken now because the test later clears the pre-filter parameter, after which
        // this path would no longer lead to it.
        ImagingOperator* estimator = selected(*selected(*op, "pre-filter"), "scale space estimator");
        ASSERT_NE(estimator, nullptr);
        EXPECT_DOUBLE_EQ(realOf(*estimator, "minimal sigma"), 1.8);
        EXPECT_DOUBLE_EQ(realOf(*estimator, "maximal sigma"), 3.5);
        ImagingOperator* smoothing = selected(*op, "smoothing operator");
        EXPECT_DOUBLE_EQ(realOf(*smoothing, "sigma1"), 0.4);
        EXPECT_DOUBLE_EQ(realOf(*smoothing, "sigma2"), 2.0);
        if (adaptive) {
            // Index 1 is not the selected smoothing operator, so this shows that the pipeline sets
            // its defaults on members that are merely offered as well.
            ImagingOperator* gauss = choice(*op, "smoothing operator", 1);
            ASSERT_EQ(gauss->displayName().toUtf8(), "Adaptive Gaussian");
            EXPECT_DOUBLE_EQ(realOf(*gauss, "sigma1"), 0.4);  // its own default is 0.5
            EXPECT_DOUBLE_EQ(realOf(*gauss, "sigma2"), 2.0);
            EXPECT_EQ(intOf(*gauss, "iterations"), 1);
            EXPECT_EQ(intOf(*gauss, "number of orientations"), 180);
        }

        // A host changes values and choices; the defaults restore them.
        setInt(*binarization, "kernel size", 5);
        setReal(*estimator, "minimal sigma", 2.5);
        // In the scale-adapted pipeline this switches to "DDSF-Operator". The fast one offers a
        // single smoothing operator, so there the choice stays as it was.
        op->setParameter("smoothing operator", choice(*op, "smoothing operator", 0));
        // Clears the choice altogether, so setDefaultValues has to select a member again and also
        // reset the estimator beneath it.
        op->setParameter("pre-filter", nullptr);
        dynamic_cast<ImagingOperatorDefault*>(op.get())->setDefaultValues();
        EXPECT_EQ(intOf(*binarization, "kernel size"), 11);
        EXPECT_DOUBLE_EQ(realOf(*estimator, "minimal sigma"), 1.8);
        EXPECT_EQ(selected(*op, "smoothing operator")->displayName().toUtf8(),
                  adaptive ? "Adaptive Gaussian II" : "Adaptive Gaussian Fast");
        EXPECT_NE(selected(*op, "pre-filter"), nullptr);

        // A value object whose range does not admit the default keeps its value.
        IntValue narrow(7);
        // The default 11 lies above this upper limit of 9. The value is expected to stay 7,
        // neither set to 11 nor clamped to 9.
        narrow.range.upper = 9;
        binarization->setParameter("kernel size", &narrow);
        dynamic_cast<ImagingOperatorDefault*>(op.get())->setDefaultValues();
        EXPECT_EQ(narrow.value, 7);
        // narrow is a local that ends before op does, so it must be detached here or the operator
        // would keep a pointer to a dead object.
        binarization->setParameter("kernel size", nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Runs with the pipelines' own stages

// A flat image: the pre-filter finds no scale and leaves its offset 127, the mask is empty, one pass
// keeps the image, and the binarization finds nothing brighter than its mean. Each output carries
// the name of the stage that wrote it last.
TEST(DiffusionPipelines, FlatImageGivesTheStagesValuesAndNames) {
    // Each stage puts its name and an @ in front of the name it received, so these strings read
    // from the last stage back to the first. The source name "flat" does not survive the
    // pre-filter.
    std::string const pre = "Auto Contrast@Auto Contrast@";
    std::string const adaptiveSmooth = "Adaptive Frequence Equalizer II[9,1]@Adaptive Gaussian II[0.40,2.00,1,180]@" + pre;
    std::string const fastSmooth = "Adaptive Frequence Equalizer II[9,1]@" + pre;
    struct Case {
        int finalBinarization;
        int useEnhanced;
        int output;
    };
    // Any nonzero final binarization switches it on, hence the same result for -1 and 1. Without
    // it the output shows what was smoothed: the pre-filter's 127 with the enhanced image, the
    // input's 90 without.
    Case const cases[] = {{1, 1, 0}, {-1, 1, 0}, {0, 1, 127}, {0, 0, 90}, {1, 0, 0}};
    for (char const* name : kPipelines) {
        auto op = create(name);
        bool const adaptive = name == std::string(kAdaptive);
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(name) + " final " + std::to_string(c.finalBinarization) + " enhanced " +
                         std::to_string(c.useEnhanced));
            // The operator is reused for all five cases, so each one binds fresh images and sets
            // both parameters; nothing carries over from the case before.
            Images im{filled(64, 64, 90, "flat"), {}, {}, {}, {}};
            bind(*op, im);
            setInt(*op, "final binarization", c.finalBinarization);
            setInt(*op, "use enhanced image", c.useEnhanced);
            ASSERT_EQ(runCode(*op), 0);
            EXPECT_EQ(pixels(im.output), std::vector<unsigned char>(64 * 64, static_cast<unsigned char>(c.output)));
            EXPECT_EQ(pixels(im.orientation), std::vector<unsigned char>(64 * 64, 1));
            EXPECT_EQ(pixels(im.coherence), std::vector<unsigned char>(64 * 64, 0));
            EXPECT_EQ(pixels(im.background), std::vector<unsigned char>(64 * 64, 0));
            EXPECT_EQ(im.orientation.name().toUtf8(), "");
            EXPECT_EQ(im.coherence.name().toUtf8(), "Minimum@");
            // The name ends in the pre-filter's part in every case, also where the enhanced image
            // is not used for smoothing: the segmentation works on the pre-filtered image either
            // way.
            EXPECT_EQ(im.background.name().toUtf8(), "Threshold Functor@Background Segmentation[11,1]@" + pre);
            // Without the enhanced image the chain starts from the input's own name. The fast
            // smoothing operator adds no name, so only the scale-adapted chain shows a Gaussian.
            std::string smooth = c.useEnhanced ? (adaptive ? adaptiveSmooth : fastSmooth)
                                               : (adaptive ? "Adaptive Frequence Equalizer II[9,1]@Adaptive Gaussian "
                                                             "II[0.40,2.00,1,180]@flat"
                                                           : "Adaptive Frequence Equalizer II[9,1]@flat");
            // For final 1 and enhanced 0 the fast pipeline gives
            // "Minimum@ADBF-Operator[11,1]@Adaptive Frequence Equalizer II[9,1]@flat".
            if (c.finalBinarization) smooth = "Minimum@ADBF-Operator[11,1]@" + smooth;
            EXPECT_EQ(im.output.name().toUtf8(), smooth);
            // A run must leave the host's input alone, both its name and its pixels.
            EXPECT_EQ(im.input.name().toUtf8(), "flat");
            EXPECT_EQ(pixels(im.input), std::vector<unsigned char>(64 * 64, 90));
        }
    }
}

// A ridge image: the output is binary and 0 in the background; the coherence is 0 there as well.
TEST(DiffusionPipelines, RidgesComeOutBinaryInsideTheMask) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        auto op = create(name);
        Images im{ridgeDisc(96, 80), {}, {}, {}, {}};
        bind(*op, im);
        ASSERT_EQ(runCode(*op), 0);
        std::vector<unsigned char> const out = pixels(im.output), mask = pixels(im.background),
                                         coherence = pixels(im.coherence);
        // The loop indexes the mask and the coherence by the output's size, so a wrong size stops
        // the test here.
        ASSERT_EQ(out.size(), 96u * 80u);
        int foreground = 0, white = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_TRUE(mask[i] == 0 || mask[i] == 255);
            EXPECT_TRUE(out[i] == 0 || out[i] == 255);
            if (mask[i] == 0) {
                EXPECT_EQ(out[i], 0);
                EXPECT_EQ(coherence[i], 0);
            } else {
                ++foreground;
                white += out[i] == 255;
            }
        }
        // The disc is found, and about half of its ridge pixels are bright.
        EXPECT_GT(foreground, 96 * 80 / 4);
        // With 3200 foreground pixels, between 800 and 2400 have to be white. The wide band
        // rejects an output that is nearly all black or all white without fixing exact counts.
        EXPECT_GT(white, foreground / 4);
        EXPECT_LT(white, foreground * 3 / 4);
    }
}

// With a one-plane input and the fast pipeline's own stage objects bound, the scale-adapted
// pipeline gives the fast one's results.
TEST(DiffusionPipelines, OnePlaneInputGivesTheSameResultsWithTheSameStages) {
    auto fast = create(kFast);
    auto adaptive = create(kAdaptive);
    // Passes the fast pipeline's objects themselves, not copies, including a smoothing operator
    // the scale-adapted pipeline does not offer. fast is declared first and therefore destroyed
    // last, so the borrowed stages outlive their second user.
    for (char const* key : kStageKeys) adaptive->setParameter(key, selected(*fast, key));
    for (int finalBinarization : {1, 0}) {
        SCOPED_TRACE(finalBinarization);
        setInt(*fast, "final binarization", finalBinarization);
        setInt(*adaptive, "final binarization", finalBinarization);
        // Each pipeline gets its own input and outputs, so neither run can see or overwrite the
        // other's images.
        Images a{ridgeDisc(96, 80), {}, {}, {}, {}}, b{ridgeDisc(96, 80), {}, {}, {}, {}};
        bind(*fast, a);
        bind(*adaptive, b);
        ASSERT_EQ(runCode(*fast), 0);
        // Runs on the very stage objects the fast pipeline has just used, so state left behind in
        // them would show as a difference below.
        ASSERT_EQ(runCode(*adaptive), 0);
        EXPECT_EQ(pixels(a.output), pixels(b.output));
        EXPECT_EQ(pixels(a.orientation), pixels(b.orientation));
        EXPECT_EQ(pixels(a.coherence), pixels(b.coherence));
        EXPECT_EQ(pixels(a.background), pixels(b.background));
        EXPECT_EQ(a.output.name().toUtf8(), b.output.name().toUtf8());
    }
}

// After a run, also one that fails, no operator reachable from a pipeline holds an image: the run's
// temporaries are gone, and each stage run alone then finds its ports empty (the sanitizers would
// see a read of freed memory). A second run works as the first.
TEST(DiffusionPipelines, NoStageHoldsAnImageAfterARun) {
    for (char const* name : kPipelines) {
        SCOPED_TRACE(name);
        auto op = create(name);
        std::vector<ImagingOperator*> operators;
        reachable(op.get(), operators);
        // The pipeline itself and at least one member for each of its six stages.
        EXPECT_GE(operators.size(), 7u);
        std::vector<unsigned char> first;
        for (int run = 0; run < 2; ++run) {
            {
                Images im{ridgeDisc(48, 40), {}, {}, {}, {}};
                bind(*op, im);
                ASSERT_EQ(runCode(*op), 0);
                if (run == 0) first = pixels(im.output);
                else EXPECT_EQ(pixels(im.output), first);
                // The host's own bindings are removed first. Otherwise the check below would
                // report them for the pipeline, and its ports would point to images that end with
                // this block.
                for (char const* key : kOutputKeys) op->setOutput(key, nullptr);
                op->setInput("input image", nullptr);
            }
            for (ImagingOperator* o : operators) {
                SCOPED_TRACE(o->displayName().toUtf8());
                EXPECT_EQ(boundImages(*o), std::vector<std::string>());
                // The pipeline's ports are checked like the others, but only the members are run
                // alone.
                if (o == op.get()) continue;
                // With nothing bound the member must refuse with an error code; a result of 0
                // would mean that it still found images to work on.
                int const code = runCode(*o);
                EXPECT_TRUE(code == ImagingOperator::InputError || code == ImagingOperator::ParameterError) << code;
            }
        }

        // A run that a stage ends: the smoothing member gets an orientation map it cannot read.
        Images im{ridgeDisc(48, 40), {}, {}, {}, {}};
        bind(*op, im);
        // The value stays on the member after the run, so this case comes last for each pipeline.
        // The stage's ParameterError is expected back as the pipeline's own result.
        setInt(*selected(*op, "smoothing operator"), "number of orientations", 0);
        EXPECT_EQ(runCode(*op), ImagingOperator::ParameterError);
        for (ImagingOperator* o : operators) {
            // The pipeline is skipped because the host's images are still bound to its ports here;
            // its members must have been released even though the run ended early.
            if (o == op.get()) continue;
            EXPECT_EQ(boundImages(*o), std::vector<std::string>()) << o->displayName().toUtf8();
        }
    }
}
