#pragma once

#include <limits>
#include <type_traits>

#include "base/object.h"

namespace quorvex {

// Factory of port value objects. Allocators are embedded members, never deleted through this base.
class ObjectAllocator {
public:
    virtual Object* create() = 0;
    virtual void destroy(Object* object) { delete object; }

protected:
    ~ObjectAllocator() = default;
};

template <typename T>
class GenericAllocator : public ObjectAllocator {
public:
    Object* create() override { return new T; }
};

namespace detail {

// Default bounds: the full finite range of the type; the 32-bit values for long stand as written.
template <typename T>
constexpr T rangeUpper() {
    if constexpr (std::is_same_v<T, unsigned long>) return 4294967295UL;
    else if constexpr (std::is_same_v<T, long>) return 2147483647L;
    else if constexpr (std::is_same_v<T, unsigned int> || std::is_same_v<T, int> || std::is_same_v<T, char> ||
                       std::is_same_v<T, unsigned char> || std::is_same_v<T, short> ||
                       std::is_same_v<T, unsigned short> || std::is_same_v<T, double> ||
                       std::is_same_v<T, float>)
        return std::numeric_limits<T>::max();
    else return T{};
}

template <typename T>
constexpr T rangeLower() {
    if constexpr (std::is_same_v<T, unsigned long>) return 0UL;
    else if constexpr (std::is_same_v<T, long>) return -2147483647L - 1;
    else if constexpr (std::is_same_v<T, unsigned int> || std::is_same_v<T, int> || std::is_same_v<T, char> ||
                       std::is_same_v<T, unsigned char> || std::is_same_v<T, short> ||
                       std::is_same_v<T, unsigned short> || std::is_same_v<T, double> ||
                       std::is_same_v<T, float>)
        return std::numeric_limits<T>::lowest();
    else return T{};
}

}  // namespace detail

template <typename T>
struct Range {
    T upper;
    T lower;

    Range() : upper(detail::rangeUpper<T>()), lower(detail::rangeLower<T>()) {}
    bool contains(T const& v) const { return lower <= v && v <= upper; }
};

// A bounded number; operators read `value` directly after a run-time type test.
template <typename T, typename R = Range<T>>
class NumericValue : public Object {
public:
    R range;
    T value;

    NumericValue() : Object(nullptr, "NumericValue"), range(), value(0) {}
    explicit NumericValue(T const& v) : Object(nullptr, "NumericValue"), range(), value(v) {}
    NumericValue(NumericValue const& other) : Object(nullptr, "NumericValue"), range(other.range), value(other.value) {}

    void setValue(T const& v) {
        if (range.contains(v)) value = v;
    }

    // Takes the other's value only when it fits this object's own range; range and name stay.
    NumericValue operator=(NumericValue const& other) {
        if (range.contains(other.value)) value = other.value;
        return NumericValue(value);
    }

    NumericValue operator+(NumericValue const& other) const { return NumericValue(static_cast<T>(value + other.value)); }

    NumericValue operator+=(NumericValue const& other) {
        T const sum = static_cast<T>(value + other.value);
        if (range.contains(sum)) value = sum;
        return NumericValue(value);
    }

    class Allocator : public ObjectAllocator {
    public:
        T defaultValue;

        explicit Allocator(T const& value = T()) : defaultValue(value) {}
        Object* create() override { return new NumericValue(defaultValue); }
    };
};

using IntValue = NumericValue<int, Range<int>>;
using RealValue = NumericValue<double, Range<double>>;
using ByteValue = NumericValue<unsigned char, Range<unsigned char>>;

// A string value object: the string part is built first and destroyed last.
class WStringObject : public WString, public Object {
public:
    WStringObject() = default;
    explicit WStringObject(char const* text) : WString(text) {}
    WStringObject(WString const& text) : WString(text) {}
};

}  // namespace quorvex
