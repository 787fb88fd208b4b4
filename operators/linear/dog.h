#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/gauss.h"

namespace quorvex {

// "Difference Of Gaussian": the absolute difference of the input smoothed by two Gaussians, a
// band-pass image. The host picks and configures both smoothers through "gauss1" and "gauss2".
template <typename T>
class OperatorDoG : public ImagingOperatorDefault {
public:
    explicit OperatorDoG(ImagingLibrary* library);
    ~OperatorDoG() override = default;

    WString displayName() override { return "Difference Of Gaussian"; }
    int category() override { return CategoryBandPass; }
    void execute() override;

private:
    OperatorGauss<T> first_;
    OperatorGauss<T> second_;
    std::vector<Object*> firstChoices_;
    std::vector<Object*> secondChoices_;
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorDoG<unsigned char>;

}  // namespace quorvex
