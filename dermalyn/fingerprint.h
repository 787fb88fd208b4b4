#pragma once

#include "dermalyn/template.h"

#include <vector>

// Part of an image to analyse, corners inclusive-exclusive: [x0, x1) x [y0, y1).
// All four zero means the whole image; a window is clipped to the image.
struct image_window {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// Minutiae template of one fingerprint image (8-bit grey, row-major, dark ridges),
// and its comparison with another template.
class Fingerprint {
public:
    // Images wider or taller than this (in pixels) are refused: calculateFeatures
    // returns false without reading them.
    static constexpr int kMaxImageSide = 4096;
    // At most this many minutiae are kept, those nearest to the centre of the print.
    static constexpr int kMaxMinutiae = 128;

    Fingerprint();
    Fingerprint(unsigned char* pixels, int width, int height, image_window const& window);
    virtual ~Fingerprint();

    // Replaces the features by those of the image; false (and no features) when the
    // image is missing, too small, wider or taller than kMaxImageSide, holds no ridge
    // structure (noise, flat, textures) or memory runs out. Never writes to pixels and
    // never throws.
    bool calculateFeatures(unsigned char* pixels, int width, int height, image_window const& window);

    // Writes the enhanced binary ridge image (ridges 0, background 255) of the last
    // extraction into out, at most width*height bytes.
    bool reconImage(unsigned char* out, int width, int height);

    int numMinutiae() const;
    // Position in pixels of the input image and direction in whole degrees [0, 360),
    // counter-clockwise as seen on screen (90 points up).
    bool minutia(int index, int& x, int& y, int& angle) const;

    void setMatchingThreshold(double threshold);
    double matchingThreshold() const;

    // Similarity in [0, 1]: symmetric, 1 for a template against itself, 0 when
    // either side has no usable features.
    double similarity(Fingerprint const& other) const;
    // A match when similarity reaches this object's threshold.
    bool operator==(Fingerprint const& other) const;

private:
    void clear();
    bool extract(unsigned char const* pixels, int width, int height, image_window const& window);

    dermalyn::Template template_;
    std::vector<unsigned char> recon_;  // binary ridge image of the whole input
    int reconWidth_ = 0;
    int reconHeight_ = 0;
    int originX_ = 0;  // of the analysed window
    int originY_ = 0;
    double threshold_ = 0.33;
};
