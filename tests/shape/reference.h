/*
 * Computes the expected pixels and groups for the closing, the convex hull, the skeleton steps and
 * the labeling, on int grids that a test compares with an operator's output. Grid carries the
 * images, and fromBytes and toBytes convert from and to byte planes. convexHull takes the
 * pixelwise minimum of halfPlaneClosing over a half turn of directions, and each closing sweeps a
 * line from digitalLine. The skeleton steps form a chain: thinned gives a mask, neighbourCounts
 * turns it into counts, and denoised needs those counts. They work on a Ringed copy, so neighbours
 * beyond the image edge read as zero.
 */
#pragma once

// Plain, slow references for the binary shape operators, written straight from their definitions:
// whole-image loops, every line or neighbourhood looked at afresh, no shortcuts.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace shapetest {

// Pixels lie row by row in px. at() does not check its coordinates, so callers ask inside() first
// or use a Ringed copy. The int values leave room for numbers no byte holds.
struct Grid {
    int width = 0, height = 0;
    std::vector<int> px;
    Grid() = default;
    Grid(int w, int h, int fill = 0) : width(w), height(h), px(static_cast<std::size_t>(w) * h, fill) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    int& at(int x, int y) { return px[static_cast<std::size_t>(y) * width + x]; }
    int at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// The byte count must not exceed w * h; pixels without a byte stay 0.
inline Grid fromBytes(int w, int h, std::vector<unsigned char> const& bytes) {
    Grid g(w, h);
    for (std::size_t i = 0; i < bytes.size(); ++i) g.px[i] = bytes[i];
    return g;
}

inline std::vector<unsigned char> toBytes(Grid const& g) {
    std::vector<unsigned char> out(g.px.size());
    // Values outside 0 to 255 wrap modulo 256, so 300 would become 44.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(g.px[i]);
    return out;
}

inline Grid randomGrid(std::mt19937& rng, int w, int h, double density, bool grey) {
    Grid g(w, h);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Grey values run from 1 to 255, never 0, so density is the expected share of nonzero pixels
    // in both modes. The grey value takes a second draw only for set pixels, so changing the order
    // of draws changes the images a seed gives.
    for (int& v : g.px) v = u(rng) < density ? (grey ? 1 + static_cast<int>(rng() % 255) : 255) : 0;
    return g;
}

// ---- Half-plane closing and convex hull -------------------------------------------------------

struct LinePixel {
    int x, y;
};

// The digital line from (x0, y0) towards (x1, y1), count pixels, one per step of the major axis.
inline std::vector<LinePixel> digitalLine(int x0, int y0, int x1, int y1, int count) {
    // The start pixel is taken as given, without the bias, and is returned even for a count below
    // 1.
    std::vector<LinePixel> line{{x0, y0}};
    int const ddx = x1 - x0, ddy = y1 - y0;
    int const sx = ddx >= 0 ? 1 : -1, sy = ddy >= 0 ? 1 : -1;
    for (int i = 1; i < count; ++i) {
        // Equal lengths go to the flat branch. The two points must differ once count exceeds 1,
        // because the slope would otherwise be 0 / 0.
        if (std::abs(ddx) < std::abs(ddy)) {
            double const m = static_cast<double>(ddx) / ddy;
            int const y = y0 + i * sy;
            // The half is added in the direction of travel and the sum cut towards zero. From (9,
            // 0) to (10, 3), row 2 gives 2/3 + 0.5 + 9 = 10.17, so x = 10. Regrouping the sum
            // could move a result that lies right at a whole number.
            line.push_back({static_cast<int>(std::trunc((m * y + sx * 0.5) + (x0 - m * y0))), y});
        } else {
            double const g = static_cast<double>(ddy) / ddx;
            int const x = x0 + i * sx;
            line.push_back({x, static_cast<int>(std::trunc((g * x + sy * 0.5) + (y0 - g * x0)))});
        }
    }
    return line;
}

// The closing by the half planes of direction (dx, dy): a line template swept across the image, the
// running maximum written forwards, then lowered by the running maximum backwards.
inline Grid halfPlaneClosing(Grid const& p, int dx, int dy) {
    int const W = p.width, H = p.height;
    Grid r(W, H, 0);
    // A direction and its opposite describe the same lines, so dx is made non-negative. The
    // direction must not be (0, 0).
    if (dx < 0) {
        dx = -dx;
        dy = -dy;
    }
    std::vector<LinePixel> line;
    int lines = 0, shiftX = 0, shiftY = 0;
    if (std::abs(dx) < std::abs(dy)) {
        // D is the sideways drift over the full height. With W = 6, H = 5 and direction (50, 100),
        // D = trunc(0.5 * 4 + 0.5) = 2, giving 8 lines: the first runs from column 5 to 7, the
        // last from column -2 to 0. Fewer lines would miss the corner pixels.
        int const D = static_cast<int>(std::abs(static_cast<double>(dx) / dy) * (H - 1) + 0.5);
        int const y0 = dy >= 1 ? 0 : H - 1;
        line = digitalLine(W - 1, y0, W - 1 + dx, y0 + dy, H);
        lines = W + D;
        shiftX = -1;
    } else {
        int const D = static_cast<int>(std::abs(static_cast<double>(dy) / dx) * (W - 1) + 0.5);
        int x0 = 0;
        if (dy > 0) {
            dx = -dx;
            dy = -dy;
            x0 = W - 1;
        }
        line = digitalLine(x0, 0, x0 + dx, dy, W);
        lines = H + D;
        shiftY = 1;
    }
    // Line k is the template moved k steps, cut to the image, with the template's order kept.
    auto pixelsOf = [&](int k) {
        std::vector<LinePixel> in;
        for (LinePixel const& q : line)
            if (p.inside(q.x + k * shiftX, q.y + k * shiftY)) in.push_back({q.x + k * shiftX, q.y + k * shiftY});
        return in;
    };
    int J = 0;
    for (int k = 0; k < lines; ++k) {
        auto const in = pixelsOf(k);
        for (LinePixel const& q : in) J = std::max(J, p.at(q.x, q.y));
        for (LinePixel const& q : in) r.at(q.x, q.y) = J;
    }
    int N = 0;
    for (int k = lines - 1; k >= 0; --k) {
        auto const in = pixelsOf(k);
        for (LinePixel const& q : in) N = std::max(N, p.at(q.x, q.y));
        // The forward sweep wrote one value along the whole line, so its last pixel speaks for the
        // rest. The check for an empty line must come first, as back() needs an element.
        if (!in.empty() && N < r.at(in.back().x, in.back().y))
            for (LinePixel const& q : in) r.at(q.x, q.y) = N;
    }
    return r;
}

inline Grid convexHull(Grid const& p, int n) {
    // 255 is the neutral start for a minimum of byte values; with n = 0 it is also the result.
    Grid hull(p.width, p.height, 255);
    // Half a turn is enough, since each closing already bounds the image from both sides of its
    // lines.
    for (int k = 0; k < n; ++k) {
        double const theta = 4 * std::atan(1.0) * k * (180.0 / n) * (1.0 / 180.0);
        // Components are cut towards zero: for n = 4 the directions are (0, 100), (70, 70), (100,
        // 0) and (70, -70).
        Grid const c = halfPlaneClosing(p, static_cast<int>(100 * std::sin(theta)), static_cast<int>(100 * std::cos(theta)));
        for (std::size_t i = 0; i < hull.px.size(); ++i) hull.px[i] = std::min(hull.px[i], c.px[i]);
    }
    return hull;
}

// ---- Skeleton -----------------------------------------------------------------------------------

// Neighbours in code order: E, NE, N, NW, W, SW, S, SE.
constexpr int kNx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Rows count downwards, so north is -1. Index k is also the bit number in a neighbour code: E and
// N together give 1 + 4 = 5.
constexpr int kNy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// A plane with a ring of zeros around the image: coordinates are those of the image.
struct Ringed {
    // Valid coordinates run from -ring to width + ring - 1, and likewise for rows. code() reads
    // one pixel further out, so it may be asked only for positions at least one pixel inside the
    // ring's outer edge.
    int width, height, ring;
    Grid g;
    Ringed(Grid const& image, int r) : width(image.width), height(image.height), ring(r), g(image.width + 2 * r, image.height + 2 * r) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) at(x, y) = image.at(x, y);
    }
    int& at(int x, int y) { return g.at(x + ring, y + ring); }
    int code(int x, int y) {
        int c = 0;
        for (int k = 0; k < 8; ++k)
            if (at(x + kNx[k], y + kNy[k]) != 0) c |= 1 << k;
        return c;
    }
    Grid image() {
        Grid out(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.at(x, y) = at(x, y);
        return out;
    }
};

