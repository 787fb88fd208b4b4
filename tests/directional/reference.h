#pragma once

// The directional filters written plainly from their definitions, pixel by pixel, for comparison with
// the operators: rings from the outermost inwards, the nearest direction of each ring found by angle,
// margins mirrored from the input with the edge pixel repeated.

#include <cmath>
#include <vector>

namespace ddtest {

enum class Filter { Smooth, Equalize, Blend, Binarize };

struct Plane {
    int width = 0, height = 0;
    std::vector<int> px;
    int at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
};

inline int reflect(int i, int n) {
    while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
    return i;
}

struct Step {
    int dx, dy;
};

// The direction of the ring of half side h nearest to `degrees`, turned by a quarter when `across`.
inline Step ringStep(int h, int degrees, bool across) {
    int const count = 4 * h;
    double const step = 180.0 / count;
    int j = static_cast<int>(degrees / step);
    if (std::fabs(degrees - j * step) >= std::fabs(degrees - (j + 1) * step)) j = j + 1;
    j = j % count;
    if (across) j = (j + count / 2) % count;
    if (j <= h) return {h, j};
    if (j <= 3 * h) return {2 * h - j, h};
    return {-h, 4 * h - j};
}

inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// One plane through `iterations` passes. Pixels outside the image read the input, mirrored.
inline Plane filterPlane(Filter filter, Plane const& input, Plane const& orientation, Plane const& coherence,
                         int kernelSize, int iterations) {
    int const side = kernelSize % 2 == 0 ? kernelSize + 1 : kernelSize;
    int rings = 0;
    for (int n = side; n >= 3; n -= 2) ++rings;
    Plane src = input;
    for (int pass = 0; pass < iterations; ++pass) {
        Plane dst = src;
        auto read = [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < src.width && y < src.height) return src.at(x, y);
            return input.at(reflect(x, input.width), reflect(y, input.height));
        };
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                int const v = orientation.at(x, y);
                if (v == 0 || v > 180) continue;
                int const c = src.at(x, y);
                double weighted = c, weights = 0;
                bool symmetric = true;
                int sum = c;
                for (int n = side; n >= 3; n -= 2) {
                    Step const s = ringStep((n - 1) / 2, v - 1, filter != Filter::Smooth);
                    int const a = read(x + s.dx, y + s.dy), b = read(x - s.dx, y - s.dy);
                    float const w = static_cast<float>(std::exp(-(s.dx * s.dx + s.dy * s.dy) / 2.0));
                    weighted += static_cast<double>(w) * (a + b);
                    weights += 2.0 * static_cast<double>(w);
                    symmetric = symmetric && a + b == 2 * c;
                    sum += a + b;
                }
                int const m = static_cast<int>(sum / static_cast<double>(2 * rings + 1));
                int r = c;
                switch (filter) {
                    case Filter::Smooth:
                        // Where every pair averages to the pixel, the weighted mean is the pixel.
                        r = symmetric ? c : static_cast<int>(weighted / (weights + 1));
                        break;
                    case Filter::Equalize: r = clampByte(2 * c - m); break;
                    case Filter::Blend:
                        if (m != 0 && m != c) {
                            double const w = std::pow(coherence.at(x, y) / 255.0, 5);
                            r = clampByte(static_cast<int>(w * (2 * c - m) + (1 - w) * c));
                        }
                        break;
                    case Filter::Binarize: r = c > m ? 255 : 0; break;
                }
                dst.px[static_cast<std::size_t>(y * dst.width + x)] = r;
            }
        src = dst;
    }
    return src;
}

}  // namespace ddtest
