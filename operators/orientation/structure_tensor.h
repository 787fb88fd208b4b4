#pragma once

// Structure-tensor kernels of the orientation estimators: gradient products, the coherence byte and
// the orientation byte. Plain functions over planes (pointer, width, height, stride in elements).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace quorvex {

// Coherence of a smoothed tensor (A = sum gx², B = sum gy², X = sum gx·gy) as trunc(255·c).
// c cannot exceed 1 for exact sums; integer smoothing can push it a little above, and such a
// nearly one-dimensional neighbourhood is fully coherent.
inline unsigned char coherenceByte(double a, double b, double x) {
    double const sum = a + b;
    double const den = sum * sum;
    if (den == 0.0) return 0;
    double const q = ((b - a) * (b - a) + 4.0 * x * x) / den;
    if (q > 1.0) return 255;
    return static_cast<unsigned char>(static_cast<int>(255.0 * q));
}

// Orientation of the tensor in degrees, 0 <= theta < 180, counter-clockwise as displayed.
inline double tensorAngleDegrees(double a, double b, double x) {
    double const pi = 4.0 * std::atan(1.0);
    double theta = 0.5 * std::atan2(2.0 * x, b - a) * 180.0 / pi;
    if (theta < 0.0) theta += 360.0;
    if (theta > 180.0) theta -= 180.0;
    return theta;
}

// Maps a tensor angle onto the orientation byte of `count` bins (1..255). The nearest bin is taken;
// the table then reverses the sense, so that bin k measures the line direction from the x axis
// towards the rows (downwards) and 1 + k is stored.
class OrientationBins {
public:
    explicit OrientationBins(int count) : count_(count), binWidth_(180.0 / count) {
        table_.fill(0);
        for (int i = 1; i < count; ++i) table_[static_cast<std::size_t>(i)] = static_cast<unsigned char>(count - i);
    }

    int count() const { return count_; }

    unsigned char value(double a, double b, double x) const {
        int p = static_cast<int>(tensorAngleDegrees(a, b, x) / binWidth_ + 0.5);
        if (p > count_ - 1) p = 0;  // the half bin below 180 degrees belongs to bin 0
        return static_cast<unsigned char>(table_[static_cast<std::size_t>(p)] + 1);
    }

private:
    int count_;
    double binWidth_;
    std::array<unsigned char, 256> table_;
};

// Where "Local Orientation" samples: cells whose sample point (1 + c·g, 1 + r·g) lies before these
// limits. The limits keep the 3 x 3 neighbourhood of every sample inside the plane.
struct SampleLimits {
    int u;
    int v;
};

inline SampleLimits sampleLimits(int width, int height, int grid) {
    int u = (width / grid) * grid;
    int v = (height / grid) * grid;
    if (u == width) --u;
    if (v == height) --v;
    return {u, v};
}

// The gradient products of the first `count` cells of one cell row whose sample row is `mid` (sample
// columns 1 + c·grid): the weighted 3 x 3 differences (left minus right, upper minus lower, weights 3,
// 10, 3) and their products gx², gy², gx·gy. A plain loop the compiler vectorises; always inlined, so
// that a caller's constant grid and its instruction set shape the loop.
template <typename Pixel>
[[gnu::always_inline]] inline void gradientProductsRow(Pixel const* mid, std::ptrdiff_t stride, int grid, int count,
                                                       int* __restrict xx, int* __restrict yy, int* __restrict xy) {
    Pixel const* up = mid - stride;
    Pixel const* down = mid + stride;
    for (int c = 0; c < count; ++c) {
        int const x = 1 + c * grid;
        int const ul = up[x - 1], uc = up[x], ur = up[x + 1];
        int const ml = mid[x - 1], mr = mid[x + 1];
        int const dl = down[x - 1], dc = down[x], dr = down[x + 1];
        int const gx = 3 * (ul - ur) + 10 * (ml - mr) + 3 * (dl - dr);
        int const gy = 3 * (ul - dl) + 10 * (uc - dc) + 3 * (ur - dr);
        xx[c] = gx * gx;
        yy[c] = gy * gy;
        xy[c] = gx * gy;
    }
}