// Every pass over the whole image, decisions on a snapshot, until four passes in a row remove nothing.
inline Grid thinned(Grid const& image) {
    // A row serves one pass and holds two mask and pattern pairs. The first, 206 and 192, asks for
    // S and SE set with NE, N and NW clear. A pixel on the top edge of a block has code 241, and
    // 241 & 206 = 192, so it goes.
    int const table[4][4] = {{206, 192, 87, 80}, {236, 12, 117, 5}, {59, 3, 93, 65}, {179, 48, 213, 20}};
    Ringed b(image, 1);
    for (int s = 0, idle = 0;; ++s) {
        // Tests read the snapshot and removals go to b, so the scan order within a pass has no
        // influence.
        Ringed a = b;
        int const* t = table[s % 4];
        bool changed = false;
        for (int y = image.height - 1; y >= 0; --y)
            for (int x = 0; x < image.width; ++x) {
                if (a.at(x, y) == 0) continue;
                int const c = a.code(x, y);
                if ((c & t[0]) == t[1] || (c & t[2]) == t[3]) {
                    b.at(x, y) = 0;
                    changed = true;
                }
            }
        // Four idle passes mean that each table row found nothing on the same image, so no later
        // pass could either. The loop ends because any other pass removes at least one pixel.
        if (changed) idle = 0;
        else if (++idle == 4) break;
    }
    return b.image();
}

