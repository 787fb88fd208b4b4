#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "2D-Wave Generator": a 256 x 256 byte image of concentric cosine rings about (128, 128) with the
// period "frequence" (in pixels) along the radius.
class OperatorWaveGenerator2D : public ImagingOperatorDefault {
public:
    explicit OperatorWaveGenerator2D(ImagingLibrary* library);
    ~OperatorWaveGenerator2D() override = default;

    WString displayName() override { return "2D-Wave Generator"; }
    int category() override { return CategoryGenerator; }
    void execute() override;

private:
    GenericAllocator<Image<unsigned char>> imageAllocator_;
};

}  // namespace quorvex
