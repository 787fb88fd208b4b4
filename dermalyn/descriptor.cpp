/*
 * Turns a template's minutiae and area mask into the tables that comparison reads. Around each
 * minutia a disc of cells, turned to its direction, records how densely neighbours lie near each
 * cell and how their directions differ from its own. The cells are quantised to integers and
 * stored with validity flags and energies. Pairwise distances and angles follow. The minutiae and
 * the area must be final beforehand, since everything here is indexed by minutia or derived from
 * the area.
 */
#include "dermalyn/angles.h"
#include "dermalyn/cylinder.h"
#include "dermalyn/template.h"

#include <algorithm>
#include <cmath>

namespace dermalyn {

void buildDescriptors(Template& t) {
    using namespace cylinder;
    Layout const& L = layout();
    int const ns = L.spatialCells();
    std::size_t const n = t.minutiae.size();
    // Zero is the value of an invalid cell, so it adds nothing to a cross product; the energies
    // and validity bits below are also accumulated onto these zeros.
    t.cells.assign(n * std::size_t(L.cells()), 0);
    t.validMask.assign(n * std::size_t(ns), 0);
    t.cellEnergy.assign(n * std::size_t(ns), 0);
    t.energy.assign(n, 0);
    t.validBits.assign(n * kBitWords, 0);
    t.usable.assign(n, 0);
    t.area.insideCells = int(std::count(t.area.inside.begin(), t.area.inside.end(), std::uint8_t(1)));
    t.area.flowSamples.clear();
    if (!t.area.flowCos.empty())
        for (int r = 0; r < t.area.rows; r += 3)
            for (int col = 0; col < t.area.cols; col += 3) {
                std::size_t const i = std::size_t(r) * std::size_t(t.area.cols) + std::size_t(col);
                if (t.area.inside[i])
                    t.area.flowSamples.push_back({(float(col) + 0.5f) * float(t.area.cell),
                                                  (float(r) + 0.5f) * float(t.area.cell), std::uint32_t(i)});
            }

    float const reach = 3 * kSigmaS;
    float const norm = 1.0f / (kSigmaS * std::sqrt(2 * kPi));
    float const dirStep = 2 * kPi / kDirections;
    struct Near { float x, y, cd[kDirections]; };
    std::vector<Near> nearby;
    std::vector<float> acc(kDirections, 0.0f);
    for (std::size_t m = 0; m < n; ++m) {
        Minutia const& a = t.minutiae[m];
        nearby.clear();
        for (std::size_t o = 0; o < n; ++o) {
            if (o == m) continue;
            Minutia const& b = t.minutiae[o];
            float const d = std::hypot(b.x - a.x, b.y - a.y);
            // The cell centres lie within 70 pixels and a neighbour reaches 28 further, so beyond
            // 98 it could touch no cell.
            if (d > kRadius + reach) continue;
            // Share of a Gaussian around the direction difference falling in each bin.
            Near q{b.x, b.y, {}};
            float const dtheta = signedAngle(b.theta - a.theta);
            for (int di = 0; di < kDirections; ++di) {
                float const x = signedAngle(-kPi + (float(di) + 0.5f) * dirStep - dtheta);
                // With equal directions, bin 3 is centred at 30 degrees and takes the Gaussian's
                // share from 0 to 60, about 0.43 at a sigma of 40.
                q.cd[di] = 0.5f * (std::erf((x + dirStep / 2) / (std::sqrt(2.0f) * kSigmaD)) -
                                   std::erf((x - dirStep / 2) / (std::sqrt(2.0f) * kSigmaD)));
            }
            nearby.push_back(q);
        }
        float const c = std::cos(a.theta), s = std::sin(a.theta);
        int valid = 0;
        for (int k = 0; k < ns; ++k) {
            // Offsets are rotated into the minutia's direction, so the descriptor turns with the
            // print.
            float const px = a.x + L.u[std::size_t(k)] * c - L.v[std::size_t(k)] * s;
            float const py = a.y + L.u[std::size_t(k)] * s + L.v[std::size_t(k)] * c;
            if (!t.area.contains(px, py)) continue;
            ++valid;
            t.validMask[m * std::size_t(ns) + std::size_t(k)] = -1;
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (Near const& q : nearby) {
                float const d2 = (q.x - px) * (q.x - px) + (q.y - py) * (q.y - py);
                if (d2 > reach * reach) continue;
                float const cs = norm * std::exp(-0.5f * d2 / (kSigmaS * kSigmaS));
                for (int di = 0; di < kDirections; ++di) acc[std::size_t(di)] += cs * q.cd[di];
            }
            std::int16_t* cell = t.cells.data() + (m * std::size_t(ns) + std::size_t(k)) * kDirections;
            std::int32_t energy = 0;
            for (int di = 0; di < kDirections; ++di) {
                // The sigmoid saturates: a sum of 0.01 is stored as 128, one close neighbour in
                // its best bin as about 247. A valid cell without neighbours still holds 5, unlike
                // an invalid one.
                float const v = 1.0f / (1.0f + std::exp(-400.0f * (acc[std::size_t(di)] - 0.01f)));
                cell[di] = std::int16_t(std::lround(255.0f * v));
                energy += std::int32_t(cell[di]) * cell[di];
            }
            t.cellEnergy[m * std::size_t(ns) + std::size_t(k)] = energy;
            t.energy[m] += energy;
            t.validBits[m * kBitWords + std::size_t(k / 64)] |= std::uint64_t(1) << (k % 64);
        }
        int const contributors = int(std::count_if(nearby.begin(), nearby.end(), [&](Near const& q) {
            return std::hypot(q.x - a.x, q.y - a.y) <= kRadius;
        }));
        // Of 112 cells at least 56 must be valid, and two neighbours must lie within the radius
        // itself, not just within reach.
        t.usable[m] = valid >= int(kMinValidCells * float(ns)) && contributors >= 2 ? 1 : 0;
    }

    t.grid.assign(n, 32.0f, [&](std::size_t i) { return t.minutiae[i].x; }, [&](std::size_t i) { return t.minutiae[i].y; });

    t.distance.assign(n * n, 0.0f);
    t.radial.assign(n * n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j) continue;
            Minutia const& a = t.minutiae[i];
            Minutia const& b = t.minutiae[j];
            t.distance[i * n + j] = std::hypot(b.x - a.x, b.y - a.y);
            // Measured relative to the minutia's own direction, so rotating the print leaves it
            // unchanged. Unlike the distance it is not symmetric: row i uses the direction of i.
            t.radial[i * n + j] = signedAngle(a.theta - std::atan2(b.y - a.y, b.x - a.x));
        }
}

}  // namespace dermalyn
