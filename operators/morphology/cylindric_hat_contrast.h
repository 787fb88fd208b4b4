#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Cylindric Hat Contrast": min(x + white hat, 255), the bright details narrower than the window
// raised by their own height.
template <typename T>
class OperatorCylindricHatContrast : public ImagingBoxOperator<T> {
    static_assert(std::is_same_v<T, unsigned char>, "the hat contrast saturates at the byte maximum");

public:
    explicit OperatorCylindricHatContrast(ImagingLibrary* library)
        : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorCylindricHatContrast() override = default;

    WString displayName() override { return "Cylindric Hat Contrast"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorCylindricHatContrast<unsigned char>;

}  // namespace quorvex
