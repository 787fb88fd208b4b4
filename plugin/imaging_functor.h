#pragma once

#include <cstddef>

#include "foundation/operator.h"
#include "foundation/operator_property.h"
#include "imagemodel/port_values.h"

namespace quorvex {

// A per-pixel map offered as a choice of a selectable parameter. It is an operator only so that a
// host can list it and set its few parameters; it has no inputs, outputs or work of its own.
class ImagingFunctor : public Operator {
public:
    ImagingFunctor(Object* parent, WString const& name) : Operator(parent, name) {}

    OperatorProperty* parameter(int const&) override { return nullptr; }
    OperatorProperty* parameter(WString const&) override { return nullptr; }
    OperatorProperty* input(int const&) override { return nullptr; }
    OperatorProperty* input(WString const&) override { return nullptr; }
    OperatorProperty* output(int const&) override { return nullptr; }
    OperatorProperty* output(WString const&) override { return nullptr; }
    void setInput(WString const&, Object*) override {}
    void setOutput(WString const&, Object*) override {}
    void setParameter(WString const&, Object*) override {}
    int numOutputs() override { return 0; }
    int numInputs() override { return 0; }
    int numParameters() override { return 0; }
    bool checkParameters() override { return true; }
    bool checkInputs() override { return true; }
    bool checkOutputs() override { return true; }
};

template <typename T>
class UnaryTransformFunctor : public ImagingFunctor {
public:
    UnaryTransformFunctor() : ImagingFunctor(nullptr, "ImagingFunctor") {}
    int category() override { return CategoryUnaryFunctor; }
    virtual T apply(T const& value) const = 0;
    // Maps a whole plane in one call. The functors of this library override it so that no virtual
    // call is made per pixel; a functor that supplies only `apply` still works, through a table of
    // its 256 results for bytes.
    virtual void applyPlane(T const* in, T* out, std::size_t n) const {
        if constexpr (sizeof(T) == 1) {
            T table[256];
            for (int v = 0; v < 256; ++v) table[v] = apply(static_cast<T>(v));
            for (std::size_t i = 0; i < n; ++i) out[i] = table[in[i]];
        } else {
            for (std::size_t i = 0; i < n; ++i) out[i] = apply(in[i]);
        }
    }
};

template <typename T>
class BinaryTransformFunctor : public ImagingFunctor {
public:
    BinaryTransformFunctor() : ImagingFunctor(nullptr, "ImagingFunctor") {}
    int category() override { return CategoryBinary; }
    virtual T apply(T const& first, T const& second) const = 0;
    // Overridden by the functors of this library; a functor that supplies only `apply` still works.
    virtual void applyPlane(T const* first, T const* second, T* out, std::size_t n) const {
        for (std::size_t i = 0; i < n; ++i) out[i] = apply(first[i], second[i]);
    }
};

// Concrete unary functors supply `op()`, a small function object holding copies of their state, so
// the plane loop inlines it and no state is reloaded per pixel. Byte planes go through a 256-entry
// table built once per plane, unless the functor is cheap enough to vectorise as it stands
// (Derived::kDirect).
template <typename Derived, typename T>
class UnaryFunctorImpl : public UnaryTransformFunctor<T> {
public:
    T apply(T const& value) const override { return self().op()(value); }

    void applyPlane(T const* in, T* out, std::size_t n) const override {
        auto const f = self().op();
        if constexpr (sizeof(T) == 1 && !Derived::kDirect) {
            T table[256];
            for (int v = 0; v < 256; ++v) table[v] = f(static_cast<T>(v));
            for (std::size_t i = 0; i < n; ++i) out[i] = table[in[i]];
        } else {
            for (std::size_t i = 0; i < n; ++i) out[i] = f(in[i]);
        }
    }

    static constexpr bool kDirect = false;  // a functor that vectorises as it stands hides this

private:
    Derived const& self() const { return static_cast<Derived const&>(*this); }
};

template <typename Derived, typename T>
class BinaryFunctorImpl : public BinaryTransformFunctor<T> {
public:
    T apply(T const& first, T const& second) const override { return Derived::map(first, second); }

    void applyPlane(T const* first, T const* second, T* out, std::size_t n) const override {
        for (std::size_t i = 0; i < n; ++i) out[i] = Derived::map(first[i], second[i]);
    }
};

// One functor parameter: the functor's own port record (class input, never holding an object)
// with the allocator a host uses to make a value for `setParameter`.
template <typename V>
class FunctorParameter {
public:
    FunctorParameter(Operator* functor, char const* key, int type, V defaultValue)
        : allocator_(defaultValue), property_(functor, &allocator_, key, key, type, ClassInput, nullptr, WString()) {}
    FunctorParameter(FunctorParameter const&) = delete;
    FunctorParameter& operator=(FunctorParameter const&) = delete;

    OperatorProperty* property() { return &property_; }
    bool is(WString const& key) const { return property_.name() == key; }

    // The value of `object` when it is a number of this parameter's kind.
    static NumericValue<V, Range<V>> const* valueOf(Object* object) {
        return dynamic_cast<NumericValue<V, Range<V>> const*>(object);
    }

private:
    typename NumericValue<V, Range<V>>::Allocator allocator_;
    OperatorProperty property_;
};

}  // namespace quorvex
