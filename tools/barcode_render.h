#pragma once

// Draws EAN and ITF symbols into byte planes for the reader tests, the benchmark and the barcode
// demo: anti-aliased bars at any angle, optional box blur, uniform noise and inversion.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tools/barcode_symbols.h"

namespace barcodes {

struct Symbol {
    std::string code;     // 8 or 13 digits: EAN; 12 or 14: ITF
    double module = 3;    // pixels per module (ITF: per narrow element)
    double wide = 2.5;    // ITF wide element in narrow elements
    double angle = 0;     // degrees from the x axis towards the y axis (down)
    double height = 50;   // bar height in pixels
    double cx = 0, cy = 0;  // centre in the image
};

inline bool isEan(std::string const& code) { return code.size() == 8 || code.size() == 13; }

// Element widths in pixels, bar first.
inline std::vector<double> symbolElements(Symbol const& s) {
    std::vector<double> out;
    if (isEan(s.code)) {
        for (int m : eanModules(s.code)) out.push_back(m * s.module);
    } else {
        for (int e : itfElements(s.code, 2, 5)) out.push_back(e == 2 ? s.module : s.module * s.wide);
    }
    return out;
}

inline double symbolLength(Symbol const& s) {
    double total = 0;
    for (double w : symbolElements(s)) total += w;
    return total;
}

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

inline Plane blankPlane(int width, int height, unsigned char light = 225) {
    return Plane{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height, light)};
}

// Darkens the plane under the symbol's bars, 4 x 4 samples per pixel.
inline void drawSymbol(Plane& plane, Symbol const& s, unsigned char dark = 30, unsigned char light = 225) {
    std::vector<double> const elements = symbolElements(s);
    std::vector<double> edges{0.0};
    for (double w : elements) edges.push_back(edges.back() + w);
    double const length = edges.back();
    double const a = s.angle * 3.14159265358979323846 / 180.0;
    double const c = std::cos(a), sn = std::sin(a);
    double const reach = std::hypot(length, s.height) / 2 + 2;
    int const x0 = std::max(0, static_cast<int>(s.cx - reach)), x1 = std::min(plane.width, static_cast<int>(s.cx + reach) + 1);
    int const y0 = std::max(0, static_cast<int>(s.cy - reach)), y1 = std::min(plane.height, static_cast<int>(s.cy + reach) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int covered = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    double const dx = x + (i + 0.5) / 4 - s.cx, dy = y + (j + 0.5) / 4 - s.cy;
                    double const u = dx * c + dy * sn + length / 2, v = -dx * sn + dy * c;
                    if (std::abs(v) >= s.height / 2 || u < 0 || u >= length) continue;
                    auto const k = std::upper_bound(edges.begin(), edges.end(), u) - edges.begin() - 1;
                    if (k % 2 == 0) ++covered;
                }
            if (covered == 0) continue;
            unsigned char& p = plane.pixels[static_cast<std::size_t>(y) * plane.width + x];
            p = static_cast<unsigned char>(std::min<int>(p, light - (light - dark) * covered / 16));
        }
}

// Box blur of radius r, edges clamped.
inline void blur(Plane& plane, int r) {
    if (r <= 0) return;
    std::vector<unsigned char> out(plane.pixels.size());
    int const w = plane.width, h = plane.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    int const xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
                    sum += plane.pixels[static_cast<std::size_t>(yy) * w + xx];
                    ++n;
                }
            out[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>(sum / n);
        }
    plane.pixels = out;
}

inline void addNoise(Plane& plane, int amplitude, unsigned seed) {
    if (amplitude <= 0) return;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    for (auto& p : plane.pixels) p = static_cast<unsigned char>(std::clamp(p + d(rng), 0, 255));
}

inline void invert(Plane& plane) {
    for (auto& p : plane.pixels) p = static_cast<unsigned char>(255 - p);
}

}  // namespace barcodes
