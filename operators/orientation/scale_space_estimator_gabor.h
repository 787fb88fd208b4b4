#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/average.h"
#include "operators/linear/gauss.h"
#include "operators/orientation/kernels/sampled_correlation.h"
#include "operators/orientation/orient_estimator.h"

namespace quorvex {

// "Gabor-Based Scale Space Estimator": odd Gabor kernels of growing period, turned to each cell's local
// orientation, answer at one sample point per grid cell; each cell gets the period in pixels of the
// strongest contrast-normalised answer after smoothing on the grid, 0 where none answers or the cell
// has no orientation. The kernels of one direction are made when a cell first needs them and kept,
// with the rest of the bank, until the periods, the envelope or the number of directions change.
template <typename T>
class OperatorScaleSpaceEstimatorGabor : public ImagingOperatorDefault {
public:
    explicit OperatorScaleSpaceEstimatorGabor(ImagingLibrary* library);
    ~OperatorScaleSpaceEstimatorGabor() override = default;

    WString displayName() override { return "Gabor-Based Scale Space Estimator"; }
    int category() override { return CategoryEstimator; }
    void execute() override;

private:
    struct Bank {
        int orientations = 0;
        int minPeriod = 0;
        int maxPeriod = 0;
        double radius = 0;
        int border = 0;
        std::vector<double> envelope;
        std::vector<PackedKernel> kernels;  // direction r, period index k at r * periods + k
        std::vector<bool> made;             // per direction
    };
    Bank& bank(int orientations, int minPeriod, int maxPeriod, double radius);
    static void makeDirection(Bank& bank, int direction);

    OperatorAverage<int> average_;
    OperatorGauss<int> gauss_;
    std::vector<Object*> smoothingChoices_;
    std::vector<Object*> orientationChoices_;
    OperatorOrientEstimator<T> orientation_;
    GenericAllocator<Image<T>> imageAllocator_;
    Bank bank_;
};

extern template class OperatorScaleSpaceEstimatorGabor<unsigned char>;

}  // namespace quorvex
