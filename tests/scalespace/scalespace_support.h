#pragma once

// Fixtures of the scale and frequency estimator tests: synthetic ridge images, the port tables of the
// operators and one-call runs through the ports, as a host drives them.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "plugin/operator_support.h"
#include "support/host.h"

namespace sstest {

using namespace qvtest;
using Bytes = Image<unsigned char>;

inline Bytes generate(int w, int h, std::function<int(int, int)> const& f, char const* name = "") {
    Bytes image(1, w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.channels[0]->data[y * w + x] = static_cast<unsigned char>(f(x, y));
    image.setName(WString(name));
    return image;
}

// Sinusoidal ridges of `period` pixels whose lines run at phi degrees from the x axis towards the rows.
inline Bytes ridges(int w, int h, double phiDegrees, double period, char const* name = "") {
    double const pi = 4.0 * std::atan(1.0);
    double const r = phiDegrees * pi / 180.0;
    return generate(
        w, h,
        [&](int x, int y) {
            double const across = -x * std::sin(r) + y * std::cos(r);
            return static_cast<int>(std::lround(127.5 + 100.0 * std::cos(2.0 * pi * across / period)));
        },
        name);
}

inline unsigned char at(Bytes const& image, int x, int y, int plane = 0) {
    return image.channels[static_cast<std::size_t>(plane)]->data[y * image.width() + x];
}

// One port in install order: its list, key, description and type code.
struct Port {
    int cls;
    char const* key;
    char const* desc;
    int type;
};

inline void expectPortTable(ImagingOperator& op, std::vector<Port> const& ports) {
    std::vector<OperatorProperty*> listed;
    for (int i = 0; i < op.numParameters(); ++i) listed.push_back(op.parameter(i));
    for (int i = 0; i < op.numInputs(); ++i) listed.push_back(op.input(i));
    for (int i = 0; i < op.numOutputs(); ++i) listed.push_back(op.output(i));
    ASSERT_EQ(listed.size(), ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(listed[i]->pclass(), ports[i].cls) << ports[i].key;
        EXPECT_EQ(listed[i]->name().toUtf8(), ports[i].key);
        EXPECT_EQ(listed[i]->desc().toUtf8(), ports[i].desc) << ports[i].key;
        EXPECT_EQ(listed[i]->type(), ports[i].type) << ports[i].key;
        if (ports[i].cls != ClassParameter) {
            EXPECT_EQ(listed[i]->object(), nullptr) << ports[i].key;
        }
    }
}

inline int intParameter(ImagingOperator& op, char const* key) {
    return op.parameter(WString(key))->objectAs<IntValue>()->value;
}
inline double realParameter(ImagingOperator& op, char const* key) {
    return op.parameter(WString(key))->objectAs<RealValue>()->value;
}

// The display names of the choices a selectable parameter offers, and the chosen one ("" for none).
inline std::vector<std::string> choiceNames(ImagingOperator& op, char const* key) {
    OperatorProperty* p = op.parameter(WString(key));
    std::vector<std::string> names;
    for (int i = 0; i < p->numSelectables(); ++i)
        names.push_back(dynamic_cast<Operator*>(p->selectable(i))->displayName().toUtf8());
    return names;
}
inline std::string chosenName(ImagingOperator& op, char const* key) {
    auto* chosen = dynamic_cast<Operator*>(op.parameter(WString(key))->object());
    return chosen ? chosen->displayName().toUtf8() : std::string();
}

// The offered sub-operator of that display name.
inline ImagingOperator* offered(ImagingOperator& op, char const* key, char const* name) {
    OperatorProperty* p = op.parameter(WString(key));
    for (int i = 0; i < p->numSelectables(); ++i)
        if (auto* sub = dynamic_cast<ImagingOperator*>(p->selectable(i)); sub && sub->displayName() == name) return sub;
    ADD_FAILURE() << "no choice " << name << " for " << key;
    return nullptr;
}

// Runs a one-input, one-output operator; the bindings are undone afterwards.
inline Bytes run(ImagingOperator& op, Bytes& input) {
    Bytes out;
    PortBindings bound(op);
    bound.input("input image", &input);
    bound.output("output image", &out);
    op.execute();
    return out;
}

}  // namespace sstest
