#pragma once

// Grey-level closings by half planes bounded by digital lines, and the fan of them that gives the
// morphological convex hull.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace quorvex {

// Writes the count pixel offsets (row * rowStride + column) of the digital line that starts at
// (x0, y0) and heads for (x1, y1), one pixel per step along the major axis, and the lengths of its runs
// (consecutive pixels that share the minor coordinate, at most count entries). Nothing is written for a
// count below 1; a line of count 1 is its start alone.
void rasterizeLine(int x0, int y0, int x1, int y1, int* offsets, int* runLengths, int rowStride, int count);

namespace detail {

inline std::int64_t truncateCoordinate(double v) {
    constexpr double limit = 4.0e18;
    if (!(v == v)) return 0;
    return static_cast<std::int64_t>(std::clamp(v, -limit, limit));
}

// Visits the count pixels (x, y) of the digital line from (x0, y0) in direction (ddx, ddy). The minor
// coordinate is biased by half a pixel in its direction of travel before truncation, so after i steps it
// is the start's moved by floor(|slope| * i + 0.5). Without a direction the line runs along the row.
template <typename Visit>
void walkDigitalLine(int x0, int y0, std::int64_t ddx, std::int64_t ddy, int count, Visit&& visit) {
    if (count < 1) return;
    visit(std::int64_t{x0}, std::int64_t{y0});
    double const sx = ddx >= 0 ? 1.0 : -1.0, sy = ddy >= 0 ? 1.0 : -1.0;
    std::int64_t const stepX = ddx >= 0 ? 1 : -1, stepY = ddy >= 0 ? 1 : -1;
    if (std::llabs(ddx) < std::llabs(ddy)) {
        double const m = static_cast<double>(ddx) / static_cast<double>(ddy);
        double const c = static_cast<double>(x0) - m * static_cast<double>(y0);
        for (int i = 1; i < count; ++i) {
            std::int64_t const y = y0 + i * stepY;
            visit(truncateCoordinate((m * static_cast<double>(y) + sx * 0.5) + c), y);
        }
    } else {
        double const g = ddx == 0 ? 0.0 : static_cast<double>(ddy) / static_cast<double>(ddx);
        double const c = static_cast<double>(y0) - g * static_cast<double>(x0);
        for (int i = 1; i < count; ++i) {
            std::int64_t const x = x0 + i * stepX;
            visit(x, truncateCoordinate((g * static_cast<double>(x) + sy * 0.5) + c));
        }
    }
}

}  // namespace detail

// How the digital lines of one direction cut a width x height plane. Consecutive lines are one line
// template shifted by one column (steep lines, one pixel per row) or one row (flat lines, one pixel per
// column), so every pixel lies on exactly one line: line x + shift[y] when steep, y + shift[x] when
// flat. Line indices run from 0 to count - 1 in the order of the shifts (reversed for steep lines,
// which a closing does not notice: it treats both sides alike).
struct HalfPlaneLines {
    bool steep = false;
    std::vector<int> shift;  // per row when steep, per column when flat
    int count = 0;
};

// The lines for direction (dx, dy); a direction and its opposite give the same lines. Needs a plane of at
// least one pixel and a direction other than (0, 0).
inline HalfPlaneLines halfPlaneLines(int width, int height, int dx, int dy) {
    std::int64_t ddx = dx, ddy = dy;
    if (ddx < 0) {  // a line direction is taken modulo 180 degrees
        ddx = -ddx;
        ddy = -ddy;
    }
    HalfPlaneLines lines;
    lines.steep = ddx < std::llabs(ddy);
    int const along = lines.steep ? height : width;
    std::vector<std::int64_t> minor(static_cast<std::size_t>(along));
    if (lines.steep) {
        // From the right column, heading down from the top row or up from the bottom row.
        detail::walkDigitalLine(width - 1, ddy >= 1 ? 0 : height - 1, ddx, ddy, height,
                                [&](std::int64_t x, std::int64_t y) { minor[static_cast<std::size_t>(y)] = x; });
    } else if (ddy > 0) {
        // From the top right corner towards the upper left, so the template rises above row 0.
        detail::walkDigitalLine(width - 1, 0, -ddx, -ddy, width,
                                [&](std::int64_t x, std::int64_t y) { minor[static_cast<std::size_t>(x)] = y; });
    } else {
        detail::walkDigitalLine(0, 0, ddx, ddy, width,
                                [&](std::int64_t x, std::int64_t y) { minor[static_cast<std::size_t>(x)] = y; });
    }
    auto const [low, high] = std::minmax_element(minor.begin(), minor.end());
    std::int64_t const top = *high;
    lines.count = static_cast<int>((lines.steep ? width : height) + (*high - *low));
    lines.shift.resize(minor.size());
    for (std::size_t i = 0; i < minor.size(); ++i) lines.shift[i] = static_cast<int>(top - minor[i]);
    return lines;
}

// dst (height x width) becomes the transpose of src (width x height), in tiles that stay in cache.
template <typename T>
void transposePlane(T const* src, int width, int height, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride) {
    constexpr int kTile = 32;
    for (int y0 = 0; y0 < height; y0 += kTile)
        for (int x0 = 0; x0 < width; x0 += kTile) {
            int const y1 = std::min(y0 + kTile, height), x1 = std::min(x0 + kTile, width);
            for (int x = x0; x < x1; ++x)
                for (int y = y0; y < y1; ++y) dst[x * dstStride + y] = src[y * srcStride + x];
        }
}

