#pragma once

#include "foundation/imaging_operator_default.h"
#include "foundation/overlay_painter.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Fingerprint Matcher": compares two prints and frames the first in green (match) or red.
class OperatorFingerprintMatcher : public ImagingOperatorDefault {
public:
    explicit OperatorFingerprintMatcher(ImagingLibrary* library);
    ~OperatorFingerprintMatcher() override = default;

    WString displayName() override { return "Fingerprint Matcher"; }
    int category() override { return CategoryRecognition; }
    void execute() override;

private:
    GenericAllocator<Image<unsigned char>> imageAllocator_;
    GenericAllocator<OverlayPainter> overlayAllocator_;
};

}  // namespace quorvex
