#include "dermalyn/fingerprint.h"

#include "dermalyn/pipeline.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this the flow estimation has too few blocks to mean anything.
constexpr int kMinSide = 64;
// Ridges are analysed within a window of at most this side, which holds several
// fingertips at 500 dpi and more minutiae than a template keeps: a larger ridge area
// would only cost time.
constexpr int kMaxAnalysedSide = 2048;

}  // namespace

Fingerprint::Fingerprint() = default;

Fingerprint::Fingerprint(unsigned char* pixels, int width, int height, image_window const& window) {
    calculateFeatures(pixels, width, height, window);
}

Fingerprint::~Fingerprint() = default;

void Fingerprint::clear() {
    template_ = dermalyn::Template{};
    std::vector<unsigned char>().swap(recon_);
    reconWidth_ = reconHeight_ = 0;
    originX_ = originY_ = 0;
}

bool Fingerprint::calculateFeatures(unsigned char* pixels, int width, int height, image_window const& window) {
    clear();
    // Refused before anything is read or allocated.
    if (!pixels || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    try {
        return extract(pixels, width, height, window);
    } catch (...) {
        // Memory ran out on the way (the planes of a large image take a few hundred
        // megabytes): no features rather than an exception through the caller.
        clear();
        return false;
    }
}

bool Fingerprint::extract(unsigned char const* pixels, int width, int height, image_window const& window) {
    using namespace dermalyn;

    int x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (window.x0 != 0 || window.y0 != 0 || window.x1 != 0 || window.y1 != 0) {
        x0 = std::clamp(window.x0, 0, width);
        x1 = std::clamp(window.x1, 0, width);
        y0 = std::clamp(window.y0, 0, height);
        y1 = std::clamp(window.y1, 0, height);
    }
    int const w = x1 - x0, h = y1 - y0;
    if (w < kMinSide || h < kMinSide) return false;

    GreyView const image{pixels + std::size_t(y0) * std::size_t(width) + std::size_t(x0), w, h, std::size_t(width)};
    FloatPlane smooth(w, h);
    for (int y = 0; y < h; ++y) std::copy_n(image.row(y), w, smooth.row(y));
    gaussianBlur(smooth, 1.0f);
    RidgeField field;
    field.layOut(w, h);
    estimateOrientation(smooth, field);
    if (!segmentForeground(image, field)) return false;
    confineForeground(field, kMaxAnalysedSide);
    estimateRidgePeriod(smooth, field);
    if (!holdsRidges(field)) return false;
    smooth = FloatPlane();
    RidgePart part = enhanceRidges(image, field);

    recon_.assign(std::size_t(width) * std::size_t(height), 255);
    reconWidth_ = width;
    reconHeight_ = height;
    BytePlane const& ridges = part.ridges;
    for (int y = 0; y < ridges.height; ++y) {
        std::uint8_t const* src = ridges.row(y);
        unsigned char* dst = recon_.data() + std::size_t(y + y0 + part.y0) * std::size_t(width) + std::size_t(x0 + part.x0);
        for (int x = 0; x < ridges.width; ++x)
            if (src[x]) dst[x] = 0;
    }

    thinRidges(part.ridges);
    template_.minutiae = extractMinutiae(part, w, h, field);
    // A print with more minutiae than a template keeps: those around the centre of its
    // area, where other impressions of the finger overlap it most, and which keep their
    // neighbours for the local descriptors.
    float cx, cy;
    field.foregroundCentre(cx, cy);
    keepCentralMinutiae(template_.minutiae, std::size_t(kMaxMinutiae), cx, cy);
    originX_ = x0;
    originY_ = y0;

    // Descriptor cells count only where minutiae could have been found: the print
    // shrunk by the border band in which they are discarded.
    CoarseMask& area = template_.area;
    area.cols = field.cols;
    area.rows = field.rows;
    area.cell = field.block;
    area.inside.assign(field.foreground.size(), 0);
    for (int r = 0; r < field.rows; ++r)
        for (int c = 0; c < field.cols; ++c) {
            bool all = true;
            for (int dr = -2; dr <= 2 && all; ++dr)
                for (int dc = -2; dc <= 2 && all; ++dc) {
                    int const rr = r + dr, cc = c + dc;
                    all = rr >= 0 && cc >= 0 && rr < field.rows && cc < field.cols && field.foreground[field.index(cc, rr)];
                }
            area.inside[field.index(c, r)] = all ? 1 : 0;
        }
    area.flowCos.resize(field.cos2.size());
    area.flowSin.resize(field.sin2.size());
    area.flowCoherence.resize(field.coherence.size());
    for (std::size_t i = 0; i < field.cos2.size(); ++i) {
        area.flowCos[i] = std::int8_t(std::lround(127.0f * field.cos2[i]));
        area.flowSin[i] = std::int8_t(std::lround(127.0f * field.sin2[i]));
        area.flowCoherence[i] = std::uint8_t(std::lround(255.0f * std::clamp(field.coherence[i], 0.0f, 1.0f)));
    }
    buildDescriptors(template_);
    return !template_.empty();
}

bool Fingerprint::reconImage(unsigned char* out, int width, int height) {
    if (!out || width <= 0 || height <= 0 || recon_.empty()) return false;
    int const w = std::min(width, reconWidth_), h = std::min(height, reconHeight_);
    for (int y = 0; y < h; ++y)
        std::copy_n(recon_.data() + std::size_t(y) * std::size_t(reconWidth_), std::size_t(w),
                    out + std::size_t(y) * std::size_t(width));
    return true;
}

int Fingerprint::numMinutiae() const { return int(template_.minutiae.size()); }

bool Fingerprint::minutia(int index, int& x, int& y, int& angle) const {
    if (index < 0 || index >= numMinutiae()) return false;
    dermalyn::Minutia const& m = template_.minutiae[std::size_t(index)];
    x = int(m.x) + originX_;
    y = int(m.y) + originY_;
    // Internal angles turn from +x towards +y (down); on screen that is clockwise.
    int deg = int(std::lround(-m.theta * 180.0 / M_PI)) % 360;
    if (deg < 0) deg += 360;
    angle = deg;
    return true;
}

void Fingerprint::setMatchingThreshold(double threshold) { threshold_ = threshold; }

double Fingerprint::matchingThreshold() const { return threshold_; }

double Fingerprint::similarity(Fingerprint const& other) const {
    return dermalyn::compareTemplates(template_, other.template_);
}

bool Fingerprint::operator==(Fingerprint const& other) const {
    if (template_.empty() || other.template_.empty()) return false;
    return similarity(other) >= threshold_;
}
