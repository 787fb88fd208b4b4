#pragma once

#include <memory>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/orientation/kernels/sampled_correlation.h"
#include "operators/orientation/orient_estimator.h"
#include "operators/orientation/scale_space_estimator_gabor.h"
#include "operators/orientation/scale_space_estimator_gabor_ic.h"

namespace quorvex {

// "Adaptive Scale-Space Gabor": every pixel is filtered with the even Gabor kernel of its orientation
// bin (from the chosen orientation estimator) and its period (from the chosen scale-space estimator),
// and the responses are stretched to bytes. The host must choose both estimators. A kernel is made
// when a pixel first needs it and kept until the radius, the number of orientations or the period
// range change.
template <typename T>
class OperatorGaborScaleSpaceAdaptive : public ImagingOperatorDefault {
public:
    explicit OperatorGaborScaleSpaceAdaptive(ImagingLibrary* library);
    ~OperatorGaborScaleSpaceAdaptive() override = default;

    WString displayName() override { return "Adaptive Scale-Space Gabor"; }
    int category() override { return CategoryAdaptive; }
    void execute() override;
    void setDefaultValues() override;

private:
    struct Table {
        int orientations = 0;
        int periods = 0;  // N: periods 1 .. N
        double radius = 0;
        std::vector<std::unique_ptr<PackedKernel>> entries;  // bin b, period j + 1 at b * slots + j
        int slots = 0;                                       // periods a byte scale value can name
    };
    Table& table(int orientations, int periods, double radius);
    static PackedKernel const& entry(Table& table, int bin, int j);

    RealValue radius_;
    std::vector<Object*> orientationChoices_;
    std::vector<Object*> scaleChoices_;
    OperatorOrientEstimator<unsigned char> orientation_;
    OperatorScaleSpaceEstimatorGabor<unsigned char> gabor_;
    OperatorScaleSpaceEstimatorGaborIC<unsigned char> gaborIC_;
    GenericAllocator<Image<T>> imageAllocator_;
    Table table_;
};

extern template class OperatorGaborScaleSpaceAdaptive<unsigned char>;

}  // namespace quorvex
