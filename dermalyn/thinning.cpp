#include "dermalyn/pipeline.h"

#include <array>

namespace dermalyn {

namespace {

// Neighbour bits clockwise from north: bit 0 = N, 1 = NE, 2 = E, 3 = SE, 4 = S, 5 = SW, 6 = W, 7 = NW.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Guo-Hall deletion rule for both sub-iterations, as a table over the 256 neighbourhoods.
std::array<std::array<std::uint8_t, 256>, 2> deletionTable() {
    std::array<std::array<std::uint8_t, 256>, 2> t{};
    for (int pass = 0; pass < 2; ++pass)
        for (int m = 0; m < 256; ++m) {
            auto p = [m](int i) { return (m >> ((i - 2) & 7)) & 1; };  // p(2) = N ... p(9) = NW
            int const p2 = p(2), p3 = p(3), p4 = p(4), p5 = p(5), p6 = p(6), p7 = p(7), p8 = p(8), p9 = p(9);
            int const c = ((!p2) & (p3 | p4)) + ((!p4) & (p5 | p6)) + ((!p6) & (p7 | p8)) + ((!p8) & (p9 | p2));
            int const n1 = (p9 | p2) + (p3 | p4) + (p5 | p6) + (p7 | p8);
            int const n2 = (p2 | p3) + (p4 | p5) + (p6 | p7) + (p8 | p9);
            int const n = n1 < n2 ? n1 : n2;
            int const side = pass == 0 ? ((p6 | p7 | !p9) & p8) : ((p2 | p3 | !p5) & p4);
            t[std::size_t(pass)][std::size_t(m)] = (c == 1 && n >= 2 && n <= 3 && side == 0) ? 1 : 0;
        }
    return t;
}

}  // namespace

void thinRidges(BytePlane& ridges) {
    static auto const table = deletionTable();
    int const w = ridges.width, h = ridges.height;
    if (w < 3 || h < 3) {
        ridges.data.assign(ridges.data.size(), 0);
        return;
    }
    // The outermost frame is cleared so every neighbourhood read stays inside.
    for (int x = 0; x < w; ++x) ridges.at(x, 0) = ridges.at(x, h - 1) = 0;
    for (int y = 0; y < h; ++y) ridges.at(0, y) = ridges.at(w - 1, y) = 0;

    // Sides are at most a few thousand pixels: 32-bit indices halve the lists.
    std::vector<std::uint32_t> candidates, doomed;
    for (std::size_t i = 0; i < ridges.data.size(); ++i)
        if (ridges.data[i]) candidates.push_back(std::uint32_t(i));
    std::ptrdiff_t off[8];
    for (int k = 0; k < 8; ++k) off[k] = std::ptrdiff_t(kDy[k]) * w + kDx[k];

    std::uint8_t* d = ridges.data.data();
    bool changed = true;
    while (changed) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            doomed.clear();
            for (std::uint32_t i : candidates) {
                if (!d[i]) continue;
                int m = 0;
                for (int k = 0; k < 8; ++k) m |= (d[std::ptrdiff_t(i) + off[k]] ? 1 : 0) << k;
                if (table[std::size_t(pass)][std::size_t(m)]) doomed.push_back(i);
            }
            for (std::uint32_t i : doomed) d[i] = 0;
            changed = changed || !doomed.empty();
        }
        // Only surviving pixels can be deleted later.
        std::size_t keep = 0;
        for (std::uint32_t i : candidates)
            if (d[i]) candidates[keep++] = i;
        candidates.resize(keep);
    }
}

}  // namespace dermalyn
