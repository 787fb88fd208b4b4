#pragma once

// Minutiae template and its comparison: what a Fingerprint keeps after extraction.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dermalyn {

struct Minutia {
    float x = 0;      // pixels of the analysed image
    float y = 0;
    float theta = 0;  // radians [0, 2pi), image axes: from +x towards +y (y down)
    std::uint8_t type = 0;  // 0 ridge ending, 1 bifurcation
    float quality = 1;      // local ridge coherence [0, 1]
};

// Foreground of the print on a coarse grid, for the overlap of two templates.
struct CoarseMask {
    int cols = 0;
    int rows = 0;
    int cell = 1;  // pixels per cell side
    std::vector<std::uint8_t> inside;
    int insideCells = 0;  // counted by buildDescriptors
    // Ridge flow per cell: the doubled ridge angle (image axes) as a unit vector times
    // 127, and how coherent it is there, 0 .. 255. Empty when unknown.
    std::vector<std::int8_t> flowCos, flowSin;
    std::vector<std::uint8_t> flowCoherence;
    // Every third cell inside in each direction, row by row, with its centre in pixels:
    // the flow of a comparison is sampled there. Built by buildDescriptors.
    struct FlowSample {
        float x, y;
        std::uint32_t cell;  // index into inside and the flow
    };
    std::vector<FlowSample> flowSamples;

    // Index of the cell holding a point, -1 off the grid.
    std::ptrdiff_t cellAt(float x, float y) const {
        if (x < 0 || y < 0 || cell <= 0) return -1;
        int const c = int(x) / cell, r = int(y) / cell;
        if (c >= cols || r >= rows) return -1;
        return std::ptrdiff_t(r) * cols + c;
    }

    // Coherence of the flow at a point, [0, 1]; 1 where unknown or off the grid.
    float coherenceAt(float x, float y) const {
        std::ptrdiff_t const i = flowCoherence.empty() ? -1 : cellAt(x, y);
        return i < 0 ? 1.0f : float(flowCoherence[std::size_t(i)]) * (1.0f / 255.0f);
    }

    bool contains(float x, float y) const {
        std::ptrdiff_t const i = cellAt(x, y);
        return i >= 0 && inside[std::size_t(i)] != 0;
    }
};

// Points (minutiae) sorted into square cells over their extent, for lookups around a
// point.
struct PointGrid {
    float cell = 32;  // pixels per cell side
    float x0 = 0;     // corner of cell (0, 0)
    float y0 = 0;
    int cols = 0;
    int rows = 0;
    std::vector<std::uint32_t> start;    // cols * rows + 1 offsets into members
    std::vector<std::uint32_t> members;  // point indices, cell by cell, ascending in each

    // Sorts the points 0 .. n - 1, at x(i), y(i), into cells of the given side.
    template <class X, class Y>
    void assign(std::size_t n, float side, X&& x, Y&& y) {
        *this = PointGrid{};
        cell = side;
        if (n == 0) return;
        float x1 = x(0), y1 = y(0);
        x0 = x1, y0 = y1;
        for (std::size_t i = 0; i < n; ++i) {
            x0 = std::min(x0, float(x(i))), y0 = std::min(y0, float(y(i)));
            x1 = std::max(x1, float(x(i))), y1 = std::max(y1, float(y(i)));
        }
        cols = int((x1 - x0) / cell) + 1;
        rows = int((y1 - y0) / cell) + 1;
        start.assign(std::size_t(cols) * std::size_t(rows) + 1, 0);
        auto cellOf = [&](std::size_t i) {
            return std::size_t(int((float(y(i)) - y0) / cell)) * std::size_t(cols) + std::size_t(int((float(x(i)) - x0) / cell));
        };
        for (std::size_t i = 0; i < n; ++i) ++start[cellOf(i) + 1];
        for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        members.resize(n);
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) members[fill[cellOf(i)]++] = std::uint32_t(i);
    }

    // Calls visit(index) for every point in the cells that a square of half side r
    // around (x, y) touches.
    template <class Visit>
    void around(float x, float y, float r, Visit&& visit) const {
        if (cols == 0) return;
        float const fx0 = (x - r - x0) / cell, fx1 = (x + r - x0) / cell;
        float const fy0 = (y - r - y0) / cell, fy1 = (y + r - y0) / cell;
        if (fx1 < 0 || fy1 < 0 || fx0 >= float(cols) || fy0 >= float(rows)) return;
        int const c0 = fx0 < 0 ? 0 : int(fx0), c1 = fx1 >= float(cols) ? cols - 1 : int(fx1);
        int const r0 = fy0 < 0 ? 0 : int(fy0), r1 = fy1 >= float(rows) ? rows - 1 : int(fy1);
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col) {
                std::size_t const c = std::size_t(row) * std::size_t(cols) + std::size_t(col);
                for (std::uint32_t k = start[c]; k < start[c + 1]; ++k) visit(members[k]);
            }
    }
};

// Local descriptor of each minutia: a cylinder of Ns x Ns spatial cells (those within
// its radius only) times Nd direction cells, oriented along the minutia. Everything a
// comparison needs besides products is prepared here, once per template.
struct Template {
    std::vector<Minutia> minutiae;
    CoarseMask area;
    // Cell values in [0, 1] stored as 0 .. 255: integer products are exact in any order
    // and twice as many fit a vector register.
    std::vector<std::int16_t> cells;      // minutiae.size() * cells per cylinder, 0 where invalid
    std::vector<std::int32_t> validMask;  // per spatial cell: all bits set where valid, else 0
    std::vector<std::int32_t> cellEnergy; // per spatial cell: sum of its squared direction cells
    std::vector<std::int32_t> energy;     // per cylinder: sum of its cell energies
    std::vector<std::uint64_t> validBits;  // validity as bits, two words per cylinder
    std::vector<std::uint8_t> usable;      // per cylinder
    // Of minutia j as seen from minutia i, at i * size + j: distance, and the angle from
    // i's direction to the line towards j, [-pi, pi).
    std::vector<float> distance;
    std::vector<float> radial;
    PointGrid grid;  // of the minutiae

    bool empty() const { return minutiae.empty(); }
};

// Prepares everything after the minutiae and the area mask.
void buildDescriptors(Template& t);
// Symmetric similarity in [0, 1].
double compareTemplates(Template const& a, Template const& b);

}  // namespace dermalyn
