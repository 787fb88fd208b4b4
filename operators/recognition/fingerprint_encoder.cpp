/*
 * Extracts the minutiae from plane 0 of a byte image and delivers them as an overlay of direction
 * marks, next to a ridge image reconstructed from the same print. The constructor registers the
 * ports and execute() looks them up by the same strings, so the two must change together. One
 * Fingerprint object carries the state: its features are calculated first, then the reconstruction
 * and the minutiae are read from it.
 */
#include "operators/recognition/fingerprint_encoder.h"

#include <cmath>

#include "dermalyn/fingerprint.h"

namespace quorvex {

OperatorFingerprintEncoder::OperatorFingerprintEncoder(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&overlayAllocator_, "minutiae", "barcode string", TypeOverlay, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

// Image rows grow downwards, so the sine is subtracted. The casts truncate toward zero: 0 degrees
// gives the offset (12, 0), 90 degrees gives (0, -11).
Point2D<int> minutiaMarkEnd(int x, int y, int degrees) {
    double const a = degrees * 0.017444444444444446;
    int const dx = static_cast<int>(12.0 * std::cos(a) + 0.5);
    int const dy = static_cast<int>(0.5 - 12.0 * std::sin(a));
    return Point2D<int>(x + dx, y + dy);
}

void OperatorFingerprintEncoder::execute() {
    startWatch();
    auto* in = inputAs<Image<unsigned char>>("input image");
    auto* painter = outputAs<OverlayPainter>("minutiae");
    auto* out = outputAs<Image<unsigned char>>("output image");
    if (in == nullptr) throw InputError;
    if (painter == nullptr || out == nullptr) throw OutputError;

    painter->clear();
    Fingerprint print;
    int const width = in->width();
    int const height = in->height();
    *out = *in;
    print.calculateFeatures(in->channel(0)->data, width, height, image_window{});
    // Where the library writes nothing, the output keeps the copy of the input.
    print.reconImage(out->channel(0)->data, width, height);

    Rgba const red(245, 0, 0, 0);
    for (int i = 0; i < print.numMinutiae(); ++i) {
        int x = 0, y = 0, angle = 0;
        // A minutia that cannot be read is left out, and the rest are still drawn.
        if (!print.minutia(i, x, y, angle)) continue;
        Point2D<int> const end = minutiaMarkEnd(x, y, angle);
        painter->drawLine(x, y, end.x, end.y, 2, red);
        painter->fillCircle(x, y, 4, red);
    }
    painter->addUnderlay(in);
    painter->addUnderlay(out);
    stopWatch();
}

}  // namespace quorvex
