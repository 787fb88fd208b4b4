#pragma once

#include "operators/linear/operator_gauss_base.h"

namespace quorvex {

// "Gaussian": the rotated anisotropic Gaussian, sigma1 across the direction and sigma2 along it.
template <typename T>
class OperatorGauss : public OperatorGaussBase<T> {
public:
    explicit OperatorGauss(ImagingLibrary* library) : OperatorGaussBase<T>(library) {}
    ~OperatorGauss() override = default;

    WString displayName() override { return "Gaussian"; }
    int category() override { return CategorySmoothing; }
    void createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height, int* divisor,
                      int* offset) override;
};

extern template class OperatorGauss<unsigned char>;
extern template class OperatorGauss<int>;

}  // namespace quorvex
