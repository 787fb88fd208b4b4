#pragma once

#include <type_traits>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/orientation/adaptive_support.h"

namespace quorvex {

// "Adaptive Gaussian": every pixel with an orientation is filtered with the kernel of the selected
// Gaussian-family filter turned to its orientation bin; pixels without one keep their value. No filter
// is selected until the caller picks one of the "filter kernel" choices.
template <typename T>
class OperatorGaussAdaptive : public ImagingOperatorDefault {
    static_assert(std::is_same_v<T, unsigned char>, "orientation maps steer byte images");

public:
    explicit OperatorGaussAdaptive(ImagingLibrary* library);
    ~OperatorGaussAdaptive() override = default;

    WString displayName() override { return "Adaptive Gaussian"; }
    int category() override { return CategoryAdaptive; }
    void execute() override;
    void setDefaultValues() override;

private:
    RealValue::Allocator realAllocator_{4.0};
    IntValue::Allocator intAllocator_{1};
    GenericAllocator<Image<T>> imageAllocator_;
    SteeringValues values_{0.5, 2.0};
    FilterKernelChoices<T> filters_;
};

extern template class OperatorGaussAdaptive<unsigned char>;

}  // namespace quorvex
