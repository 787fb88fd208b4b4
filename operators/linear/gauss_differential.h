#pragma once

#include "operators/linear/operator_gauss_base.h"

namespace quorvex {

// "Derivative of Gaussian": the first derivative of the rotated Gaussian across its direction, around 127.
template <typename T>
class OperatorGaussDifferential : public OperatorGaussBase<T> {
public:
    explicit OperatorGaussDifferential(ImagingLibrary* library) : OperatorGaussBase<T>(library) {}
    ~OperatorGaussDifferential() override = default;

    WString displayName() override { return "Derivative of Gaussian"; }
    int category() override { return CategoryEqualizer; }
    void createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height, int* divisor,
                      int* offset) override;
};

extern template class OperatorGaussDifferential<unsigned char>;
extern template class OperatorGaussDifferential<int>;

}  // namespace quorvex
