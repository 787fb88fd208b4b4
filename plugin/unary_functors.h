/*
 * Supplies the per-pixel operations that an image operator can choose between. Each functor's op()
 * returns a lambda holding copies of the current settings, so a later parameter change does not
 * reach a lambda already obtained. Settings arrive through setParameter, which matches key and
 * value kind before storing; the one-parameter functors share that logic in a base that calls the
 * derived store(). Results that may leave the pixel range pass through the clamping helpers first.
 */
#pragma once

#include <cmath>

#include "plugin/imaging_functor.h"

// The unary pixel functors. Results are clamped where stated, then the fraction is dropped.

namespace functor_detail {

// 2^(8*sizeof(T)) - 1 as a double: 255 for bytes, 2^64 - 1 rounded for doubles.
template <typename T>
constexpr double cap() {
    // Only one-byte types are told apart; types of every other size share the larger value.
    return sizeof(T) == 1 ? 255.0 : 18446744073709551615.0;
}

// A byte result that is not a number (a NaN exponent, say) is 0, as in every truncation to a pixel.
inline unsigned char clampByte(double r) {
    // The negated test catches NaN, for which every comparison is false. Limiting comes before the
    // cast because converting a double outside the target's range is undefined. So -3 gives 0,
    // 254.9 gives 254 and 300 gives 255.
    return static_cast<unsigned char>(!(r > 0.0) ? 0.0 : (r > 255.0 ? 255.0 : r));
}

template <typename T>
T capped(double r) {
    // Bytes are limited at both ends, wider types from above only.
    if constexpr (sizeof(T) == 1) return clampByte(r);
    else return static_cast<T>(r > cap<T>() ? cap<T>() : r);
}

}  // namespace functor_detail

// A unary functor with one numeric parameter of value kind V; Derived::store takes a new value.
template <typename Derived, typename T, typename V>
class OneParameterFunctor : public quorvex::UnaryFunctorImpl<Derived, T> {
public:
    // The default goes to the parameter object alone and store() is not called, so the derived
    // class must start its own field at the same value.
    OneParameterFunctor(char const* key, int type, V defaultValue) : param_(this, key, type, defaultValue) {}

    quorvex::OperatorProperty* parameter(int const& index) override { return index == 0 ? param_.property() : nullptr; }
    quorvex::OperatorProperty* parameter(quorvex::WString const& key) override {
        return param_.is(key) ? param_.property() : nullptr;
    }
    int numParameters() override { return 1; }
    void setParameter(quorvex::WString const& key, quorvex::Object* object) override {
        // A wrong value kind or a foreign key leaves the functor unchanged. The cast is valid only
        // while Derived is the very class that inherits from this base; store() needs no virtual
        // call.
        if (auto const* v = param_.valueOf(object); v && param_.is(key)) static_cast<Derived*>(this)->store(v->value);
    }

private:
    quorvex::FunctorParameter<V> param_;
};

template <typename T>
class ThresholdFunctor : public OneParameterFunctor<ThresholdFunctor<T>, T, unsigned char> {
public:
    ThresholdFunctor() : OneParameterFunctor<ThresholdFunctor<T>, T, unsigned char>("threshold", quorvex::TypeInt, 128), threshold_(128) {}

    quorvex::WString displayName() override { return "Threshold Functor"; }
    void store(unsigned char v) { threshold_.setValue(v); }
    static constexpr bool kDirect = true;
    auto op() const {
        // The comparison is strict: at the default of 128, a pixel of 128 becomes 0 and 129
        // becomes 255.
        return [t = threshold_.value](T v) { return v > t ? T(255) : T(0); };
    }

private:
    quorvex::ByteValue threshold_;
};

template <typename T>
class UAddFunctor : public OneParameterFunctor<UAddFunctor<T>, T, int> {
public:
    UAddFunctor() : OneParameterFunctor<UAddFunctor<T>, T, int>("add factor", quorvex::TypeInt, 0) {}

    quorvex::WString displayName() override { return "Unary Add Functor"; }
    void store(int v) { add_ = v; }
    auto op() const {
        // Adding in double avoids integer overflow and byte wrap-around: 200 + 100 gives 255, 20 -
        // 50 gives 0. The result is a byte whatever T is.
        return [a = static_cast<double>(add_)](T v) { return functor_detail::clampByte(static_cast<double>(v) + a); };
    }

private:
    int add_ = 0;
};

// Stretches [t1, t2] onto [0, 255]; the identity until it is configured.
template <typename T>
class UEqualizerFunctor : public quorvex::UnaryFunctorImpl<UEqualizerFunctor<T>, T> {
public:
    UEqualizerFunctor()
        : first_(this, "threshold1", quorvex::TypeInt, 0), second_(this, "threshold2", quorvex::TypeInt, 255) {}

