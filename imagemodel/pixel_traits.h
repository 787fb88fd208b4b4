#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace quorvex {

// The one home of pixel-type facts. Only the five pixel types have an entry; any other T fails to compile.
template <typename T>
struct PixelTraits;

namespace detail {

// Truncation toward zero into an integer pixel type. The value goes through int first, so unsigned char
// keeps the low eight bits (and short the low sixteen); NaN is 0 and values beyond int saturate there,
// so no conversion is ever undefined.
template <typename T>
constexpr T truncateToInteger(double v) {
    if (!(v == v)) return T(0);
    if (v <= double(std::numeric_limits<int>::min())) return static_cast<T>(std::numeric_limits<int>::min());
    if (v >= double(std::numeric_limits<int>::max())) return static_cast<T>(std::numeric_limits<int>::max());
    return static_cast<T>(static_cast<int>(v));
}

// Truncation toward zero, saturated to the range of T; NaN is 0.
template <typename T>
constexpr T clampTruncateToInteger(double v) {
    if (!(v == v)) return T(0);
    if (v <= double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

template <typename T>
constexpr T clampToReal(double v) {
    if (v <= double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

template <typename T, typename Acc>
struct IntegerPixel {
    using Accumulator = Acc;  // exact sums of any plane that fits in memory
    static constexpr bool isInteger = true;
    static constexpr T truncate(double v) { return truncateToInteger<T>(v); }
    static constexpr T clampTruncate(double v) { return clampTruncateToInteger<T>(v); }
};

template <typename T>
struct RealPixel {
    using Accumulator = double;
    static constexpr bool isInteger = false;
    static constexpr T truncate(double v) { return static_cast<T>(v); }
    // Saturates at the finite range (for float); NaN passes through.
    static constexpr T clampTruncate(double v) { return v == v ? clampToReal<T>(v) : static_cast<T>(v); }
};

}  // namespace detail

template <>
struct PixelTraits<unsigned char> : detail::IntegerPixel<unsigned char, std::int64_t> {
    static constexpr char const* name = "unsigned char";
};

template <>
struct PixelTraits<short> : detail::IntegerPixel<short, std::int64_t> {
    static constexpr char const* name = "short";
};

template <>
struct PixelTraits<int> : detail::IntegerPixel<int, std::int64_t> {
    static constexpr char const* name = "int";
};

template <>
struct PixelTraits<float> : detail::RealPixel<float> {
    static constexpr char const* name = "float";
};

template <>
struct PixelTraits<double> : detail::RealPixel<double> {
    static constexpr char const* name = "double";
};

template <typename T>
concept PixelType = std::is_same_v<T, unsigned char> || std::is_same_v<T, short> || std::is_same_v<T, int> ||
                    std::is_same_v<T, float> || std::is_same_v<T, double>;

// Calls f(std::type_identity<T>{}) for the five pixel types in the order unsigned char, short, int, float,
// double (the order of the library's type names).
template <typename F>
constexpr void forEachPixelType(F&& f) {
    f(std::type_identity<unsigned char>{});
    f(std::type_identity<short>{});
    f(std::type_identity<int>{});
    f(std::type_identity<float>{});
    f(std::type_identity<double>{});
}

}  // namespace quorvex
