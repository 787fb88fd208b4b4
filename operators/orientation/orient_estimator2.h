#pragma once

#include <memory>
#include <vector>

#include "operators/linear/gauss_differential.h"
#include "operators/linear/log.h"
#include "operators/orientation/orient_estimator.h"

namespace quorvex {

// "Local Orientation II": the structure tensor per pixel, from the responses of a selectable
// derivative filter along y and x, smoothed by the low-pass operator of "Local Orientation".
template <typename T>
class OperatorOrientEstimator2 : public OperatorOrientEstimator<T> {
public:
    explicit OperatorOrientEstimator2(ImagingLibrary* library);
    ~OperatorOrientEstimator2() override = default;

    WString displayName() override { return "Local Orientation II"; }
    void execute() override;

private:
    std::vector<Object*> derivativeChoices_;
    std::unique_ptr<OperatorGaussDifferential<int>> differential_;
    std::unique_ptr<OperatorLoG<int>> laplacian_;
};

extern template class OperatorOrientEstimator2<unsigned char>;

}  // namespace quorvex
