/*
 * A box-mean operator whose display name is picked at compile time from the pixel type, while
 * execute is defined in the source file.
 */
#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Average Int (byte)" / "Average Int (integer)": the box mean in integer arithmetic.
template <typename T>
class OperatorAverageInt : public ImagingBoxOperator<T> {
public:
    explicit OperatorAverageInt(ImagingLibrary* library)
        : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorAverageInt() override = default;

    WString displayName() override {
        if constexpr (std::is_same_v<T, unsigned char>)
            return "Average Int (byte)";
        else if constexpr (std::is_same_v<T, int>)
            return "Average Int (integer)";
        else
            return "Average Int (unknown)";
    }
    int category() override { return CategorySmoothing; }
    void execute() override;
    // Reads PixelTraits, so T must be one of the five pixel types.
    virtual WString pixelTypeName() { return PixelTraits<T>::name; }
};

// Including files do not instantiate these themselves; another pixel type needs a line here and in
// the source file.
extern template class OperatorAverageInt<unsigned char>;
extern template class OperatorAverageInt<int>;

}  // namespace quorvex
