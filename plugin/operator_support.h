#pragma once

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// True when `image` already has `planes` planes of width x height, so its storage can take a result.
template <typename T>
bool hasGeometry(Image<T> const& image, int planes, int width, int height) {
    if (image.numChannels() != planes) return false;
    for (ImageChannel<T> const* c : image.channels)
        if (c == nullptr || c->width != width || c->height != height || c->data == nullptr) return false;
    return true;
}

// The pixels of one plane of an image of width x height. A plane that is missing, has no storage or
// has another size (a host may size planes one by one) reads as zeros, as an image copy would hold
// it, so that no loop runs past a plane's storage. `zeros` backs that case.
template <typename T>
T const* planePixels(ImageChannel<T> const* plane, int width, int height, std::vector<T>& zeros) {
    if (plane && plane->hasPixels() && plane->width == width && plane->height == height) return plane->data;
    zeros.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), T(0));
    return zeros.data();
}

// Gives `out` the geometry of a result and hands it to `compute`, which writes every pixel.
// The output's storage is reused when it fits; when the output is also an input whose geometry
// must change, the result is built apart and assigned, so the input stays readable meanwhile.
// A non-positive size with planes throws int 1 before the output is touched.
template <typename T, typename Compute>
void writeResult(Image<T>& out, bool aliasesInput, int planes, int width, int height, Compute&& compute) {
    if (planes > 0 && (width <= 0 || height <= 0)) throw 1;
    if (hasGeometry(out, planes, width, height)) {
        for (ImageChannel<T>* c : out.channels) c->border = Rect<int>();
        compute(out);
    } else if (aliasesInput) {
        Image<T> result(planes, width, height, T(0));
        compute(result);
        WString const name = out.name();
        out = result;
        out.setName(name);
    } else {
        out.create(planes, width, height, T(0));
        compute(out);
    }
}

// Binds ports of a sub-operator and unbinds every one of them when it goes out of scope,
// also on an exception, so that no operator keeps a pointer to an object that dies. A sub-operator
// that outlives the run (a member the host can reach and run itself) is given back, instead, the
// objects its ports held before.
class PortBindings {
public:
    enum class Afterwards { Unbound, Restored };

    explicit PortBindings(ImagingOperator& op, Afterwards afterwards = Afterwards::Unbound)
        : op_(op), restore_(afterwards == Afterwards::Restored) {}
    PortBindings(PortBindings const&) = delete;
    PortBindings& operator=(PortBindings const&) = delete;
    ~PortBindings() {
        // Latest first, so that a key bound twice gets back what it held before the first binding.
        for (auto it = bound_.rbegin(); it != bound_.rend(); ++it) set(it->cls, it->key, it->before);
    }

    void input(WString const& key, Object* object) { bind(ClassInput, key, object); }
    void output(WString const& key, Object* object) { bind(ClassOutput, key, object); }
    void parameter(WString const& key, Object* object) { bind(ClassParameter, key, object); }

private:
    struct Binding {
        int cls;
        WString key;
        Object* before;
    };

    void bind(int cls, WString const& key, Object* object) {
        bound_.push_back({cls, key, restore_ ? held(cls, key) : nullptr});
        set(cls, key, object);
    }
    Object* held(int cls, WString const& key) {
        OperatorProperty* p = cls == ClassInput    ? op_.input(key)
                              : cls == ClassOutput ? op_.output(key)
                                                   : op_.parameter(key);
        return p ? p->object() : nullptr;
    }
    void set(int cls, WString const& key, Object* object) {
        if (cls == ClassInput) op_.setInput(key, object);
        else if (cls == ClassOutput) op_.setOutput(key, object);
        else op_.setParameter(key, object);
    }

    ImagingOperator& op_;
    bool restore_;
    std::vector<Binding> bound_;
};

// Marks a composite's run while it lasts and refuses, with ParameterError and before the run touches
// any port, one whose chosen sub-operators meet an operator again: the composite as its own choice,
// two operators that choose each other, or a longer loop. Every parameter that holds an operator is
// followed, whatever the composite binds to it, since a loop would recurse without end. A run entered
// again while it lasts, through an operator that keeps its choices off its ports or from another
// thread, is refused as well: the composite's ports serve one run at a time.
class CompositeRun {
public:
    explicit CompositeRun(Operator& composite) : composite_(composite) {
        if (choicesLoop(composite)) throw ImagingOperator::ParameterError;
        Runs& runs = underWay();
        std::lock_guard<std::mutex> const hold(runs.lock);
        if (std::find(runs.list.begin(), runs.list.end(), &composite) != runs.list.end())
            throw ImagingOperator::ParameterError;
        runs.list.push_back(&composite);
    }
    CompositeRun(CompositeRun const&) = delete;
    CompositeRun& operator=(CompositeRun const&) = delete;
    ~CompositeRun() {
        Runs& runs = underWay();
        std::lock_guard<std::mutex> const hold(runs.lock);
        runs.list.erase(std::find(runs.list.begin(), runs.list.end(), &composite_));
    }

private:
    // The runs under way on every thread. Kept apart from the operators, whose layout hosts share.
    struct Runs {
        std::mutex lock;
        std::vector<Operator const*> list;
    };
    static Runs& underWay() {
        static Runs runs;
        return runs;
    }

    // True when the operators reachable from `root` through the objects of their parameters hold a
    // loop. Depth first without recursion: a host may chain its operators deeply.
    static bool choicesLoop(Operator& root) {
        struct Step {
            Operator* op;
            int next;
        };
        std::vector<Step> path{{&root, 0}};
        std::vector<Operator const*> cleared;
        while (!path.empty()) {
            Step& top = path.back();
            if (top.next >= top.op->numParameters()) {
                cleared.push_back(top.op);
                path.pop_back();
                continue;
            }
            OperatorProperty* port = top.op->parameter(top.next++);
            auto* chosen = port ? dynamic_cast<Operator*>(port->object()) : nullptr;
            if (chosen == nullptr || std::find(cleared.begin(), cleared.end(), chosen) != cleared.end()) continue;
            for (Step const& s : path)
                if (s.op == chosen) return true;
            path.push_back({chosen, 0});
        }
        return false;
    }

    Operator& composite_;
};

}  // namespace quorvex

namespace quorvex {

// Runs a sub-operator from `source` into `target` through its "input image" and "output image" and
// unbinds both again, also on an exception. A result that has not planes x width x height pixels
// throws ParameterError, so that no caller reads past it: a chosen operator may be any the host
// supplies.
template <typename T>
void runInto(ImagingOperator& op, Image<T>* source, Image<T>& target, int planes, int width, int height) {
    PortBindings bound(op);
    bound.input("input image", source);
    bound.output("output image", &target);
    op.execute();
    if (!hasGeometry(target, planes, width, height)) throw ImagingOperator::ParameterError;
}

}  // namespace quorvex
