#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Hough Transformation": every pixel above "threshold" votes for the lines through it at 180 whole
// degrees. "hough matrix" receives the int accumulator (angle by distance from the image centre) of
// every plane, "output image" its logarithmic byte view.
template <typename T>
class OperatorHough : public ImagingOperatorDefault {
public:
    explicit OperatorHough(ImagingLibrary* library);
    ~OperatorHough() override = default;

    WString displayName() override { return "Hough Transformation"; }
    int category() override { return CategoryHough; }
    void execute() override;

private:
    GenericAllocator<Image<int>> matrixAllocator_;
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorHough<unsigned char>;

}  // namespace quorvex
