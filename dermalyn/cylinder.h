#pragma once

// Geometry of the local minutia descriptor shared by its builder and its comparison.

#include <cmath>
#include <vector>

namespace dermalyn::cylinder {

constexpr float kRadius = 70.0f;          // pixels at 500 dpi
constexpr int kSpatial = 12;              // cells across the diameter
constexpr int kDirections = 6;
constexpr float kCellSize = 2 * kRadius / kSpatial;
constexpr float kSigmaS = 28.0f / 3.0f;
constexpr float kSigmaD = 2.0f * float(M_PI) / 9.0f;
// Half the cells: minutiae of small or partial prints lie near the border, and a
// partial descriptor of theirs still tells more than none.
constexpr float kMinValidCells = 0.5f;    // of the cells within the radius
constexpr float kMinCommonCells = 0.5f;
constexpr float kMaxDirectionGap = float(M_PI) / 2;

// Offsets (along, across the minutia direction) of the spatial cells whose centre lies
// within the radius, in a fixed order.
constexpr int kBitWords = 2;  // words of validity bits: at most 128 spatial cells

struct Layout {
    std::vector<float> u, v;
    Layout() {
        for (int i = 0; i < kSpatial; ++i)
            for (int j = 0; j < kSpatial; ++j) {
                float const a = (float(i) - (kSpatial - 1) / 2.0f) * kCellSize;
                float const b = (float(j) - (kSpatial - 1) / 2.0f) * kCellSize;
                if (a * a + b * b <= kRadius * kRadius) u.push_back(a), v.push_back(b);
            }
    }
    int spatialCells() const { return int(u.size()); }
    int cells() const { return spatialCells() * kDirections; }
};

inline Layout const& layout() {
    static Layout const l;
    return l;
}

}  // namespace dermalyn::cylinder