    quorvex::WString displayName() override { return "Equalizer"; }
    quorvex::OperatorProperty* parameter(int const& index) override {
        return index == 0 ? first_.property() : index == 1 ? second_.property() : nullptr;
    }
    quorvex::OperatorProperty* parameter(quorvex::WString const& key) override {
        return first_.is(key) ? first_.property() : second_.is(key) ? second_.property() : nullptr;
    }
    int numParameters() override { return 2; }
    void setParameter(quorvex::WString const& key, quorvex::Object* object) override {
        // Both parameters hold the same value kind, so first_ can unpack the object for either
        // key. With 50 and 101 the factor is 255 / 51 = 5, so a pixel of 60 becomes 50, 40 becomes
        // 0 and 110 becomes 255. Equal or reversed thresholds give the factor 1.
        if (auto const* v = first_.valueOf(object)) {
            if (first_.is(key)) t1_ = v->value;
            if (second_.is(key)) t2_ = v->value;
        }
        // Recomputed after every call, whatever the key.
        factor_ = t2_ - t1_ >= 1 ? 255.0 / (t2_ - t1_) : 1.0;
    }

    auto op() const {
        return [t1 = t1_, f = factor_](T v) {
            // Factor 0 is the state before any setParameter call; 1 stands for the full range or
            // for thresholds that leave none. In both cases the pixel passes unshifted, even if t1
            // is not 0. The two returns must deduce one type, which holds for T as unsigned char.
            if (f <= 0.0 || f == 1.0) return v;
            return functor_detail::clampByte((static_cast<double>(v) - t1) * f);
        };
    }

private:
    int t1_ = 0;
    int t2_ = 0;
    double factor_ = 0.0;
    quorvex::FunctorParameter<unsigned char> first_;
    quorvex::FunctorParameter<unsigned char> second_;
};

template <typename T>
class UPowFunctor : public OneParameterFunctor<UPowFunctor<T>, T, double> {
public:
    UPowFunctor() : OneParameterFunctor<UPowFunctor<T>, T, double>("pow factor", quorvex::TypeReal, 0.0) {}

    quorvex::WString displayName() override { return "Unary Pow Functor"; }
    void store(double v) { exponent_ = v; }
    auto op() const {
        // The initial exponent 0 turns every pixel into 1. With exponent 2, a byte of 20 gives 400
        // and is capped at 255.
        return [p = exponent_](T v) { return functor_detail::capped<T>(std::pow(static_cast<double>(v), p)); };
    }

private:
    double exponent_ = 0.0;
};

template <typename T>
class USqrtFunctor : public quorvex::UnaryFunctorImpl<USqrtFunctor<T>, T> {
public:
    quorvex::WString displayName() override { return "SQRT-Functor"; }
    auto op() const {
        // No clamp is needed for bytes: the root of 255 is about 15.97, which truncates to 15.
        return [](T v) { return static_cast<T>(std::sqrt(static_cast<double>(v))); };
    }
};

template <typename T>
class UQuadFunctor : public quorvex::UnaryFunctorImpl<UQuadFunctor<T>, T> {
public:
    quorvex::WString displayName() override { return "Quad-Functor"; }
    auto op() const {
        // The product is formed in double, so it cannot wrap: a byte of 15 gives 225, and from 16
        // upwards the result is 255.
        return [](T v) { return functor_detail::capped<T>(static_cast<double>(v) * static_cast<double>(v)); };
    }
};

// (e^(v-1) - e^-1) / (1 - e^-1): 0 maps to 0 and 1 to 1. Byte results beyond 255 saturate.
template <typename T>
class UNormExpFunctor : public quorvex::UnaryFunctorImpl<UNormExpFunctor<T>, T> {
public:
    quorvex::WString displayName() override { return "Norm-Exponent Functor"; }
    auto op() const {
        return [](T v) {
            // The factor is about 1.582. Growth is steep on bytes: 2 becomes 3, 6 becomes 234, and
            // from 7 upwards the result is 255.
            double const f = 1.0 / (1.0 - std::exp(-1.0));
            double const r = (std::exp(static_cast<double>(v) - 1.0) - std::exp(-1.0)) * f;
            if constexpr (sizeof(T) == 1) return functor_detail::clampByte(r);
            else return static_cast<T>(r);
        };
    }
};

template <typename T>
class InvertFunctor : public quorvex::UnaryFunctorImpl<InvertFunctor<T>, T> {
public:
    quorvex::WString displayName() override { return "Invertor"; }
    static constexpr bool kDirect = true;
    auto op() const {
        // For bytes the subtraction is done in int and stays within 0 to 255, so 0 and 255 swap.
        return [](T v) { return static_cast<T>(255 - v); };
    }
};