inline Grid neighbourCounts(Grid const& skeleton) {
    Ringed b(skeleton, 1);
    Grid out(skeleton.width, skeleton.height);
    for (int y = 0; y < skeleton.height; ++y)
        for (int x = 0; x < skeleton.width; ++x) {
            // Background stays 0. A set pixel without neighbours also gets 0 and cannot be told
            // from background afterwards.
            if (b.at(x, y) == 0) continue;
            int n = 0;
            for (int k = 0; k < 8; ++k) n += b.at(x + kNx[k], y + kNy[k]) != 0;
            out.at(x, y) = n;
        }
    return out;
}

inline Grid denoised(Grid const& counts) {
    // The ring is two wide because insertPixel can set a pixel just outside the image, and that
    // pixel's own neighbours are then read one step further out. image() drops such a pixel at the
    // end, but its effect on the counts stays.
    Ringed b(counts, 2);
    // Keeps each nonzero value equal to its number of set neighbours. A neighbour whose count
    // falls to 0 becomes background. The target must be set, or its neighbours would be lowered
    // for nothing.
    auto removePixel = [&](int x, int y) {
        b.at(x, y) = 0;
        for (int k = 0; k < 8; ++k)
            if (b.at(x + kNx[k], y + kNy[k]) != 0) --b.at(x + kNx[k], y + kNy[k]);
    };
    // The new pixel's count is built up from 0 while each set neighbour gains one. The target must
    // be clear beforehand, or those neighbours would count it twice.
    auto insertPixel = [&](int x, int y) {
        b.at(x, y) = 0;
        for (int k = 0; k < 8; ++k)
            if (b.at(x + kNx[k], y + kNy[k]) != 0) {
                ++b.at(x + kNx[k], y + kNy[k]);
                ++b.at(x, y);
            }
    };
    auto above2 = [&](int x, int y) {
        int n = 0;
        for (int k = 0; k < 8; ++k) n += b.at(x + kNx[k], y + kNy[k]) > 2;
        return n;
    };
    // Sweeps change b in place, so a pixel sees the removals made before it. Raster order and the
    // order of the five sweeps are part of the result.
    auto forEach = [&](std::function<void(int, int)> const& f) {
        for (int y = 0; y < counts.height; ++y)
            for (int x = 0; x < counts.width; ++x) f(x, y);
    };
    // The names follow the order of kNx and kNy. C, the centre, is 8 and lies beyond both tables,
    // so nx and ny handle it apart.
    enum { E, NE, N, NW, W, SW, S, SE, C };
    auto nx = [](int x, int k) { return k == C ? x : x + kNx[k]; };
    auto ny = [](int y, int k) { return k == C ? y : y + kNy[k]; };

    forEach([&](int x, int y) {
        // An end pixel beside a pixel with more than two neighbours is a one-pixel spur.
        if (b.at(x, y) == 1 && above2(x, y) >= 1) removePixel(x, y);
        // The value is read again because the line above may have removed the pixel. What goes
        // here is a pixel with more than two neighbours, each of which has more than two as well.
        int const v = b.at(x, y);
        if (v > 2 && above2(x, y) == v) removePixel(x, y);
    });
    forEach([&](int x, int y) {
        if (b.at(x, y) != 3) return;
        int const c = b.code(x, y);
        // A rule holds mask, pattern, the neighbour to remove and the one to set. Code 73 is E, NW
        // and S; 73 & 229 = 65 matches the first, so S moves to SW if its count is 3 too. Each
        // pattern requires the new position to be clear, and no two patterns can match the same
        // code.
        int const rules[4][4] = {{229, 65, S, SW}, {151, 5, E, SE}, {94, 20, N, NE}, {121, 80, W, NW}};
        for (auto const& r : rules)
            if ((c & r[0]) == r[1] && b.at(nx(x, r[2]), ny(y, r[2])) == 3) {
                removePixel(nx(x, r[2]), ny(y, r[2]));
                insertPixel(nx(x, r[3]), ny(y, r[3]));
            }
    });
    forEach([&](int x, int y) {
        if (b.at(x, y) != 4) return;
        int const c = b.code(x, y);
        struct R {
            int mask, pattern;
            std::vector<int> removes;
        };
        // Neighbours outside the mask follow from the count of 4. With 215 and 129, E and SE are
        // set and only NW and SW are left open, so both must be set; they go together with the
        // centre.
        std::vector<R> const rules = {{199, 131, {E, NE}},     {31, 14, {N, NW}},      {124, 56, {W, SW}},
                                      {241, 224, {S, SE}},     {175, 165, {E, N}},     {190, 150, {N, W}},
                                      {250, 216, {W, S}},      {235, 99, {E, S}},      {215, 129, {NW, SW, C}},
                                      {95, 6, {SW, SE, C}},    {125, 24, {NE, SE, C}}, {245, 96, {NW, NE, C}}};
        for (R const& r : rules)
            if ((c & r.mask) == r.pattern)
                for (int k : r.removes) removePixel(nx(x, k), ny(y, k));
    });
    forEach([&](int x, int y) {
        if (b.at(x, y) != 3) return;
        int const c = b.code(x, y);
        // These codes must match exactly. Code 35 is E, NE and SW: an E with count 2 touches only
        // the centre and NE, so removing it leaves a clean diagonal.
        int const knots[11][2] = {{35, E}, {37, E}, {38, N}, {50, W}, {73, S}, {82, W},
                                  {98, S}, {137, E}, {140, N}, {148, N}, {152, W}};
        for (auto const& k : knots)
            if (c == k[0] && b.at(nx(x, k[1]), ny(y, k[1])) == 2) removePixel(nx(x, k[1]), ny(y, k[1]));
        int const ends[4][3] = {{199, 132, SE}, {31, 18, NE}, {124, 72, NW}, {241, 33, SW}};
        // Uses the code read before any knot was removed. The first match ends the search, even if
        // its neighbour has other pixels attached and stays.
        for (auto const& e : ends)
            if ((c & e[0]) == e[1]) {
                if (b.at(nx(x, e[2]), ny(y, e[2])) == 1) removePixel(nx(x, e[2]), ny(y, e[2]));
                break;
            }
    });
    forEach([&](int x, int y) {
        if (b.at(x, y) != 3) return;
        int const c = b.code(x, y);
        // Here the neighbour's own count does not matter, unlike in the sweep before. Code 49 is
        // E, W and SW; removing W leaves the centre with E and SW.
        int const bumps[4][2] = {{35, E}, {49, W}, {76, N}, {196, S}};
        for (auto const& k : bumps)
            if (c == k[0]) removePixel(nx(x, k[1]), ny(y, k[1]));
    });
    return b.image();
}

