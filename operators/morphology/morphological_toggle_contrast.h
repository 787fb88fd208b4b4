#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Morphological Toggle Contrast": each pixel takes its opening or its closing, whichever lies
// farther from it, which steepens edges.
template <typename T>
class OperatorMorphologicalToggleContrast : public ImagingBoxOperator<T> {
    static_assert(std::is_same_v<T, unsigned char>, "the toggle contrast works on byte images");

public:
    explicit OperatorMorphologicalToggleContrast(ImagingLibrary* library)
        : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorMorphologicalToggleContrast() override = default;

    WString displayName() override { return "Morphological Toggle Contrast"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorMorphologicalToggleContrast<unsigned char>;

}  // namespace quorvex
