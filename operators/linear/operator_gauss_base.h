#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/kernels/convolution.h"
#include "operators/linear/kernels/gauss_kernels.h"

namespace quorvex {

// R = trunc(3.35 max(sigma1, sigma2) + 0.33) of the family's square kernels; ParameterError unless
// both deviations are positive and finite and the kernel's divisor still fits an int.
int checkedGaussRadius(double sigma1, double sigma2);

// Base of the filters whose integer kernel follows from two deviations and an angle ("sigma1",
// "sigma2", "angle", "iterations", "input image", "output image"). It owns the convolution; a derived
// filter supplies its kernel through createKernel, which other operators also call directly.
template <typename T>
class OperatorGaussBase : public ImagingOperatorDefault {
public:
    explicit OperatorGaussBase(ImagingLibrary* library);
    ~OperatorGaussBase() override = default;

    void execute() override;

    // A new row-major kernel (new[], the caller deletes it) of odd width x height centred on
    // (width/2, height/2), the positive divisor of the weighted sum and the offset added after the
    // division. Throws ParameterError for arguments that give no usable kernel. Touches no port.
    virtual void createKernel(double sigma1, double sigma2, double angle, int** kernel, int* width, int* height,
                              int* divisor, int* offset) = 0;

    // createKernel's result as a value.
    IntegerKernel integerKernel(double sigma1, double sigma2, double angle);

protected:
    static int checkedRadius(double sigma1, double sigma2) { return checkedGaussRadius(sigma1, sigma2); }

    // Quantises a real n x n kernel with its zero border cropped and hands it out as createKernel does;
    // ParameterError when every weight rounds to zero.
    static void handOutKernel(std::vector<double>& real, int n, int offset, int** kernel, int* width, int* height,
                              int* divisor, int* offsetOut);

    // createKernel of the rotated kernels: the profile's real kernel, quantised, with that offset.
    static void handOutRotatedKernel(GaussProfile profile, int offset, double sigma1, double sigma2, double angle,
                                     int** kernel, int* width, int* height, int* divisor, int* offsetOut);

    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorGaussBase<unsigned char>;
extern template class OperatorGaussBase<int>;

}  // namespace quorvex
