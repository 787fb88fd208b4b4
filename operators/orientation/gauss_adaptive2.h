#pragma once

#include <array>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/orientation/adaptive_support.h"

namespace quorvex {

// "Adaptive Gaussian II": like "Adaptive Gaussian", with the kernel's deviation along the orientation
// stretched by the coherence through the "anisotropic function": sigma1 where the flow is incoherent,
// up to sigma2 where it is coherent. The 256 x bins kernels are kept between runs while the
// deviations, the bin count, the function and the filter stay the same and neither has parameters
// of its own (whose values could have changed).
template <typename T>
class OperatorGaussAdaptive2 : public ImagingOperatorDefault {
    static_assert(std::is_same_v<T, unsigned char>, "orientation maps steer byte images");

public:
    explicit OperatorGaussAdaptive2(ImagingLibrary* library);
    ~OperatorGaussAdaptive2() override = default;

    WString displayName() override { return "Adaptive Gaussian II"; }
    int category() override { return CategoryAdaptive; }
    void execute() override;
    void setDefaultValues() override;

private:
    // The kernels of every built coherence level, entry level * bins + bin, and what they were built for.
    struct KernelCache {
        KernelBank bank;
        std::array<int, 256> levelOf{};
        int offset = 0;
        double sigma1 = 0;
        double sigma2 = 0;
        int orientations = 0;
        Object const* function = nullptr;
        Object const* filter = nullptr;
    };
    KernelCache const& kernels(UnaryTransformFunctor<double>& function, OperatorGaussBase<T>& filter,
                               AdaptiveSettings const& settings);

    std::unique_ptr<KernelCache> cache_;
    RealValue::Allocator realAllocator_{4.0};
    IntValue::Allocator intAllocator_{1};
    SteeringValues values_{0.4, 2.0};
    FilterKernelChoices<T> filters_;
    AnisotropicFunctions functions_;
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorGaussAdaptive2<unsigned char>;

}  // namespace quorvex
