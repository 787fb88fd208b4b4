#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Gabor Separable IC": a separable approximation of the isotropic Gabor filter of "frequence": a
// Gaussian along the rows, then a zero-mean Gabor profile down the columns, around 127. K holds the
// integer sums. "sigma" is required but the kernel follows "frequence" alone.
template <typename T, typename K>
class OperatorGaborSeparableIsotropic : public ImagingOperatorDefault {
public:
    explicit OperatorGaborSeparableIsotropic(ImagingLibrary* library);
    ~OperatorGaborSeparableIsotropic() override = default;

    WString displayName() override { return "Gabor Separable IC"; }
    int category() override { return CategoryBandPass; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorGaborSeparableIsotropic<unsigned char, int>;

}  // namespace quorvex
