#pragma once

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Dilation": the maximum over the box window, clipped to the image (a mirrored border adds nothing
// to a maximum). "iterations" must be present; one pass is made whatever it holds.
template <typename T>
class OperatorMax : public ImagingBoxOperator<T> {
public:
    explicit OperatorMax(ImagingLibrary* library) : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorMax() override = default;

    WString displayName() override { return "Dilation"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorMax<unsigned char>;

}  // namespace quorvex
