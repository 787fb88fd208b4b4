#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Gabor Separable": a fixed separable Gabor filter of plane 0 (period 10 pixels along the rows,
// Gaussian down the columns), its response stretched onto 0..255. The output keeps its own name.
class OperatorGaborSeparable : public ImagingOperatorDefault {
public:
    explicit OperatorGaborSeparable(ImagingLibrary* library);
    ~OperatorGaborSeparable() override = default;

    WString displayName() override { return "Gabor Separable"; }
    int category() override { return CategoryBandPass; }
    void execute() override;

private:
    GenericAllocator<Image<unsigned char>> imageAllocator_;
};

}  // namespace quorvex
