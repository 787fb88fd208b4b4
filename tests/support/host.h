#pragma once

// A test host: binds the built plug-in module by path and drives operators as an application does.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "foundation/lib_manager.h"
#include "imagemodel/image.h"

namespace qvtest {

using namespace quorvex;

// One library object for the whole test program, released at exit.
inline ImagingLibrary* library() {
    struct Holder {
        ImagingLibrary* lib = LibManager::loadLibrary(QV_IMAGING_MODULE);
        ~Holder() {
            if (lib) {
                lib->release();
                delete lib;
            }
        }
    };
    static Holder holder;
    return holder.lib;
}

struct Releaser {
    ImagingLibrary* lib;
    void operator()(ImagingOperator* op) const { lib->releaseOperator(op); }
};
using OperatorPtr = std::unique_ptr<ImagingOperator, Releaser>;

// The operator of that display name from the module's catalogue; fails the test when there is none.
inline OperatorPtr create(char const* displayName) {
    ImagingLibrary* lib = library();
    EXPECT_NE(lib, nullptr) << "module not loadable: " << QV_IMAGING_MODULE;
    ImagingOperator* op = nullptr;
    if (lib) {
        EXPECT_TRUE(lib->createOperator(&op, displayName)) << "no operator named " << displayName;
    }
    return OperatorPtr(op, Releaser{lib});
}

// The display names of the whole catalogue, in its order, as `operators` lists them.
inline std::vector<std::string> catalogueNames() {
    ImagingOperator** ops = nullptr;
    int count = 0;
    testing::internal::CaptureStdout();
    library()->operators(&ops, &count);
    testing::internal::GetCapturedStdout();
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(ops[i]->displayName().toUtf8());
        library()->releaseOperator(ops[i]);
    }
    ::operator delete(ops);
    return names;
}

// Writes into the value object the operator made for that parameter.
inline void setInt(ImagingOperator& op, char const* key, int value) {
    OperatorProperty* p = op.parameter(WString(key));
    ASSERT_NE(p, nullptr) << key;
    auto* v = p->objectAs<IntValue>();
    ASSERT_NE(v, nullptr) << key;
    v->value = value;
}

inline void setReal(ImagingOperator& op, char const* key, double value) {
    OperatorProperty* p = op.parameter(WString(key));
    ASSERT_NE(p, nullptr) << key;
    auto* v = p->objectAs<RealValue>();
    ASSERT_NE(v, nullptr) << key;
    v->value = value;
}

// Chooses the offered selectable object of that display name (functors, sub-operators).
inline Object* choose(ImagingOperator& op, char const* key, char const* choiceName) {
    OperatorProperty* p = op.parameter(WString(key));
    EXPECT_NE(p, nullptr) << key;
    if (!p) return nullptr;
    for (int i = 0; i < p->numSelectables(); ++i) {
        Object* o = p->selectable(i);
        if (auto* oper = dynamic_cast<Operator*>(o); oper && oper->displayName() == choiceName) {
            op.setParameter(WString(key), o);
            return o;
        }
        if (auto* s = dynamic_cast<WStringObject*>(o); s && static_cast<WString const&>(*s) == choiceName) {
            op.setParameter(WString(key), o);
            return o;
        }
    }
    ADD_FAILURE() << "no choice " << choiceName << " for " << key;
    return nullptr;
}

// A one-plane image of the given row-major pixels.
template <typename T>
Image<T> plane(int width, int height, std::vector<T> const& pixels, char const* name = "") {
    Image<T> image(1, width, height, T(0));
    for (int i = 0; i < width * height; ++i) image.channels[0]->data[i] = pixels[static_cast<std::size_t>(i)];
    image.setName(WString(name));
    return image;
}

template <typename T>
std::vector<T> pixels(Image<T> const& image, int plane = 0) {
    auto const* c = image.channels.at(static_cast<std::size_t>(plane));
    return std::vector<T>(c->data, c->data + c->size);
}

// Runs op once from `in` into a new image, as a host binds them, and unbinds both again.
template <typename T>
Image<T> runOnce(ImagingOperator& op, Image<T>& in) {
    Image<T> out;
    op.setInput("input image", &in);
    op.setOutput("output image", &out);
    op.execute();
    op.setInput("input image", nullptr);
    op.setOutput("output image", nullptr);
    return out;
}

// The ExceptionEnum value an action throws; -1 when it throws nothing of that kind.
template <typename F>
int thrownCode(F&& action) {
    try {
        action();
    } catch (ImagingOperator::ExceptionEnum e) {
        return static_cast<int>(e);
    }
    return -1;
}

// 0 when a run succeeds, the ExceptionEnum code it throws, or 100 + an image-model int.
inline int runCode(ImagingOperator& op) {
    try {
        op.execute();
        return 0;
    } catch (ImagingOperator::ExceptionEnum e) {
        return static_cast<int>(e);
    } catch (int e) {
        return 100 + e;
    }
}

// A byte image of `planes` planes of seeded random pixels.
inline Image<unsigned char> noiseImage(int planes, int width, int height, unsigned seed, char const* name = "") {
    Image<unsigned char> image(planes, width, height, 0);
    std::mt19937 rng(seed);
    for (int p = 0; p < planes; ++p)
        for (int i = 0; i < width * height; ++i) image.channels[p]->data[i] = static_cast<unsigned char>(rng());
    image.setName(WString(name));
    return image;
}

}  // namespace qvtest