// Lowers dst to the closing by the lines x + shift[y] (0 .. count - 1) of a plane: each pixel takes
// the lower of the largest value on its line and all lines before it, and on its line and all lines
// after it. Both passes walk rows, so the line of consecutive pixels is consecutive too.
template <typename T>
void foldShiftedLines(T const* src, int width, int height, std::ptrdiff_t srcStride, std::vector<int> const& shift,
                      int count, T* dst, std::ptrdiff_t dstStride) {
    std::vector<T> closed(static_cast<std::size_t>(count), std::numeric_limits<T>::lowest());
    for (int y = 0; y < height; ++y) {
        T const* row = src + y * srcStride;
        T* peak = closed.data() + shift[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) peak[x] = std::max(peak[x], row[x]);
    }
    std::vector<T> upTo(closed.size());
    T ahead = std::numeric_limits<T>::lowest();
    for (std::size_t k = 0; k < closed.size(); ++k) upTo[k] = ahead = std::max(ahead, closed[k]);
    T behind = std::numeric_limits<T>::lowest();
    for (std::size_t k = closed.size(); k-- > 0;) {
        behind = std::max(behind, closed[k]);
        closed[k] = std::min(upTo[k], behind);
    }
    for (int y = 0; y < height; ++y) {
        T* out = dst + y * dstStride;
        T const* value = closed.data() + shift[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) out[x] = std::min(out[x], value[x]);
    }
}

// Flat lines (one pixel per column) are steep lines of the transposed plane: the closing works on a
// transposed copy of the source and lowers a transposed accumulator, so every pass walks rows.
template <typename T>
struct TransposedPlanes {
    int width, height;  // of the transposed planes: the source's height and width
    std::vector<T> source, result;
    TransposedPlanes(T const* src, int srcWidth, int srcHeight, std::ptrdiff_t srcStride)
        : width(srcHeight),
          height(srcWidth),
          source(static_cast<std::size_t>(srcWidth) * static_cast<std::size_t>(srcHeight)),
          result(source.size(), std::numeric_limits<T>::max()) {
        transposePlane(src, srcWidth, srcHeight, srcStride, source.data(), width);
    }
    void fold(HalfPlaneLines const& lines) {
        foldShiftedLines(source.data(), width, height, width, lines.shift, lines.count, result.data(), width);
    }
    // dst (the source's layout) takes the lower of itself and the transposed accumulator.
    void lower(T* dst, std::ptrdiff_t dstStride) const {
        std::vector<T> back(result.size());
        transposePlane(result.data(), width, height, width, back.data(), height);
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < height; ++x)
                dst[y * dstStride + x] = std::min(dst[y * dstStride + x], back[static_cast<std::size_t>(y) * height + x]);
    }
};

// Lowers every pixel of dst to the half-plane closing of src for direction (dx, dy): the lower of the
// largest value on the pixel's line and all lines to one side of it, and the same for the other side.
// One pass reads each line's maximum, one writes; dst may be src.
template <typename T>
void foldHalfPlaneClosing(T const* src, int width, int height, std::ptrdiff_t srcStride, int dx, int dy, T* dst,
                          std::ptrdiff_t dstStride) {
    if (width < 1 || height < 1 || (dx == 0 && dy == 0)) return;
    HalfPlaneLines const lines = halfPlaneLines(width, height, dx, dy);
    if (lines.steep) {
        foldShiftedLines(src, width, height, srcStride, lines.shift, lines.count, dst, dstStride);
    } else {
        TransposedPlanes<T> transposed(src, width, height, srcStride);
        transposed.fold(lines);
        transposed.lower(dst, dstStride);
    }
}

// The fan of the convex hull: for k = 0 .. orientations - 1 the angle pi * k / orientations from the
// vertical, as 100 times its sine and cosine truncated, each distinct direction once (a repeated one
// would change nothing in a minimum).
inline std::vector<std::pair<int, int>> convexHullDirections(int orientations) {
    std::vector<std::pair<int, int>> directions;
    std::vector<bool> seen(201 * 201, false);
    double const pi = 4.0 * std::atan(1.0);
    for (int k = 0; k < orientations; ++k) {
        double const theta = pi * k * (180.0 / orientations) * (1.0 / 180.0);
        int const dx = static_cast<int>(100.0 * std::sin(theta));
        int const dy = static_cast<int>(100.0 * std::cos(theta));
        std::size_t const key = static_cast<std::size_t>((dx + 100) * 201 + (dy + 100));
        if (seen[key]) continue;
        seen[key] = true;
        directions.emplace_back(dx, dy);
    }
    return directions;
}

// dst becomes the pixel-wise minimum of the half-plane closings of src over the fan of directions:
// for a binary object, its convex hull. The minimum is folded in as each closing comes, on steep
// lines in dst and on flat ones in one transposed accumulator; dst must not be src.
template <typename T>
void morphologicalConvexHull(T const* src, int width, int height, std::ptrdiff_t srcStride, int orientations, T* dst,
                             std::ptrdiff_t dstStride) {
    if (width < 1 || height < 1) return;
    for (int y = 0; y < height; ++y) std::fill_n(dst + y * dstStride, width, std::numeric_limits<T>::max());
    TransposedPlanes<T> transposed(src, width, height, srcStride);
    for (auto const& [dx, dy] : convexHullDirections(orientations)) {
        HalfPlaneLines const lines = halfPlaneLines(width, height, dx, dy);
        if (lines.steep) foldShiftedLines(src, width, height, srcStride, lines.shift, lines.count, dst, dstStride);
        else transposed.fold(lines);
    }
    transposed.lower(dst, dstStride);
}

}  // namespace quorvex
