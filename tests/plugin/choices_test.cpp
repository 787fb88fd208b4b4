// A run whose chosen sub-operators lead back to an operator on the way would recurse without end.
// Every selectable slot of every catalogue entry is given the running operator itself, then an
// operator that chooses it back; the run is refused with ParameterError before it writes anything
// or binds anything, and runs again once the loop is broken (the sanitizer build checks every access).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/catalogue_run.h"

using namespace qvtest;

namespace {

constexpr int kSide = 64;

std::vector<unsigned char> noise(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> grey(kSide * kSide);
    for (auto& g : grey) g = static_cast<unsigned char>(rng());
    return grey;
}

// The keys of the parameters that offer choices.
std::vector<std::string> slotsOf(Operator& op) {
    std::vector<std::string> keys;
    for (int i = 0; i < op.numParameters(); ++i)
        if (op.parameter(i)->isSelectable()) keys.push_back(op.parameter(i)->name().toUtf8());
    return keys;
}

// Every operator a run of `op` reaches through the objects its parameters hold, `op` first.
void chosenGraph(Operator* op, std::vector<Operator*>& found) {
    if (op == nullptr || std::find(found.begin(), found.end(), op) != found.end()) return;
    found.push_back(op);
    for (int i = 0; i < op->numParameters(); ++i)
        chosenGraph(dynamic_cast<Operator*>(op->parameter(i)->object()), found);
}

// An entry as a host sets it up: every port bound as from its defaults, input images of noise, and
// every output image holding a 2 x 2 mark named "before", so that a write to it shows.
struct Hosted {
    explicit Hosted(std::string const& entry) : name(entry), op(create(entry.c_str())) {
        if (!op) return;
        bindAll(*op, bound, noise(5), kSide, kSide);
        for (int i = 0; i < op->numInputs(); ++i)
            if (auto* image = dynamic_cast<AbstractImage*>(op->input(i)->object())) image->setName(WString("input"));
        unsigned char const mark[] = {1, 2, 3, 4};
        for (int i = 0; i < op->numOutputs(); ++i)
            if (auto* image = dynamic_cast<AbstractImage*>(op->output(i)->object())) {
                image->setGrey(mark, 2, 2);
                image->setName(WString("before"));
            }
    }
    std::string name;
    OperatorPtr op;
    Bound bound;
};

using Picture = std::pair<std::string, std::vector<std::uint32_t>>;

Picture pictureOf(Object* object) {
    std::vector<std::uint32_t> words;
    auto* image = dynamic_cast<AbstractImage*>(object);
    if (image && image->numChannels() > 0 && image->width() > 0 && image->height() > 0) {
        std::vector<Rgba> rgba(static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height()));
        image->toRgba(rgba.data());
        for (Rgba const& c : rgba) words.push_back(c.word());
    }
    return {object ? object->name().toUtf8() : std::string(), words};
}

// What a refused run must leave as it was: the object of every port of every operator involved, and
// the names and pixels of the hosts' images.
struct Snapshot {
    std::vector<std::vector<Object*>> ports;
    std::vector<Picture> images;
};

Snapshot snapshot(std::vector<Operator*> const& operators, std::vector<Hosted const*> const& hosts) {
    Snapshot s;
    for (Operator* op : operators) {
        std::vector<Object*> objects;
        for (int i = 0; i < op->numParameters(); ++i) objects.push_back(op->parameter(i)->object());
        for (int i = 0; i < op->numInputs(); ++i) objects.push_back(op->input(i)->object());
        for (int i = 0; i < op->numOutputs(); ++i) objects.push_back(op->output(i)->object());
        s.ports.push_back(objects);
    }
    for (Hosted const* h : hosts) {
        for (int i = 0; i < h->op->numInputs(); ++i) s.images.push_back(pictureOf(h->op->input(i)->object()));
        for (int i = 0; i < h->op->numOutputs(); ++i) s.images.push_back(pictureOf(h->op->output(i)->object()));
    }
    return s;
}

// Runs each of `runs` and expects the refusal with the ports of `involved` and the hosts' images as
// they were.
void expectRefused(std::vector<Hosted const*> const& runs, std::vector<Operator*> const& involved,
                   std::string const& where) {
    Snapshot const before = snapshot(involved, runs);
    for (Hosted const* h : runs) {
        EXPECT_EQ(runCode(*h->op), ImagingOperator::ParameterError) << h->name << " run, " << where;
        Snapshot const after = snapshot(involved, runs);
        EXPECT_EQ(after.ports, before.ports) << h->name << " run, " << where;
        EXPECT_EQ(after.images, before.images) << h->name << " run, " << where;
    }
}

// The same with every operator reachable from the runs through their choices involved.
void expectRefused(std::vector<Hosted const*> const& runs, std::string const& where) {
    std::vector<Operator*> involved;
    for (Hosted const* h : runs) chosenGraph(h->op.get(), involved);
    expectRefused(runs, involved, where);
}

// Sets a parameter for the lifetime of the object and gives the port its object back afterwards.
class Chosen {
public:
    Chosen(Operator& op, std::string const& key, Object* object)
        : op_(op), key_(key), own_(op.parameter(WString(key.c_str()))->object()) {
        op_.setParameter(WString(key_.c_str()), object);
    }
    Chosen(Chosen const&) = delete;
    Chosen& operator=(Chosen const&) = delete;
    ~Chosen() { op_.setParameter(WString(key_.c_str()), own_); }

private:
    Operator& op_;
    std::string key_;
    Object* own_;
};

struct Entry {
    std::string name;
    std::vector<std::string> slots;
};

