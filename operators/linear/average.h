#pragma once

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Average": the box mean of an odd window, truncated after each half pass.
template <typename T>
class OperatorAverage : public ImagingBoxOperator<T> {
public:
    explicit OperatorAverage(ImagingLibrary* library) : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorAverage() override = default;

    WString displayName() override { return "Average"; }
    int category() override { return CategorySmoothing; }
    void execute() override;
};

extern template class OperatorAverage<unsigned char>;
extern template class OperatorAverage<int>;

}  // namespace quorvex
