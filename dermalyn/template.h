#pragma once

// Minutiae template and its comparison: what a Fingerprint keeps after extraction.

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

    bool contains(float x, float y) const;
};

// Local descriptor of each minutia: a cylinder of Ns x Ns spatial cells (those within
// its radius only) times Nd direction cells, oriented along the minutia. Everything a
// comparison needs besides products is prepared here, once per template.
struct Template {
    std::vector<Minutia> minutiae;
    CoarseMask area;
    std::vector<float> cells;       // minutiae.size() * cells per cylinder, 0 where invalid
    std::vector<float> validity;    // 1 or 0 per spatial cell
    std::vector<float> cellEnergy;  // per spatial cell: sum of its squared direction cells
    std::vector<std::uint64_t> validBits;  // validity as bits, two words per cylinder
    std::vector<std::uint8_t> usable;      // per cylinder
    // Of minutia j as seen from minutia i, at i * size + j: distance, and the angle from
    // i's direction to the line towards j, [-pi, pi).
    std::vector<float> distance;
    std::vector<float> radial;

    bool empty() const { return minutiae.empty(); }
};

void buildDescriptors(Template& t);
// Symmetric similarity in [0, 1].
double compareTemplates(Template const& a, Template const& b);

}  // namespace dermalyn
