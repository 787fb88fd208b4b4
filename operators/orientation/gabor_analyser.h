#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/average.h"
#include "operators/linear/gauss.h"
#include "operators/orientation/kernels/sampled_correlation.h"

namespace quorvex {

// "Orientation And Frequency Estimator": a bank of odd Gabor kernels, one per direction and ridge
// period, answers at one sample point per grid cell; each cell takes the direction and period of the
// strongest contrast-normalised answer after the answers are smoothed on the grid. The bank depends
// only on the periods, the envelope and the number of directions and is kept for the next run.
template <typename T>
class OperatorGaborAnalyser : public ImagingOperatorDefault {
public:
    explicit OperatorGaborAnalyser(ImagingLibrary* library);
    ~OperatorGaborAnalyser() override = default;

    WString displayName() override { return "Orientation And Frequency Estimator"; }
    int category() override { return CategoryEstimator; }
    void execute() override;

private:
    struct Bank {
        int minPeriod = 0;
        int maxPeriod = 0;
        int orientations = 0;
        double radius = 0;
        int border = 0;
        std::vector<PackedKernel> kernels;  // direction r, period index k at r * periods + k
    };
    Bank const& bank(int minPeriod, int maxPeriod, double radius, int orientations);

    OperatorAverage<int> average_;
    OperatorGauss<int> gauss_;
    std::vector<Object*> smoothingChoices_;
    GenericAllocator<Image<T>> imageAllocator_;
    Bank bank_;
};

extern template class OperatorGaborAnalyser<unsigned char>;

}  // namespace quorvex