// ---- Labeling ---------------------------------------------------------------------------------

struct Group {
    std::vector<LinePixel> points;  // in the order found
};

// Groups of 4-connected pixels of value v, grown breadth first from interior seeds in raster order.
inline std::vector<Group> labels(Grid const& p, int v) {
    std::vector<Group> groups;
    Grid seen(p.width, p.height);
    // Seeds skip the outermost rows and columns, so a group lying wholly on the border is not
    // found, and an image under 3 pixels wide or high has none. Growth may still reach the border.
    for (int y = 1; y < p.height - 1; ++y)
        for (int x = 1; x < p.width - 1; ++x) {
            if (p.at(x, y) != v || seen.at(x, y)) continue;
            Group g;
            g.points.push_back({x, y});
            seen.at(x, y) = 1;
            // The point list doubles as the queue: its size is read afresh each turn, as the loop
            // appends to it.
            for (std::size_t i = 0; i < g.points.size(); ++i) {
                // A copy, because push_back may move the points and leave a reference dangling.
                LinePixel const q = g.points[i];
                // The order E, W, N, S fixes the order of the points, which tests compare one by
                // one. A 3 by 3 square seeded at (4, 4) starts (4, 4), (5, 4), (4, 5), (6, 4), (5,
                // 5).
                LinePixel const next[4] = {{q.x + 1, q.y}, {q.x - 1, q.y}, {q.x, q.y - 1}, {q.x, q.y + 1}};
                for (LinePixel const& n : next)
                    if (p.inside(n.x, n.y) && p.at(n.x, n.y) == v && !seen.at(n.x, n.y)) {
                        // Marked when queued, not when visited; otherwise a pixel next to two
                        // queued ones would enter the group twice.
                        seen.at(n.x, n.y) = 1;
                        g.points.push_back(n);
                    }
            }
            groups.push_back(g);
        }
    return groups;
}

}  // namespace shapetest
