// What every composite (an operator that runs sub-operators it offers as choices) owes its host,
// each as one table: the sub-operators hold no image of the run afterwards, a kept kernel bank
// gives what a fresh operator gives, and an input too small for one cell is the image model's size
// error with the outputs left as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/catalogue_run.h"

using namespace qvtest;

namespace {

constexpr int kSizeError = 100 + 1;  // runCode's form of the image model's int 1

// The offered operator of that display name under a slot, without choosing it.
ImagingOperator* offered(ImagingOperator& op, char const* slot, char const* name) {
    OperatorProperty* p = op.parameter(WString(slot));
    if (p == nullptr) return nullptr;
    for (int i = 0; i < p->numSelectables(); ++i)
        if (auto* sub = dynamic_cast<ImagingOperator*>(p->selectable(i)); sub && sub->displayName() == name) return sub;
    return nullptr;
}

// Every operator op offers, and those they offer in turn.
void collectOffered(ImagingOperator& op, std::vector<ImagingOperator*>& all, std::set<ImagingOperator*>& seen) {
    for (int i = 0; i < op.numParameters(); ++i) {
        OperatorProperty* p = op.parameter(i);
        if (!p->isSelectable()) continue;
        for (int j = 0; j < p->numSelectables(); ++j)
            if (auto* sub = dynamic_cast<ImagingOperator*>(p->selectable(j)); sub && seen.insert(sub).second) {
                all.push_back(sub);
                collectOffered(*sub, all, seen);
            }
    }
}

std::vector<ImagingOperator*> offeredOperators(ImagingOperator& op) {
    std::vector<ImagingOperator*> all;
    std::set<ImagingOperator*> seen{&op};
    collectOffered(op, all, seen);
    return all;
}

// The names of the sub-operator ports that still hold an object: empty when all are unbound.
std::vector<std::string> boundSubPorts(ImagingOperator& op) {
    std::vector<std::string> bound;
    for (ImagingOperator* sub : offeredOperators(op)) {
        for (int i = 0; i < sub->numInputs(); ++i)
            if (sub->input(i)->object() != nullptr)
                bound.push_back(sub->displayName().toUtf8() + " input " + sub->input(i)->name().toUtf8());
        for (int i = 0; i < sub->numOutputs(); ++i)
            if (sub->output(i)->object() != nullptr)
                bound.push_back(sub->displayName().toUtf8() + " output " + sub->output(i)->name().toUtf8());
    }
    return bound;
}

// Every empty selectable, of the operator and of everything it offers, gets its first choice, so
// that nested composites run from their defaults too.
void chooseFirstEverywhere(ImagingOperator& op) {
    std::vector<ImagingOperator*> all = offeredOperators(op);
    all.insert(all.begin(), &op);
    for (ImagingOperator* o : all)
        for (int i = 0; i < o->numParameters(); ++i) {
            OperatorProperty* p = o->parameter(i);
            if (p->isSelectable() && p->object() == nullptr && p->numSelectables() > 0)
                o->setParameter(p->name(), p->selectable(0));
        }
}

bool isComposite(std::string const& name) {
    auto op = create(name.c_str());
    return op && !offeredOperators(*op).empty();
}

std::vector<std::string> composites() {
    std::vector<std::string> names;
    for (std::string const& name : catalogueNames())
        if (isComposite(name)) names.push_back(name);
    return names;
}

// A textured picture: ridges whose period drifts, so every estimator finds something to answer.
std::vector<unsigned char> texture(int w, int h) {
    std::vector<unsigned char> grey;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey.push_back(static_cast<unsigned char>(127 + 60 * std::sin(x * 0.7 + 0.02 * y * y) + 40 * std::cos(y * 0.5)));
    return grey;
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// Sub-operators are unbound after a run, whichever choice ran, and after a run the choice failed.

class EveryComposite : public testing::TestWithParam<std::string> {};

TEST_P(EveryComposite, LeavesNoImageBoundInItsSubOperators) {
    std::vector<unsigned char> const grey = texture(40, 36);
    auto probe = create(GetParam().c_str());
    ASSERT_NE(probe, nullptr);
    for (int s = 0; s < probe->numParameters(); ++s) {
        OperatorProperty* slot = probe->parameter(s);
        if (!slot->isSelectable()) continue;
        for (int c = 0; c < slot->numSelectables(); ++c) {
            if (!dynamic_cast<ImagingOperator*>(slot->selectable(c))) continue;
            auto op = create(GetParam().c_str());
            OperatorProperty* p = op->parameter(s);
            auto* choice = dynamic_cast<ImagingOperator*>(p->selectable(c));
            SCOPED_TRACE(p->name().toUtf8() + " = " + choice->displayName().toUtf8());
            op->setParameter(p->name(), choice);
            chooseFirstEverywhere(*op);
            Bound bound;
            bindAll(*op, bound, grey, 40, 36);
            EXPECT_EQ(runCode(*op), 0);
            EXPECT_EQ(boundSubPorts(*op), std::vector<std::string>{}) << "after a run";

            // The choice itself fails, one of its own parameters missing: its error passes on. The
            // alternating operator hands its choices their windows itself, so it still runs.
            bool const suppliesWindows = GetParam() == "Morphological Alternating Operator";
            for (int k = 0; k < choice->numParameters(); ++k) {
                OperatorProperty* own = choice->parameter(k);
                if (own->isSelectable() || own->object() == nullptr) continue;
                Object* kept = own->object();
                WString const key = own->name();
                choice->setParameter(key, nullptr);
                int const failed = runCode(*op);
                EXPECT_EQ(failed, suppliesWindows ? 0 : int(ImagingOperator::ParameterError))
                    << key.toUtf8() << " of the choice missing";
                EXPECT_EQ(boundSubPorts(*op), std::vector<std::string>{})
                    << "after a run with " << key.toUtf8() << " of the choice missing (code " << failed << ")";
                choice->setParameter(key, kept);
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryComposite, testing::ValuesIn(composites()),
                         [](testing::TestParamInfo<std::string> const& info) { return testNameOf(info.param); });

// ---------------------------------------------------------------------------------------------
// Kernel banks and tables are kept across runs and made again when a parameter that shapes them
// changes: every run equals that of a fresh operator set the same way.

namespace {

// A value for a parameter of the operator (slot nullptr) or of the sub-operator it offers under
// `slot` by the display name `choice`; written as the port's type asks.
struct Setting {
    char const* slot;
    char const* choice;
    char const* key;
    double value;
};

void applySettings(ImagingOperator& op, std::vector<Setting> const& settings) {
    for (Setting const& s : settings) {
        ImagingOperator* target = s.slot ? offered(op, s.slot, s.choice) : &op;
        ASSERT_NE(target, nullptr) << s.slot << " " << s.choice;
        OperatorProperty* p = target->parameter(WString(s.key));
        ASSERT_NE(p, nullptr) << s.key;
        if (p->type() == TypeReal) setReal(*target, s.key, s.value);
        else setInt(*target, s.key, static_cast<int>(s.value));
    }
}

// The operator with its choices made: slot, choice name, and the sub-operator's own slot and choice.
struct Choice {
    char const* slot;
    char const* choice;
    char const* subSlot = nullptr;
    char const* subChoice = nullptr;
};

OperatorPtr made(char const* name, std::vector<Choice> const& choices) {
    OperatorPtr op = create(name);
    for (Choice const& c : choices) {
        auto* sub = dynamic_cast<ImagingOperator*>(choose(*op, c.slot, c.choice));
        if (sub && c.subSlot) choose(*sub, c.subSlot, c.subChoice);
    }
    return op;
}

struct Outputs {
    int code;
    std::vector<RawImage> images;
};

Outputs runFrom(ImagingOperator& op, std::vector<unsigned char> const& grey, int w, int h) {
    Bound bound;
    bindAll(op, bound, grey, w, h);
    Outputs out{runCode(op), {}};
    for (int i = 0; i < op.numOutputs(); ++i)
        if (std::optional<RawImage> raw = rawPixels(op.output(i)->object())) out.images.push_back(std::move(*raw));
    for (int i = 0; i < op.numInputs(); ++i) op.setInput(op.input(i)->name(), nullptr);
    for (int i = 0; i < op.numOutputs(); ++i) op.setOutput(op.output(i)->name(), nullptr);
    return out;
}

struct KeptCase {
    char const* name;
    std::vector<Choice> choices;
    std::vector<std::vector<Setting>> steps;  // applied one after another; a fresh operator gets all so far
};

constexpr char const* kOrientation = "orientation estimator";
constexpr char const* kScale = "scale space estimator";
constexpr char const* kSmoothing = "smoothing operator";
constexpr char const* kLocalOrientation = "Local Orientation";
constexpr char const* kGaborScale = "Gabor-Based Scale Space Estimator";

void PrintTo(KeptCase const& c, std::ostream* os) { *os << c.name; }

using Step = std::vector<Setting>;

Setting own(char const* key, double value) { return {nullptr, nullptr, key, value}; }
Setting of(char const* slot, char const* choice, char const* key, double value) { return {slot, choice, key, value}; }

std::vector<KeptCase> const kKeptCases = {
    {"Orientation And Frequency Estimator",
     {},
     {Step{}, Step{own("radius", 3.5)}, Step{own("minimal frequence", 5), own("maximal frequence", 9)},
      Step{own("number of orientations", 6)},
      Step{own("minimal frequence", 7), own("maximal frequence", 14), own("number of orientations", 8),
           own("radius", 5.0)}}},
    {"Scale Space Estimator",
     {},
     {Step{}, Step{own("minimal sigma", 1.3)}, Step{own("maximal sigma", 2.0)},
      Step{own("minimal sigma", 1.8), own("maximal sigma", 3.5)}}},
    {kGaborScale,
     {},
     {Step{}, Step{own("radius", 3.0)}, Step{own("minimal frequence", 8)},
      Step{of(kOrientation, kLocalOrientation, "number of orientations", 12)}, Step{own("radius", 5.0)}}},
    {"Gabor-Based-IC Scale Space Estimator",
     {{kSmoothing, "Average"}},
     {Step{}, Step{own("minimal frequence", 4), own("maximal frequence", 8)}, Step{own("maximal frequence", 15)}}},
    {"Adaptive Scale-Space Gabor",
     {{kOrientation, kLocalOrientation}, {kScale, kGaborScale}},
     {Step{}, Step{own("radius", 3.0)}, Step{of(kOrientation, kLocalOrientation, "number of orientations", 12)},
      Step{of(kScale, kGaborScale, "maximal frequence", 11)},
      Step{own("radius", 4.0), of(kOrientation, kLocalOrientation, "number of orientations", 180),
           of(kScale, kGaborScale, "maximal frequence", 15)}}},
    {"Adaptive Scale-Space LoG IC",
     {},
     {Step{}, Step{of(kScale, "Scale Space Estimator", "minimal sigma", 1.3)},
      Step{of(kScale, "Scale Space Estimator", "maximal sigma", 2.2)},
      Step{of(kScale, "Scale Space Estimator", "minimal sigma", 1.8),
           of(kScale, "Scale Space Estimator", "maximal sigma", 3.5)}}},
};

}  // namespace

class KeptState : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptState, GivesTheResultsOfAFreshOperator) {
    KeptCase const& c = GetParam();
    int const w = 64, h = 56;
    std::vector<unsigned char> const grey = texture(w, h);
    OperatorPtr kept = made(c.name, c.choices);
    std::vector<Setting> sofar;
    for (std::vector<Setting> const& step : c.steps) {
        applySettings(*kept, step);
        sofar.insert(sofar.end(), step.begin(), step.end());
        SCOPED_TRACE("after " + std::to_string(sofar.size()) + " settings");
        Outputs const first = runFrom(*kept, grey, w, h), again = runFrom(*kept, grey, w, h);
        OperatorPtr fresh = made(c.name, c.choices);
        applySettings(*fresh, sofar);
        Outputs const want = runFrom(*fresh, grey, w, h);
        ASSERT_EQ(want.code, 0);
        ASSERT_FALSE(want.images.empty());
        for (Outputs const* got : {&first, &again}) {
            ASSERT_EQ(got->code, 0);
            ASSERT_EQ(got->images.size(), want.images.size());
            for (std::size_t k = 0; k < want.images.size(); ++k)
                EXPECT_EQ(got->images[k], want.images[k])
                    << "output " << k << ": " << rawDifference(got->images[k], want.images[k]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Composites, KeptState, testing::ValuesIn(kKeptCases),
                         [](testing::TestParamInfo<KeptCase> const& info) { return testNameOf(info.param.name); });

// ---------------------------------------------------------------------------------------------
// An input smaller than one sampling cell, or without pixels, is the image model's size error:
// the outputs keep what they held and no sub-operator keeps an image.

namespace {

struct SmallInput {
    char const* name;
    std::vector<Choice> choices;
    int width, height;  // 0 x 0: an image without pixels
};

void PrintTo(SmallInput const& c, std::ostream* os) { *os << c.name << " " << c.width << "x" << c.height; }

std::vector<SmallInput> const kSmallInputs = {
    {"Orientation And Frequency Estimator", {}, 3, 40},
    {"Scale Space Estimator", {}, 40, 3},
    {kGaborScale, {}, 40, 3},
    {"Gabor-Based-IC Scale Space Estimator", {{kSmoothing, "Average"}}, 40, 3},
    {kLocalOrientation, {}, 0, 0},
    {"Local Orientation II", {{"derivative operator", "Derivative of Gaussian"}}, 0, 0},
};

}  // namespace

class TooSmallInput : public testing::TestWithParam<SmallInput> {};

TEST_P(TooSmallInput, IsTheImageModelsSizeErrorWithTheOutputsUntouched) {
    SmallInput const& c = GetParam();
    OperatorPtr op = made(c.name, c.choices);
    Image<unsigned char> in;
    if (c.width > 0) in = plane<unsigned char>(c.width, c.height, texture(c.width, c.height), "small");
    op->setInput(op->input(0)->name(), &in);
    std::vector<Image<unsigned char>> outs(static_cast<std::size_t>(op->numOutputs()));
    for (int i = 0; i < op->numOutputs(); ++i) {
        outs[static_cast<std::size_t>(i)] = plane<unsigned char>(2, 2, {1, 2, 3, 4}, "kept");
        op->setOutput(op->output(i)->name(), &outs[static_cast<std::size_t>(i)]);
    }
    Bound bound;
    bindAll(*op, bound, {}, 0, 0);
    EXPECT_EQ(runCode(*op), kSizeError);
    for (Image<unsigned char> const& out : outs) {
        EXPECT_TRUE(out.name() == "kept");
        EXPECT_EQ(pixels(out), (std::vector<unsigned char>{1, 2, 3, 4}));
    }
    EXPECT_EQ(boundSubPorts(*op), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Composites, TooSmallInput, testing::ValuesIn(kSmallInputs),
                         [](testing::TestParamInfo<SmallInput> const& info) { return testNameOf(info.param.name); });
