#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Morphological Skeleton": min(|erosion - x|, |dilation - x|), how far x lies from the nearer
// extremum of its window: 0 on flat ground and at local extrema, high on slopes.
template <typename T>
class OperatorMorphologicalSkeleton : public ImagingBoxOperator<T> {
    static_assert(std::is_same_v<T, unsigned char>, "the skeleton works on byte images");

public:
    explicit OperatorMorphologicalSkeleton(ImagingLibrary* library)
        : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorMorphologicalSkeleton() override = default;

    WString displayName() override { return "Morphological Skeleton"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorMorphologicalSkeleton<unsigned char>;

}  // namespace quorvex
