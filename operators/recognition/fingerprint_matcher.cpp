/*
 * Builds a Fingerprint from plane 0 of each of two images, compares them and reports the outcome
 * only as the colour of a frame on an overlay. The images may differ in size, because each print
 * is given its own width and height. Both images are attached as underlays, but the frame follows
 * the size of the first.
 */
#include "operators/recognition/fingerprint_matcher.h"

#include "dermalyn/fingerprint.h"

namespace quorvex {

OperatorFingerprintMatcher::OperatorFingerprintMatcher(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installReal("threshold", "threshold", 0.35);
    installInput(&imageAllocator_, "first image", "input image", TypeImage, false);
    installInput(&imageAllocator_, "second image", "input image", TypeImage, false);
    installOutput(&overlayAllocator_, "result", "barcode string", TypeOverlay, false);
}

void OperatorFingerprintMatcher::execute() {
    startWatch();
    auto* threshold = parameterAs<RealValue>("threshold");
    auto* first = inputAs<Image<unsigned char>>("first image");
    auto* second = inputAs<Image<unsigned char>>("second image");
    auto* painter = outputAs<OverlayPainter>("result");
    if (threshold == nullptr) throw ParameterError;
    if (first == nullptr || second == nullptr) throw InputError;
    if (painter == nullptr) throw OutputError;

    painter->clear();
    Fingerprint a(first->channel(0)->data, first->width(), first->height(), image_window{});
    Fingerprint b(second->channel(0)->data, second->width(), second->height(), image_window{});
    // Must come before the comparison; it is set on a alone, the left operand of ==.
    a.setMatchingThreshold(threshold->value);
    bool const match = a == b;
    Rgba const frame = match ? Rgba(0, 255, 0, 0) : Rgba(255, 0, 0, 0);
    // A first image of 640 x 480 gives the corners (0, 0) and (639, 479).
    painter->drawRect(0, 0, first->width() - 1, first->height() - 1, 2, frame);
    painter->addUnderlay(first);
    painter->addUnderlay(second);
    stopWatch();
}

}  // namespace quorvex
