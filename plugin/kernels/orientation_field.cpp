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

// The running mean orientation and the coherence sum of one block, fed its pixels in row-major order.
struct BlockSummary {
    int mean = 0;
    double coherence = 0.0;
};

}  // namespace

int drawOrientationSegment(unsigned char* mask, int stride, int height, int block, int column, int row, double angle,
                           double length) {
    if (!(length >= 0.0 && length <= 1.0)) return -1;
    auto mark = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < stride && y >= 0 && y < height) mask[y * stride + x] = 255;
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

int drawOrientationField(unsigned char* out, unsigned char const* orientation, unsigned char const* coherence,
                         int width, int height, int block, unsigned char color, int orientations) {
    if (block < 1 || orientations < 1) return -1;
    if (width < 1 || height < 1) return 0;
    int const n = orientations;
    int const degreesPerBin = 180 / n;
    // A whole extra block when the side is a multiple of the block.
    int const columns = width / block + 1;
    int const rows = height / block + 1;
    std::vector<unsigned char> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::vector<int> sourceColumn(static_cast<std::size_t>(columns) * static_cast<std::size_t>(block));
    for (std::size_t x = 0; x < sourceColumn.size(); ++x) sourceColumn[x] = padIndex(static_cast<std::int64_t>(x), width);
    std::vector<BlockSummary> summaries(static_cast<std::size_t>(columns));

    // One band of blocks at a time, walked row by row: each block still sees its pixels in row-major
    // order, which the running mean depends on.
    for (int j = 0; j < rows; ++j) {
        std::fill(summaries.begin(), summaries.end(), BlockSummary{});
        for (int k = 0; k < block; ++k) {
            std::ptrdiff_t const y = padIndex(std::int64_t{j} * block + k, height);
            unsigned char const* o = orientation + y * width;
            unsigned char const* c = coherence + y * width;
            int const* src = sourceColumn.data();
            for (int i = 0; i < columns; ++i, src += block) {
                BlockSummary& s = summaries[static_cast<std::size_t>(i)];
                int l = 0;
                if (k == 0) {  // the first pixel starts the mean; its coherence is not counted
                    s.mean = o[src[0]] - 1;
                    l = 1;
                }
                for (; l < block; ++l) {
                    int const x = src[l];
                    int const g = o[x] - 1;
                    int const other = std::abs(s.mean - g) <= n / 2 ? g : g - n;
                    s.mean = static_cast<int>(std::trunc(n + (s.mean + other + 1) * 0.5)) % n;
                    s.coherence += c[x] / 255.0;
                }
            }
        }
        for (int i = 0; i < columns; ++i) {
            BlockSummary const& s = summaries[static_cast<std::size_t>(i)];
            drawOrientationSegment(mask.data(), width, height, block, i, j, double(degreesPerBin * s.mean),
                                   std::sqrt(s.coherence / (double(block) * block)));
        }
    }

    std::size_t const count = mask.size();
    for (std::size_t p = 0; p < count; ++p)
        if (mask[p] == 255) out[p] = color;
    return 0;
}

}  // namespace quorvex
