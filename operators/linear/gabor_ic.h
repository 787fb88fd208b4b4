#pragma once

#include "operators/linear/operator_gauss_base.h"

namespace quorvex {

// "Gabor IC": the Gabor kernel summed over 180 directions, so it responds to every orientation alike.
// Its size and deviation follow "frequence" alone; the deviations and the angle are not used.
template <typename T>
class OperatorGaborIC : public OperatorGaussBase<T> {
public:
    explicit OperatorGaborIC(ImagingLibrary* library);
    ~OperatorGaborIC() override = default;

    WString displayName() override { return "Gabor IC"; }
    int category() override { return CategoryBandPass; }
    void createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height, int* divisor,
                      int* offset) override;
};

extern template class OperatorGaborIC<unsigned char>;

}  // namespace quorvex
