#pragma once

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Erosion": the minimum over the box window, clipped to the image (a mirrored border adds nothing
// to a minimum). "iterations" must be present; one pass is made whatever it holds.
template <typename T>
class OperatorMin : public ImagingBoxOperator<T> {
public:
    explicit OperatorMin(ImagingLibrary* library) : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorMin() override = default;

    WString displayName() override { return "Erosion"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorMin<unsigned char>;

}  // namespace quorvex
