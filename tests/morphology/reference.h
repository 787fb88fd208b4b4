#pragma once

// Plain references for the grey morphology: each pixel scans its window through a mirrored border.

#include <algorithm>
#include <random>
#include <vector>

namespace morphtest {

using Bytes = std::vector<unsigned char>;

// Reflection about the edges with the edge pixel repeated, as often as the index needs.
inline int reflect(int k, int n) {
    while (k < 0 || k >= n) k = k < 0 ? -1 - k : 2 * n - 1 - k;
    return k;
}

// The window of pixel i on a line of n read through the mirrored border: an odd side is centred; an
// even side 2r takes r before and r - 1 after, but r after at the first pixel.
inline unsigned char lineExtremum(Bytes const& line, int i, int side, bool maximum) {
    int const n = static_cast<int>(line.size()), r = side / 2;
    int const last = side % 2 == 1 || i == 0 ? i + r : i + r - 1;
    unsigned char m = line[static_cast<std::size_t>(reflect(i - r, n))];
    for (int k = i - r; k <= last; ++k) {
        unsigned char const v = line[static_cast<std::size_t>(reflect(k, n))];
        m = maximum ? std::max(m, v) : std::min(m, v);
    }
    return m;
}

// Rows first, then columns, each pixel by scanning its window.
inline Bytes extremum(Bytes const& in, int width, int height, int boxWidth, int boxHeight, bool maximum) {
    Bytes rows(in.size()), out(in.size());
    for (int y = 0; y < height; ++y) {
        Bytes const line(in.begin() + y * width, in.begin() + (y + 1) * width);
        for (int x = 0; x < width; ++x) rows[y * width + x] = lineExtremum(line, x, boxWidth, maximum);
    }
    for (int x = 0; x < width; ++x) {
        Bytes line(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) line[y] = rows[y * width + x];
        for (int y = 0; y < height; ++y) out[y * width + x] = lineExtremum(line, y, boxHeight, maximum);
    }
    return out;
}

inline Bytes erosion(Bytes const& in, int width, int height, int boxWidth, int boxHeight) {
    return extremum(in, width, height, boxWidth, boxHeight, false);
}
inline Bytes dilation(Bytes const& in, int width, int height, int boxWidth, int boxHeight) {
    return extremum(in, width, height, boxWidth, boxHeight, true);
}

// Random bytes; with `levels` below 256 only that many evenly spaced grey values, so that ties abound.
inline Bytes randomBytes(int n, unsigned seed, int levels = 256) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, levels - 1);
    Bytes b(static_cast<std::size_t>(n));
    for (auto& v : b) v = static_cast<unsigned char>(d(rng) * (255 / std::max(levels - 1, 1)));
    return b;
}

}  // namespace morphtest
