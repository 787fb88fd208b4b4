#pragma once

#include "operators/linear/operator_gauss_base.h"

namespace quorvex {

// "Laplacian of Gaussian IC": the isotropic zero-mean Laplacian of Gaussian of deviation sigma1, around 127.
template <typename T>
class OperatorLoGIsotropic : public OperatorGaussBase<T> {
public:
    explicit OperatorLoGIsotropic(ImagingLibrary* library) : OperatorGaussBase<T>(library) {}
    ~OperatorLoGIsotropic() override = default;

    WString displayName() override { return "Laplacian of Gaussian IC"; }
    int category() override { return CategoryBandPass; }
    void createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height, int* divisor,
                      int* offset) override;
};

extern template class OperatorLoGIsotropic<unsigned char>;

}  // namespace quorvex
