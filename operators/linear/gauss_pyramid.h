#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Gaussian Pyramid": the next pyramid level, one binomial smoothing followed by every second pixel
// of every second row. Images of 8 pixels or fewer on a side come back as they are.
template <typename T>
class OperatorGaussPyramid : public ImagingOperatorDefault {
public:
    explicit OperatorGaussPyramid(ImagingLibrary* library);
    ~OperatorGaussPyramid() override = default;

    WString displayName() override { return "Gaussian Pyramid"; }
    int category() override { return CategorySmoothing; }
    void setDefaultValues() override {}
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorGaussPyramid<unsigned char>;

}  // namespace quorvex