// How many cells of a row (or rows of a column) have their sample point 1 + c·grid before the limit.
inline int sampledCells(int limit, int grid) { return limit > 1 ? (limit - 2) / grid + 1 : 0; }

// Gradient products on the cell grid (gradientProductsRow) for each sampled cell. Cells whose sample
// point misses the limits are left untouched. All products fit in 32 bits (|g| <= 16·255). `xx`, `yy`,
// `xy` are cellsX x cellsY planes of cellStride elements per row.
template <typename Pixel>
void sampleGradientProducts(Pixel const* src, int width, int height, std::ptrdiff_t stride, int grid, int* xx,
                            int* yy, int* xy, std::ptrdiff_t cellStride) {
    int const cellsX = width / grid, cellsY = height / grid;
    SampleLimits const lim = sampleLimits(width, height, grid);
    int const columns = std::min(sampledCells(lim.u, grid), cellsX), rows = std::min(sampledCells(lim.v, grid), cellsY);
    for (int r = 0; r < rows; ++r)
        gradientProductsRow(src + (1 + r * grid) * stride, stride, grid, columns, xx + r * cellStride,
                            yy + r * cellStride, xy + r * cellStride);
}

// Replaces two derivative responses (offset removed on the way) by the tensor products:
// r1 := d2², r2 := d1², xy := d1·d2, with d = response - offset. n elements each.
inline void derivativeProducts(int* r1, int* r2, int* xy, std::ptrdiff_t n, int offset) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        int const d1 = r1[i] - offset;
        int const d2 = r2[i] - offset;
        xy[i] = d1 * d2;
        r1[i] = d2 * d2;
        r2[i] = d1 * d1;
    }
}

// One byte per tensor: encode(A, B, X) over width x height elements of three int planes.
template <typename Encode>
void encodeTensor(int const* a, int const* b, int const* x, int width, int height, std::ptrdiff_t stride,
                  unsigned char* dst, std::ptrdiff_t dstStride, Encode encode) {
    for (int row = 0; row < height; ++row) {
        int const* ra = a + row * stride;
        int const* rb = b + row * stride;
        int const* rx = x + row * stride;
        unsigned char* out = dst + row * dstStride;
        for (int col = 0; col < width; ++col)
            out[col] = encode(static_cast<double>(ra[col]), static_cast<double>(rb[col]), static_cast<double>(rx[col]));
    }
}

// Writes each cell value into its grid x grid block of a width x height plane; pixels right of and
// below the last whole cell become 0. Every pixel of dst is written.
inline void expandCells(unsigned char const* cells, int cellsX, int cellsY, std::ptrdiff_t cellStride, int grid,
                        unsigned char* dst, int width, int height, std::ptrdiff_t stride) {
    std::size_t const rowBytes = static_cast<std::size_t>(width);
    int const covered = cellsX * grid;
    for (int r = 0; r < cellsY; ++r) {
        unsigned char* first = dst + static_cast<std::ptrdiff_t>(r) * grid * stride;
        unsigned char const* cell = cells + r * cellStride;
        // Plain loops that the compiler vectorises; the common grid of 2 as an interleave of each row with itself.
        if (grid == 2) {
            for (int c = 0; c < cellsX; ++c) first[2 * c] = first[2 * c + 1] = cell[c];
        } else {
            for (int c = 0; c < cellsX; ++c)
                for (int j = 0; j < grid; ++j) first[c * grid + j] = cell[c];
        }
        std::memset(first + covered, 0, static_cast<std::size_t>(width - covered));
        for (int i = 1; i < grid; ++i) std::memcpy(first + i * stride, first, rowBytes);
    }
    for (int y = cellsY * grid; y < height; ++y) std::memset(dst + y * stride, 0, rowBytes);
}

}  // namespace quorvex
