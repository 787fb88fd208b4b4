#pragma once

// A plain reference for the cells of "Local Orientation": the products at the sample points, smoothed
// by the integer box mean written out as mirror padding, truncated row means and truncated column
// means of those, and the per-cell formulas in double.

#include <cstddef>
#include <vector>

#include "operators/orientation/structure_tensor.h"

namespace orienttest {

// Reflection with the edge repeated, once: -1 -> 0, n -> n - 1.
inline int reflect(int i, int n) { return i < 0 ? -1 - i : i >= n ? 2 * n - 1 - i : i; }

// One pass of the integer box mean over a cw x ch plane, as two truncating halves.
inline std::vector<int> boxMean(std::vector<int> const& p, int cw, int ch, int rx, int ry) {
    std::vector<int> rows(p.size()), out(p.size());
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            long long s = 0;
            for (int d = -rx; d <= rx; ++d) s += p[static_cast<std::size_t>(y * cw + reflect(x + d, cw))];
            rows[static_cast<std::size_t>(y * cw + x)] = static_cast<int>(s / (2 * rx + 1));
        }
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            long long s = 0;
            for (int d = -ry; d <= ry; ++d) s += rows[static_cast<std::size_t>(reflect(y + d, ch) * cw + x)];
            out[static_cast<std::size_t>(y * cw + x)] = static_cast<int>(s / (2 * ry + 1));
        }
    return out;
}

struct Cells {
    std::vector<unsigned char> orientation, coherence;
};

// The cells' bytes of both maps, cellsX to a row: g the grid, (2rx + 1) x (2ry + 1) the window, n the
// bins.
inline Cells referenceCells(std::vector<unsigned char> const& img, int w, int h, int g, int rx, int ry, int n) {
    int const cw = w / g, ch = h / g;
    std::vector<int> xx(static_cast<std::size_t>(cw * ch)), yy(xx.size()), xy(xx.size());
    quorvex::sampleGradientProducts(img.data(), w, h, w, g, xx.data(), yy.data(), xy.data(), cw);
    xx = boxMean(xx, cw, ch, rx, ry);
    yy = boxMean(yy, cw, ch, rx, ry);
    xy = boxMean(xy, cw, ch, rx, ry);
    quorvex::OrientationBins const bins(n);
    Cells c{std::vector<unsigned char>(xx.size()), std::vector<unsigned char>(xx.size())};
    for (std::size_t i = 0; i < xx.size(); ++i) {
        c.orientation[i] = bins.value(xx[i], yy[i], xy[i]);
        c.coherence[i] = quorvex::coherenceByte(xx[i], yy[i], xy[i]);
    }
    return c;
}

}  // namespace orienttest
