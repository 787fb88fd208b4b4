#pragma once

// Runs catalogue operators from their defaults as a host would: every empty port gets a fresh
// object of its allocator (input images filled with given grey values) and every empty selectable
// its first choice.

#include <vector>

#include "support/host.h"

namespace qvtest {

struct Bound {
    std::vector<std::pair<ObjectAllocator*, Object*>> made;
    ~Bound() {
        for (auto [alloc, object] : made) alloc->destroy(object);
    }
};

// Binds a fresh object to every empty port and the first choice to every empty selectable.
inline void bindAll(ImagingOperator& op, Bound& bound, std::vector<unsigned char> const& grey, int w, int h) {
    auto fill = [&](OperatorProperty* p, auto set) {
        if (p->object() != nullptr) return;
        if (p->isSelectable()) {
            set(p->name(), p->selectable(0));
            return;
        }
        ASSERT_NE(p->allocator(), nullptr) << p->name().toUtf8();
        Object* o = p->allocator()->create();
        bound.made.emplace_back(p->allocator(), o);
        if (auto* image = dynamic_cast<AbstractImage*>(o); image && p->pclass() == ClassInput)
            image->setGrey(grey.data(), w, h);
        set(p->name(), o);
    };
    for (int i = 0; i < op.numParameters(); ++i)
        fill(op.parameter(i), [&](WString const& k, Object* o) { op.setParameter(k, o); });
    for (int i = 0; i < op.numInputs(); ++i)
        fill(op.input(i), [&](WString const& k, Object* o) { op.setInput(k, o); });
    for (int i = 0; i < op.numOutputs(); ++i)
        fill(op.output(i), [&](WString const& k, Object* o) { op.setOutput(k, o); });
}

}  // namespace qvtest
