#pragma once

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Opening": an erosion of the input into the output, then a dilation of the output in place, with
// this operator's window, once.
template <typename T>
class OperatorOpening : public ImagingBoxOperator<T> {
public:
    explicit OperatorOpening(ImagingLibrary* library) : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorOpening() override = default;

    WString displayName() override { return "Opening"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorOpening<unsigned char>;

}  // namespace quorvex
