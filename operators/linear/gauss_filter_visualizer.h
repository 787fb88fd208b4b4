#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/gabor.h"
#include "operators/linear/gabor_ic.h"
#include "operators/linear/gauss.h"
#include "operators/linear/gauss_differential.h"
#include "operators/linear/log.h"
#include "operators/linear/log_isotropic.h"

namespace quorvex {

// "Gaussian Filter Visualizer": draws the integer kernel of the picked Gaussian-family filter for
// "sigma1", "sigma2" and "angle" into a three-plane image with a one-pixel frame of 0: plane 1 holds
// offset + weight, plane 2 its complement, plane 0 stays 0. It has no input.
template <typename T>
class OperatorGaussFilterVisualizer : public ImagingOperatorDefault {
public:
    OperatorGaussFilterVisualizer(ImagingLibrary* library, Object* parent, WString objectName);
    explicit OperatorGaussFilterVisualizer(ImagingLibrary* library)
        : OperatorGaussFilterVisualizer(library, nullptr, "Gaussian Filter Visualizer") {}
    ~OperatorGaussFilterVisualizer() override = default;

    WString displayName() override { return "Gaussian Filter Visualizer"; }
    int category() override { return CategoryGenerator; }
    void execute() override;

private:
    std::vector<Object*> filterChoices_;
    OperatorGauss<T> gauss_;
    OperatorLoG<T> log_;
    OperatorLoGIsotropic<T> logIsotropic_;
    OperatorGaussDifferential<T> derivative_;
    OperatorGabor<T> gabor_;
    OperatorGaborIC<T> gaborIC_;
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorGaussFilterVisualizer<unsigned char>;

}  // namespace quorvex
