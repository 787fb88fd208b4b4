#pragma once

// Image-side kernels of the extraction: plain functions over planes, no policy.

#include "dermalyn/template.h"

#include <cstdint>
#include <vector>

namespace dermalyn {

template <class T>
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<T> data;

    Plane() = default;
    Plane(int w, int h, T value = T()) : width(w), height(h), data(std::size_t(w) * std::size_t(h), value) {}
    T* row(int y) { return data.data() + std::size_t(y) * std::size_t(width); }
    T const* row(int y) const { return data.data() + std::size_t(y) * std::size_t(width); }
    T& at(int x, int y) { return data[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    T at(int x, int y) const { return data[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

using FloatPlane = Plane<float>;
using BytePlane = Plane<std::uint8_t>;

// 8-bit grey pixels of the analysed window, read where they are.
struct GreyView {
    std::uint8_t const* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;

    std::uint8_t const* row(int y) const { return pixels + std::size_t(y) * stride; }
};

// Reflects an index into [0, n) as often as needed (n >= 1).
inline int mirrorIndex(int i, int n) {
    if (n == 1) return 0;
    int const period = 2 * n - 2;
    i %= period;
    if (i < 0) i += period;
    return i < n ? i : period - i;
}

// Separable Gaussian smoothing with mirrored borders, in place.
void gaussianBlur(FloatPlane& p, float sigma);

// Ridge flow on a grid of block x block pixels.
struct RidgeField {
    int block = 8;
    int cols = 0;
    int rows = 0;
    std::vector<std::uint8_t> foreground;
    std::vector<float> cos2;       // doubled ridge angle, image axes, unit length
    std::vector<float> sin2;
    std::vector<float> coherence;  // [0, 1]
    std::vector<float> wideCoherence;  // [0, 1], over about five blocks
    std::vector<float> period;     // ridge period in pixels
    std::vector<float> periodSupport;  // local share of blocks with a measured period

    // The grid of blocks covering an image of width x height pixels.
    void layOut(int width, int height) {
        cols = (width + block - 1) / block;
        rows = (height + block - 1) / block;
    }
    std::size_t index(int c, int r) const { return std::size_t(r) * std::size_t(cols) + std::size_t(c); }
    // Ridge angle [0, pi) and period at a pixel, bilinear between block centres.
    void sample(float x, float y, float& angle, float& periodOut) const;
    bool inside(int x, int y) const;
    // Bounding box of the foreground blocks, last column and row included; empty when
    // there are none (c1 < c0).
    struct Box {
        int c0, r0, c1, r1;
        bool empty() const { return c1 < c0; }
    };
    Box foregroundBox() const;
    // Centre of the foreground blocks in pixels; the grid's centre when there are none.
    void foregroundCentre(float& x, float& y) const;
    float coherenceAt(float x, float y) const;
};

// Ridge flow of the laid-out grid from the image smoothed with sigma 1.
void estimateOrientation(FloatPlane const& smooth, RidgeField& field);
// Blocks whose grey-level spread marks the print, cleaned to one solid area; false when
// there is none.
bool segmentForeground(GreyView const& image, RidgeField& field);
// Keeps the foreground within a window of at most maxSide x maxSide pixels around the
// centre of the area.
void confineForeground(RidgeField& field, int maxSide);
void estimateRidgePeriod(FloatPlane const& smooth, RidgeField& field);
// Contrast alone is not ridge structure: noise and textures have plenty. A print keeps
// one direction over a wide neighbourhood and a measured ridge period on much of its
// area. Decided for the whole print, so that dry, smudged or faint parts of a real one
// keep their area. Needs the orientation and the period.
bool holdsRidges(RidgeField const& field);
// Binary ridge pixels of the part of the analysed image around its foreground: pixel
// (x, y) of the part is (x0 + x, y0 + y) of the image. A band of background pixels
// surrounds the foreground unless it reaches the image border.
struct RidgePart {
    BytePlane ridges;
    int x0 = 0;
    int y0 = 0;
};

// Oriented Gabor filtering tuned to the local flow; 1 for ridge pixels, 0 elsewhere.
RidgePart enhanceRidges(GreyView const& image, RidgeField const& field);
// Thins ridges to 8-connected curves one pixel wide, in place.
void thinRidges(BytePlane& ridges);
// Endings and bifurcations of the skeleton, with spurious ones removed.
// Positions in pixels of the analysed image, which is width x height.
std::vector<Minutia> extractMinutiae(RidgePart const& skeleton, int width, int height, RidgeField const& field);
// Keeps the `limit` minutiae nearest to (cx, cy) (the first found among equals), in
// their order.
void keepCentralMinutiae(std::vector<Minutia>& minutiae, std::size_t limit, float cx, float cy);

}  // namespace dermalyn
