#include "plugin/kernels/orientation_field.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quorvex {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Image coordinate read for a grid coordinate: beyond the plane the second-to-last row or column
// (the only one of a plane one pixel wide).
int padIndex(std::int64_t i, int n) { return i < n ? static_cast<int>(i) : std::max(n - 2, 0); }

// trunc(n + sum * 0.5) mod n for the sum of two bins and 1. The value is positive for bins of
// -1 .. 254, so the truncation is a floor, and it rarely exceeds 2 n, so the remainder is mostly
// one subtraction.
inline int wrapMean(int n, int sum) {
    int v = n + (sum >> 1);
    if (v >= n) v -= n;
    if (v >= n) v %= n;
    return v;
}

// The line of drawOrientationSegment, written as `value` into a plane.
int drawSegment(unsigned char* plane, int stride, int height, int block, int column, int row, double angle,
                double length, unsigned char value) {
    if (!(length >= 0.0 && length <= 1.0)) return -1;
    auto mark = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < stride && y >= 0 && y < height) plane[y * stride + x] = value;
    };
    std::int64_t const half = (block + 1) / 2;  // ceil(block / 2)
    std::int64_t const cx = half + std::int64_t{block} * column;
    std::int64_t const cy = half + std::int64_t{block} * row;
    mark(cx, cy);
    int const n = static_cast<int>(block * length) / 2;
    if (n < 1) return 0;
    // Rows grow downwards: the y offset is mirrored about the centre row.
    double const theta1 = (360.0 - angle) * kRadiansPerDegree;
    double const theta2 = (180.0 - angle) * kRadiansPerDegree;
    double const c1 = std::cos(theta1), s1 = std::sin(theta1);
    double const c2 = std::cos(theta2), s2 = std::sin(theta2);
    double const x0 = static_cast<double>(cx), y0 = static_cast<double>(cy);
    for (int t = n; t >= 1; --t) {
        mark(static_cast<std::int64_t>(x0 + t * c1), 2 * cy - static_cast<std::int64_t>(y0 + t * s1));
        mark(static_cast<std::int64_t>(x0 + t * c2), 2 * cy - static_cast<std::int64_t>(y0 + t * s2));
    }
    return 0;
}

}  // namespace

int drawOrientationSegment(unsigned char* mask, int stride, int height, int block, int column, int row, double angle,
                           double length) {
    return drawSegment(mask, stride, height, block, column, row, angle, length, 255);
}

int drawOrientationField(unsigned char* out, unsigned char const* orientation, unsigned char const* coherence,
                         int width, int height, int block, unsigned char color, int orientations) {
    if (block < 1 || orientations < 1) return -1;
    if (width < 1 || height < 1) return 0;
    int const n = orientations;
    int const degreesPerBin = 180 / n, half = n / 2;
    // c / 255.0 for every coherence byte, the same doubles the division gives.
    double coherenceOf[256];
    for (int v = 0; v < 256; ++v) coherenceOf[v] = v / 255.0;
    // A whole extra block when the side is a multiple of the block.
    int const columns = width / block + 1;
    int const rows = height / block + 1;
    // One padded row of each map at a time: block i reads columns i * block .. i * block + block - 1.
    std::size_t const paddedWidth = static_cast<std::size_t>(columns) * static_cast<std::size_t>(block);
    std::vector<unsigned char> orientationRow(paddedWidth), coherenceRow(paddedWidth);
    auto padRow = [&](unsigned char const* row, std::vector<unsigned char>& padded) {
        std::copy(row, row + width, padded.begin());
        std::fill(padded.begin() + width, padded.end(), row[padIndex(width, width)]);
    };
    std::vector<int> means(static_cast<std::size_t>(columns));
    std::vector<double> sums(static_cast<std::size_t>(columns));

    // One band of blocks at a time, walked row by row and, within a row, column by column across
    // all blocks of the band: each block still sees its pixels in row-major order, which the running
    // mean depends on, and the blocks' chains of updates are independent of each other.
    for (int j = 0; j < rows; ++j) {
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int k = 0; k < block; ++k) {
            std::ptrdiff_t const y = padIndex(std::int64_t{j} * block + k, height);
            padRow(orientation + y * width, orientationRow);
            padRow(coherence + y * width, coherenceRow);
            unsigned char const* o = orientationRow.data();
            unsigned char const* c = coherenceRow.data();
            int l = 0;
            if (k == 0) {  // the first pixel starts the mean; its coherence is not counted
                for (int i = 0; i < columns; ++i) means[static_cast<std::size_t>(i)] = o[std::size_t(i) * block] - 1;
                l = 1;
            }
            for (; l < block; ++l)
                for (int i = 0; i < columns; ++i) {
                    std::size_t const at = std::size_t(i) * block + l;
                    int const m = means[static_cast<std::size_t>(i)];
                    int const g = o[at] - 1;
                    int const other = std::abs(m - g) <= half ? g : g - n;
                    means[static_cast<std::size_t>(i)] = wrapMean(n, m + other + 1);
                    sums[static_cast<std::size_t>(i)] += coherenceOf[c[at]];
                }
        }
        for (int i = 0; i < columns; ++i) {
            auto const at = static_cast<std::size_t>(i);
            // Every mark has the one colour, so lines go straight into the plane: the same as marking a
            // mask of the padded grid and painting its part inside the plane.
            drawSegment(out, width, height, block, i, j, double(degreesPerBin * means[at]),
                        std::sqrt(sums[at] / (double(block) * block)), color);
        }
    }
    return 0;
}

}  // namespace quorvex
