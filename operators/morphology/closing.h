#pragma once

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Closing": a dilation of the input into the output, then an erosion of the output in place, with
// this operator's window, once.
template <typename T>
class OperatorClosing : public ImagingBoxOperator<T> {
public:
    explicit OperatorClosing(ImagingLibrary* library) : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorClosing() override = default;

    WString displayName() override { return "Closing"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorClosing<unsigned char>;

}  // namespace quorvex
