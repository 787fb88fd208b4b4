#pragma once

#include <map>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/average.h"
#include "operators/linear/gauss.h"
#include "operators/orientation/kernels/sampled_correlation.h"

namespace quorvex {

// "Gabor-Based-IC Scale Space Estimator": isotropic Gabor kernels (a Gaussian envelope times the sum of
// cosine waves over every whole-degree direction) of growing period answer at one sample point per grid
// cell; each cell gets the period in pixels of the strongest contrast-normalised answer after
// smoothing on the grid. A kernel depends on its period alone and costs millions of cosines, so every
// kernel made is kept for later runs.
template <typename T>
class OperatorScaleSpaceEstimatorGaborIC : public ImagingOperatorDefault {
public:
    explicit OperatorScaleSpaceEstimatorGaborIC(ImagingLibrary* library);
    ~OperatorScaleSpaceEstimatorGaborIC() override = default;

    WString displayName() override { return "Gabor-Based-IC Scale Space Estimator"; }
    int category() override { return CategoryEstimator; }
    void execute() override;

    // The isotropic Gabor kernel of `frequency` cycles per pixel, quantised with its zero border cropped:
    // new[] weights (the caller deletes them), odd sizes, divisor, signed sum and offset 127. The
    // deviations and the angle are not used. ParameterError for a frequency that gives no usable kernel.
    virtual void createKernel(double sigma1, double sigma2, double angle, double frequency, int** kernel, int* width,
                              int* height, int* divisor, int* sum, int* offset);

private:
    // The kernel of period L, made by createKernel on first use.
    PackedKernel const& kernel(int period);

    OperatorAverage<int> average_;
    OperatorGauss<int> gauss_;
    std::vector<Object*> smoothingChoices_;
    GenericAllocator<Image<T>> imageAllocator_;
    std::map<int, PackedKernel> kernels_;
};

extern template class OperatorScaleSpaceEstimatorGaborIC<unsigned char>;

}  // namespace quorvex
