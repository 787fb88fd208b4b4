#pragma once

#include <array>
#include <memory>
#include <type_traits>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/orientation/adaptive_support.h"

namespace quorvex {

// "Adaptive Gaussian Fast": the coherence-stretched rotated Gaussian of "Adaptive Gaussian II" built
// here as sparse kernels (non-zero weights at offsets into the padded plane), applied to plane 0 only
// and without an offset; the other planes are copied. The output keeps the input's name. The kernels
// are kept between runs while the deviations, the bin count, the row stride and the function stay
// the same and the function has no parameters of its own.
template <typename T>
class OperatorGaussAnisotropic : public ImagingOperatorDefault {
    static_assert(std::is_same_v<T, unsigned char>, "orientation maps steer byte images");

public:
    explicit OperatorGaussAnisotropic(ImagingLibrary* library);
    ~OperatorGaussAnisotropic() override = default;

    WString displayName() override { return "Adaptive Gaussian Fast"; }
    int category() override { return CategoryAdaptive; }
    void execute() override;
    void setDefaultValues() override;

    // One sparse kernel: the rotated Gaussian (sigma2 along the angle in degrees, measured from the
    // columns toward increasing rows; sigma1 across it) on a square of 2R + 1 with
    // R = trunc(3.35 max(sigma1, sigma2) + 0.33), quantised with its offsets for rows rowStride apart.
    // weights and offsets are new[] arrays of count elements for the caller. ParameterError for
    // deviations that give no usable kernel.
    void createKernel(double sigma1, double sigma2, double angle, int rowStride, int** weights, int** offsets,
                      int* count, int* divisor);

private:
    struct KernelCache {
        SparseKernelBank bank;
        std::array<int, 256> levelOf{};
        double sigma1 = 0;
        double sigma2 = 0;
        int orientations = 0;
        int rowStride = 0;
        Object const* function = nullptr;
    };
    KernelCache const& kernels(UnaryTransformFunctor<double>& function, AdaptiveSettings const& settings,
                               int rowStride);

    std::unique_ptr<KernelCache> cache_;
    AnisotropicFunctions functions_;
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorGaussAnisotropic<unsigned char>;

}  // namespace quorvex
