#pragma once

#include "foundation/imaging_operator_default.h"
#include "foundation/overlay_painter.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Fingerprint Encoder": the minutiae of one print drawn on an overlay, the enhanced ridge image
// as output.
class OperatorFingerprintEncoder : public ImagingOperatorDefault {
public:
    explicit OperatorFingerprintEncoder(ImagingLibrary* library);
    ~OperatorFingerprintEncoder() override = default;

    WString displayName() override { return "Fingerprint Encoder"; }
    int category() override { return CategoryRecognition; }
    void execute() override;

private:
    GenericAllocator<Image<unsigned char>> imageAllocator_;
    GenericAllocator<OverlayPainter> overlayAllocator_;
};

// The end point of a minutia's direction mark of length 12, with the 3.14/180 degree factor the
// overlay has always used.
Point2D<int> minutiaMarkEnd(int x, int y, int degrees);

}  // namespace quorvex
