#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Morphological Enchancement": a narrow local range (1 to 127) is stretched linearly from the
// local minimum of the window; wider ranges and flat ground keep x.
template <typename T>
class OperatorMorphologicalContrast : public ImagingBoxOperator<T> {
    static_assert(std::is_same_v<T, unsigned char>, "the stretch works on byte images");

public:
    explicit OperatorMorphologicalContrast(ImagingLibrary* library)
        : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorMorphologicalContrast() override = default;

    WString displayName() override { return "Morphological Enchancement"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorMorphologicalContrast<unsigned char>;

}  // namespace quorvex
