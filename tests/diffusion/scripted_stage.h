#pragma once

// Stages a host writes itself and binds in place of a pipeline's members: image ports of the keys a
// stage needs and a body that fills the outputs from the inputs, so a test fixes exactly what each
// pass sees (a coherence that rises or falls, a mask, a result of another size).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/host.h"

namespace difftest {

using namespace quorvex;
using Bytes = Image<unsigned char>;

class ScriptedStage : public ImagingOperatorDefault {
public:
    using Body = std::function<void(ScriptedStage&)>;

    ScriptedStage(std::vector<char const*> inputs, std::vector<char const*> outputs, Body body)
        : ImagingOperatorDefault(nullptr, nullptr, "ScriptedStage"), body_(std::move(body)) {
        for (char const* key : inputs) installInput(&images_, key, key, TypeImage, false);
        for (char const* key : outputs) installOutput(&images_, key, key, TypeImage, false);
    }

    WString displayName() override { return "Scripted Stage"; }
    int category() override { return CategoryAdaptive; }
    void execute() override {
        for (int i = 0; i < numInputs() && checks; ++i)
            if (input(i)->objectAs<Bytes>() == nullptr) throw InputError;
        for (int i = 0; i < numOutputs() && checks; ++i)
            if (output(i)->objectAs<Bytes>() == nullptr) throw OutputError;
        ++runs;
        body_(*this);
    }

    Bytes& in(char const* key) { return *inputAs<Bytes>(key); }
    Bytes& out(char const* key) { return *outputAs<Bytes>(key); }

    // True when no port holds an object.
    bool unbound() {
        for (int i = 0; i < numInputs(); ++i)
            if (input(i)->object() != nullptr) return false;
        for (int i = 0; i < numOutputs(); ++i)
            if (output(i)->object() != nullptr) return false;
        return true;
    }

    int runs = 0;
    bool checks = true;  // InputError / OutputError for an unbound port, as catalogue operators do

private:
    GenericAllocator<Bytes> images_;
    Body body_;
};

// Every pixel of every plane through f; the result carries the source's name.
inline Bytes mapped(Bytes const& source, std::function<int(int)> const& f) {
    Bytes result(source);
    for (ImageChannel<unsigned char>* c : result.channels)
        for (int i = 0; i < c->size; ++i) c->data[i] = static_cast<unsigned char>(f(c->data[i]));
    return result;
}

// A stage from "input image" to "output image" through f (a pre-filter, a binarization).
inline ScriptedStage* pointStage(std::function<int(int)> f, std::vector<char const*> inputs = {"input image"}) {
    return new ScriptedStage(inputs, {"output image"},
                             [f = std::move(f)](ScriptedStage& s) { s.out("output image") = mapped(s.in("input image"), f); });
}

// A background stage whose output is `mask`, named "mask", whatever it is given; it keeps a copy of
// its last input.
struct MaskStage {
    Bytes mask;
    Bytes seen;
    ScriptedStage stage{{"input image"}, {"output image"}, [this](ScriptedStage& s) {
                            seen = s.in("input image");
                            s.out("output image") = mask;
                            s.out("output image").setName("mask");
                        }};
};

// An orientation stage: run k (from 1) writes the orientation map of value k and the coherence map
// coherence(k, input), both unnamed.
struct OrientationStage {
    std::function<Bytes(int, Bytes const&)> coherence;
    ScriptedStage stage{{"input image"}, {"orientation image", "coherence image"}, [this](ScriptedStage& s) {
                            Bytes const& in = s.in("input image");
                            Bytes orientation(1, in.width(), in.height(), static_cast<unsigned char>(s.runs));
                            s.out("orientation image") = orientation;
                            s.out("coherence image") = coherence(s.runs, in);
                            s.out("coherence image").setName("");
                        }};
};

}  // namespace difftest
