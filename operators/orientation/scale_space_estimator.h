#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/average.h"
#include "operators/linear/gauss.h"
#include "operators/orientation/kernels/sampled_correlation.h"

namespace quorvex {

// "Scale Space Estimator": zero-mean Laplacian-of-Gaussian kernels of growing deviation answer at one
// sample point per grid cell; each cell gets 1 + the index of the deviation with the strongest
// contrast-normalised answer after smoothing on the grid, 0 where none answers. The bank depends
// only on the smallest deviation and the kernel count and is kept for the next run.
template <typename T>
class OperatorScaleSpaceEstimator : public ImagingOperatorDefault {
public:
    explicit OperatorScaleSpaceEstimator(ImagingLibrary* library);
    ~OperatorScaleSpaceEstimator() override = default;

    WString displayName() override { return "Scale Space Estimator"; }
    int category() override { return CategoryEstimator; }
    void execute() override;
    void setDefaultValues() override;

    // The Laplacian of Gaussian of deviation sigma1 on the square of R = trunc(3.35 max(sigma1, sigma2)
    // + 0.33), zero mean, quantised with its zero border cropped: new[] weights (the caller deletes
    // them), odd sizes, divisor, signed sum and offset 127. The angle is not used. ParameterError for
    // deviations that give no usable kernel.
    virtual void createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height,
                              int* divisor, int* sum, int* offset);

private:
    struct Bank {
        double minSigma = 0;
        int count = -1;
        int border = 0;
        std::vector<PackedKernel> kernels;
    };
    Bank const& bank(double minSigma, int count);

    GenericAllocator<Image<T>> imageAllocator_;
    OperatorAverage<int> average_;
    OperatorGauss<int> gauss_;
    std::vector<Object*> smoothingChoices_;
    Bank bank_;
};

extern template class OperatorScaleSpaceEstimator<unsigned char>;

}  // namespace quorvex
