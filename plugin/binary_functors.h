/*
 * Generates one class template per binary pixel operation from a macro. Each class supplies a
 * static map, which BinaryFunctorImpl calls both for single pixels and in its plane loop, so that
 * loop makes no virtual call per pixel.
 */
#pragma once

#include <algorithm>
#include <cstdlib>

#include "plugin/imaging_functor.h"

// The binary pixel functors over bytes: a from the first image, b from the second.

#define QV_BINARY_FUNCTOR(Class, Name, expr)                                   \
    template <typename T>                                                      \
    class Class : public quorvex::BinaryFunctorImpl<Class<T>, T> {             \
    public:                                                                    \
        quorvex::WString displayName() override { return Name; }               \
        static T map(T a, T b) { return static_cast<T>(expr); }                \
    };

// Sums and products are formed in int and capped, so 200 + 100 gives 255 instead of wrapping to
// 44. Divider truncates 7 / 2 to 3 and gives 255 for 5 / 0 but 0 for 0 / 0. Bit Not And yields 1
// or 0, not an inverted mask.
QV_BINARY_FUNCTOR(DiffFunctor, "Difference", std::abs(int(a) - int(b)))
QV_BINARY_FUNCTOR(AddFunctor, "Add", std::min(int(a) + int(b), 255))
QV_BINARY_FUNCTOR(MaxFunctor, "Maximum", std::max(a, b))
QV_BINARY_FUNCTOR(MinFunctor, "Minimum", std::min(a, b))
QV_BINARY_FUNCTOR(MeanFunctor, "Average", (int(a) + int(b)) >> 1)
QV_BINARY_FUNCTOR(MultiplyFunctor, "Multiplier", std::min(int(a) * int(b), 255))
QV_BINARY_FUNCTOR(DivideFunctor, "Divider",
                  b == 0 ? (a > 0 ? 255 : 0) : std::min(double(a) / double(b), 255.0))
QV_BINARY_FUNCTOR(BitNandFunctor, "Bit Not And", (a & b) == 0 ? 1 : 0)
QV_BINARY_FUNCTOR(BitAndFunctor, "Bit And", a & b)
QV_BINARY_FUNCTOR(BitXorFunctor, "Bit Xor", a ^ b)
QV_BINARY_FUNCTOR(BitOrFunctor, "Bit Or", a | b)

#undef QV_BINARY_FUNCTOR
