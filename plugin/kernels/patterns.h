#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "imagemodel/pixel_traits.h"

namespace quorvex {

// Test patterns of known frequency, written into planes of T (row-major, stride in elements).
// Values are truncated toward zero as the pixel traits convert them.

inline double patternPi() { return 4.0 * std::atan(1.0); }

// Vertical sine bars: trunc(50 sin(2 pi x / period) + 128) in every row. The value depends on the
// column alone, so one row is computed and copied.
template <typename T>
void sineGrating(T* plane, int width, int height, std::ptrdiff_t stride, double period) {
    if (width < 1 || height < 1) return;
    double const pi = patternPi();
    for (int x = 0; x < width; ++x) plane[x] = PixelTraits<T>::truncate(50.0 * std::sin(2.0 * pi * x / period) + 128.0);
    for (int y = 1; y < height; ++y)
        std::memcpy(plane + y * stride, plane, static_cast<std::size_t>(width) * sizeof(T));
}

// Concentric cosine rings about (cx, cy): trunc(127 cos(2 pi r / period) + 128).
template <typename T>
void radialCosine(T* plane, int width, int height, std::ptrdiff_t stride, int cx, int cy, double period) {
    if (width < 1 || height < 1) return;
    double const pi = patternPi();
    std::vector<double> dx2(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) dx2[static_cast<std::size_t>(x)] = double(x - cx) * double(x - cx);
    for (int y = 0; y < height; ++y) {
        double const dy2 = double(y - cy) * double(y - cy);
        T* row = plane + y * stride;
        for (int x = 0; x < width; ++x) {
            double const r = std::sqrt(dy2 + dx2[static_cast<std::size_t>(x)]);
            row[x] = PixelTraits<T>::truncate(127.0 * std::cos(2.0 * pi * r / period) + 128.0);
        }
    }
}

// Zone plate: inside the radius `radius` about (cx, cy) the pixel is trunc(127 cos(d2 k / radius) + 128)
// with d2 the squared distance, so the ring frequency grows with the radius; outside it is 0. Centre,
// radius and k are single-precision quantities and the column term of d2 is rounded to single
// precision, which fixes the last bits of the pattern. A radius of 0 or less gives a black plane.
// When the centre lies exactly midway in a direction, the distances there mirror exactly about it,
// so only half the columns (rows) are computed and the others copied.
template <typename T>
void zonePlate(T* plane, int width, int height, std::ptrdiff_t stride, float cx, float cy, float radius, float k) {
    if (width < 1 || height < 1) return;
    if (!(radius > 0.0f)) {
        for (int y = 0; y < height; ++y) std::fill_n(plane + y * stride, width, T(0));
        return;
    }
    double const r = radius, kk = k;
    bool const mirrorColumns = 2.0 * double(cx) == double(width) - 1.0;
    bool const mirrorRows = 2.0 * double(cy) == double(height) - 1.0;
    int const columns = mirrorColumns ? (width + 1) / 2 : width;
    int const rows = mirrorRows ? (height + 1) / 2 : height;
    std::vector<double> dx2(static_cast<std::size_t>(columns));
    for (int x = 0; x < columns; ++x) {
        double const dx = double(x) - double(cx);
        dx2[static_cast<std::size_t>(x)] = static_cast<double>(static_cast<float>(dx * dx));
    }
    for (int y = 0; y < rows; ++y) {
        double const dy = double(y) - double(cy);
        double const dy2 = dy * dy;
        T* row = plane + y * stride;
        for (int x = 0; x < columns; ++x) {
            double const d2 = dy2 + dx2[static_cast<std::size_t>(x)];
            row[x] = std::sqrt(d2) <= r ? PixelTraits<T>::truncate(127.0 * std::cos(d2 * kk / r) + 128.0) : T(0);
        }
        if (mirrorColumns)
            for (int x = columns; x < width; ++x) row[x] = row[width - 1 - x];
        if (mirrorRows && height - 1 - y != y)
            std::memcpy(plane + (height - 1 - y) * stride, row, static_cast<std::size_t>(width) * sizeof(T));
    }
}

}  // namespace quorvex