// The catalogue as the loaded module lists it, each entry with its selectable slots.
std::vector<Entry> const& entries() {
    static std::vector<Entry> const all = [] {
        std::vector<Entry> list;
        for (std::string const& name : catalogueNames()) {
            OperatorPtr op = create(name.c_str());
            if (op) list.push_back({name, slotsOf(*op)});
        }
        return list;
    }();
    return all;
}

// An operator a host writes itself that runs another one it keeps off its ports: no walk over the
// choices can see the loop it closes.
class Hider : public ImagingOperatorDefault {
public:
    explicit Hider(ImagingOperator& hidden) : ImagingOperatorDefault(nullptr, nullptr, "Hider"), hidden_(hidden) {
        installInput(&images_, "input image", "input image", TypeImage, false);
        installOutput(&images_, "output image", "output image", TypeImage, false);
    }
    WString displayName() override { return "Hider"; }
    int category() override { return CategorySmoothing; }
    void execute() override { hidden_.execute(); }

private:
    GenericAllocator<Image<unsigned char>> images_;
    ImagingOperator& hidden_;
};

}  // namespace


// The operator itself in each of its slots, and in each slot of every operator its run reaches
// through its choices (a pipeline's background stage choosing the pipeline as its low-pass filter).
// Once the slot has its own object back, the run succeeds: a refusal leaves no mark behind.
TEST(CompositeChoices, AChoiceLeadingBackToTheRunningOperatorIsRefused) {
    ASSERT_FALSE(entries().empty());
    for (Entry const& e : entries()) {
        Hosted host(e.name);
        ASSERT_NE(host.op, nullptr) << e.name;
        std::vector<Operator*> reached;
        chosenGraph(host.op.get(), reached);
        for (Operator* member : reached)
            for (std::string const& slot : slotsOf(*member)) {
                Chosen const loop(*member, slot, host.op.get());
                expectRefused({&host}, member->displayName().toUtf8() + " / " + slot + " := itself");
            }
        EXPECT_EQ(runCode(*host.op), 0) << e.name << " once no choice leads back";
    }
}

// Two operators, of any two entries, each in a slot of the other; neither runs.
TEST(CompositeChoices, TwoOperatorsThatChooseEachOtherAreRefused) {
    for (Entry const& first : entries()) {
        if (first.slots.empty()) continue;
        Hosted a(first.name);
        for (Entry const& second : entries()) {
            if (second.slots.empty()) continue;
            Hosted b(second.name);
            for (std::string const& slotA : first.slots)
                for (std::string const& slotB : second.slots) {
                    Chosen const there(*a.op, slotA, b.op.get()), back(*b.op, slotB, a.op.get());
                    expectRefused({&a, &b}, first.name + " / " + slotA + " <-> " + second.name + " / " + slotB);
                }
        }
        EXPECT_EQ(runCode(*a.op), 0) << first.name << " once no choice leads back";
    }
}

// Loops of three and four composites that bind only images to their choices, and a run that only
// reaches a loop of two others.
TEST(CompositeChoices, LongerLoopsAndLoopsFurtherOnAreRefused) {
    struct Link {
        char const* entry;
        char const* slot;
    };
    std::vector<std::vector<Link>> const rings = {
        {{"Difference Of Gaussian", "gauss1"},
         {"Frequence Equalizer (Byte)", "pre-smoothing operator"},
         {"Local Orientation", "low-pass operator"}},
        {{"Background Segmentation", "post-smoothing operator"},
         {"Gabor-Based Scale Space Estimator", "orientation estimator"},
         {"Scale Space Estimator", "smoothing operator"},
         {"Frequence Equalizer (Integer)", "low-pass operator"}},
    };
    for (auto const& ring : rings) {
        std::vector<std::unique_ptr<Hosted>> hosts;
        for (Link const& link : ring) hosts.push_back(std::make_unique<Hosted>(link.entry));
        std::vector<std::unique_ptr<Chosen>> loop;
        std::vector<Hosted const*> runs;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            Operator* const next = hosts[(i + 1) % ring.size()]->op.get();
            loop.push_back(std::make_unique<Chosen>(*hosts[i]->op, ring[i].slot, next));
            runs.push_back(hosts[i].get());
        }
        expectRefused(runs, "a ring from " + std::string(ring.front().entry));
    }

    // The difference of Gaussians does not lie on the loop, but its run would enter it.
    Hosted dog("Difference Of Gaussian"), equalizer("Frequence Equalizer (Byte)"),
        segmentation("Background Segmentation");
    Chosen const into(*dog.op, "gauss2", equalizer.op.get());
    Chosen const there(*equalizer.op, "low-pass operator", segmentation.op.get());
    Chosen const back(*segmentation.op, "low-pass operator", equalizer.op.get());
    expectRefused({&dog}, "a loop further on");
}

// A host's operator that runs the composite again through a reference of its own: the second entry
// into the run under way is refused, and the first passes the refusal on, writing none of the host's
// images (its own members may have run by then).
TEST(CompositeChoices, ARunEnteredAgainWhileItLastsIsRefused) {
    for (Entry const& e : entries())
        for (std::string const& slot : e.slots) {
            Hosted host(e.name);
            Hider hider(*host.op);
            Chosen const hidden(*host.op, slot, &hider);
            expectRefused({&host}, {host.op.get(), &hider}, e.name + " / " + slot + " := a hider");
            EXPECT_EQ(hider.input(WString("input image"))->object(), nullptr) << e.name << " / " << slot;
            EXPECT_EQ(hider.output(WString("output image"))->object(), nullptr) << e.name << " / " << slot;
        }
}
