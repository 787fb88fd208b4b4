#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Median": the median of the box window, by a histogram sliding along each row. Byte images only:
// the histogram has one bin per byte value.
template <typename T>
class OperatorMedian : public ImagingBoxOperator<T> {
    static_assert(std::is_same_v<T, unsigned char>, "the median's histogram has one bin per byte value");

public:
    explicit OperatorMedian(ImagingLibrary* library) : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorMedian() override = default;

    WString displayName() override { return "Median"; }
    int category() override { return CategorySmoothing; }
    void execute() override;
    virtual WString pixelTypeName() { return PixelTraits<T>::name; }
};

extern template class OperatorMedian<unsigned char>;

}  // namespace quorvex
