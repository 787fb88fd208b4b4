#pragma once

#include "operators/linear/operator_gauss_base.h"

namespace quorvex {

// "Laplacian of Gaussian": the negated second derivative of the rotated Gaussian across its direction, around 127.
template <typename T>
class OperatorLoG : public OperatorGaussBase<T> {
public:
    explicit OperatorLoG(ImagingLibrary* library) : OperatorGaussBase<T>(library) {}
    ~OperatorLoG() override = default;

    WString displayName() override { return "Laplacian of Gaussian"; }
    int category() override { return CategoryBandPass; }
    void createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height, int* divisor,
                      int* offset) override;
};

extern template class OperatorLoG<unsigned char>;
extern template class OperatorLoG<int>;

}  // namespace quorvex
