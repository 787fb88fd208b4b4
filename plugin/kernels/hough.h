#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvex {

// The straight-line Hough transform over 180 whole-degree angles. A line is voted for by its angle
// (the accumulator column) and its signed distance from the image centre shifted by half the
// diagonal (the row), so an accumulator of 180 columns by houghRows rows holds every line through
// the image.
struct HoughGeometry {
    static constexpr int kAngles = 180;

    HoughGeometry(int width, int height)
        : diagonal(std::sqrt(double(height) * height + double(width) * width)),
          rows(static_cast<std::int64_t>(diagonal + 0.5)),
          cx(width * 0.5),
          cy(height * 0.5) {
        double const quarterPi = std::atan(1.0);
        for (int k = 0; k < kAngles; ++k) {
            double const theta = quarterPi * k * 0.022222222222222223;  // k degrees
            cosines[k] = std::cos(theta);
            sines[k] = std::sin(theta);
        }
    }

    double diagonal;
    std::int64_t rows;
    double cx, cy;
    double cosines[kAngles];
    double sines[kAngles];
};

// Adds the votes of every pixel above `threshold` of a width x height plane (stride in elements) to
// `acc`, 180 x g.rows ints, row-major (row = distance, column = angle). Distances that fall outside
// the rows cast no vote.
template <typename T>
void houghVote(T const* src, int width, int height, std::ptrdiff_t stride, int threshold, HoughGeometry const& g,
               int* acc) {
    constexpr int kAngles = HoughGeometry::kAngles;
    double const shift = g.diagonal / 2;
    double const rows = static_cast<double>(g.rows);
    int rho[kAngles];
    for (int y = 0; y < height; ++y) {
        T const* row = src + y * stride;
        double const dy = y - g.cy;
        for (int x = 0; x < width; ++x) {
            if (!(row[x] > threshold)) continue;
            double const dx = x - g.cx;
            // The distance's terms in this order and truncated toward zero: votes on the edge between
            // two rows depend on it.
            for (int k = 0; k < kAngles; ++k) {
                double const d = dy * g.cosines[k] + dx * g.sines[k] + shift + 0.5;
                rho[k] = d > -1.0 && d < rows ? static_cast<int>(d) : -1;
            }
            for (int k = 0; k < kAngles; ++k)
                if (rho[k] >= 0) ++acc[static_cast<std::ptrdiff_t>(rho[k]) * kAngles + k];
        }
    }
}

// The logarithmic view of an accumulator plane of `cells` counts: trunc(log10(a + 1) * 255 /
// log10(max + 1)), both logarithms taken as log2 scaled by log10(2) and the product divided in this
// order, which sends some peaks to 254. A plane without votes gives 0.
inline void houghView(int const* acc, std::size_t cells, unsigned char* view) {
    int peak = 0;
    for (std::size_t i = 0; i < cells; ++i) peak = acc[i] > peak ? acc[i] : peak;
    if (peak == 0) {
        for (std::size_t i = 0; i < cells; ++i) view[i] = 0;
        return;
    }
    double const log10Of2 = std::log10(2.0);
    double const scale = std::log2(double(peak) + 1.0) * log10Of2;
    // Small counts are most cells: their values are computed once.
    constexpr int kTable = 4096;
    unsigned char table[kTable];
    int const tabled = peak < kTable ? peak + 1 : kTable;
    auto value = [&](int a) {
        return static_cast<unsigned char>(static_cast<int>(std::log2(double(a) + 1.0) * log10Of2 * 255.0 / scale));
    };
    for (int a = 0; a < tabled; ++a) table[a] = value(a);
    for (std::size_t i = 0; i < cells; ++i) {
        int const a = acc[i];  // counts are never negative
        view[i] = a < tabled ? table[a] : value(a);
    }
}

}  // namespace quorvex
