#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/log_isotropic.h"
#include "operators/orientation/kernels/sampled_correlation.h"
#include "operators/orientation/scale_space_estimator.h"

namespace quorvex {

// "Adaptive Scale-Space LoG IC": every pixel is filtered, "iterations" times, with the isotropic
// Laplacian of Gaussian of the deviation that the scale-space estimator found there, and the result is
// auto-contrasted. Pixels without a scale keep the kernels' offset. The kernels are kept until the
// estimator's deviation range changes.
template <typename T>
class OperatorLoGICScaleSpaceAdaptive : public ImagingOperatorDefault {
public:
    explicit OperatorLoGICScaleSpaceAdaptive(ImagingLibrary* library);
    ~OperatorLoGICScaleSpaceAdaptive() override = default;

    WString displayName() override { return "Adaptive Scale-Space LoG IC"; }
    int category() override { return CategoryAdaptive; }
    void execute() override;
    void setDefaultValues() override;

private:
    struct Table {
        double minSigma = 0;
        int count = -1;
        int border = 0;
        int offset = 127;  // that of the last kernel made; 127 when there is none
        std::vector<PackedKernel> kernels;
    };
    Table const& table(double minSigma, int count);

    std::vector<Object*> scaleChoices_;
    OperatorScaleSpaceEstimator<unsigned char> estimator_;
    OperatorLoGIsotropic<unsigned char> log_;
    GenericAllocator<Image<T>> imageAllocator_;
    Table table_;
};

extern template class OperatorLoGICScaleSpaceAdaptive<unsigned char>;

}  // namespace quorvex
