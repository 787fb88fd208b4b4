#pragma once

// Binary skeletons: parallel hit-or-miss thinning in four directions, the neighbour-count image of the
// skeleton and the rule tables that clean spurs, junction cores and corner artefacts out of it.
// Every kernel works on the area of width x height pixels at data (row stride `stride`) and reads and
// writes a zero ring around it without bounds tests: one pixel wide for the thinning and the count, two
// for the clean-up, which also changes neighbours of neighbours.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "imagemodel/geometry.h"
#include "operators/morphology/vector.h"

namespace quorvex {

namespace skeleton {

// Neighbour k of a pixel, y growing downwards; bit k of a neighbourhood code is set when it is non-zero.
enum Neighbour : int { E, NE, N, NW, W, SW, S, SE, Centre };
constexpr int kDx[9] = {1, 1, 0, -1, -1, -1, 0, 1, 0};
constexpr int kDy[9] = {0, -1, -1, -1, 0, 1, 1, 1, 0};

struct Offsets {
    std::ptrdiff_t at[9];
    explicit Offsets(std::ptrdiff_t stride) {
        for (int k = 0; k < 9; ++k) at[k] = kDy[k] * stride + kDx[k];
    }
};

template <typename T>
unsigned code(T const* p, Offsets const& o) {
    unsigned c = 0;
    for (int k = 0; k < 8; ++k) c |= static_cast<unsigned>(p[o.at[k]] != T(0)) << k;
    return c;
}

// A rule looks at the code bits of its mask and requires the values of its pattern.
struct Rule {
    unsigned mask, pattern;
    constexpr bool matches(unsigned c) const { return (c & mask) == pattern; }
};

// Per thinning direction, the two rules that remove a pixel.
constexpr Rule kThinning[4][2] = {
    {{206, 192}, {87, 80}}, {{236, 12}, {117, 5}}, {{59, 3}, {93, 65}}, {{179, 48}, {213, 20}}};

// The clean-up counts stay correct through two primitives: removing a pixel lowers the count of each
// non-zero neighbour, inserting one counts its non-zero neighbours and raises each of theirs.
template <typename T>
struct CountPlane {
    Offsets o;

    unsigned codeAt(T const* p) const { return code(p, o); }
    void remove(T* p) const {
        *p = T(0);
        for (int k = 0; k < 8; ++k)
            if (p[o.at[k]] != T(0)) --p[o.at[k]];
    }
    void insert(T* p) const {
        *p = T(0);
        for (int k = 0; k < 8; ++k)
            if (p[o.at[k]] != T(0)) {
                ++p[o.at[k]];
                ++*p;
            }
    }
    int neighboursAbove(T const* p, int value) const {
        int n = 0;
        for (int k = 0; k < 8; ++k) n += p[o.at[k]] > value;
        return n;
    }
};

}  // namespace skeleton

// Thins the non-zero pixels to a skeleton one pixel wide. Sub-iteration s removes, on one snapshot, every
// pixel that a rule of direction s mod 4 matches; the thinning ends after four sub-iterations in a row
// remove nothing. A pixel's decision for a direction changes only with its neighbourhood, so after one
// full test per direction only the neighbours of removed pixels are tested again: the cost follows the
// pixels removed, not the passes.
template <typename T>
void thinToSkeleton(T* data, int width, int height, std::ptrdiff_t stride) {
    using namespace skeleton;
    if (width < 1 || height < 1) return;
    Offsets const o(stride);
    std::array<std::array<bool, 256>, 4> removable{};
    for (int r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 256; ++c) removable[r][c] = kThinning[r][0].matches(c) || kThinning[r][1].matches(c);

    // Bit r of waiting[at]: the pixel's neighbourhood changed since direction r last tested it.
    std::size_t const extent = static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(stride) +
                               static_cast<std::size_t>(width);
    std::vector<std::uint8_t> waiting(extent, 0);
    std::array<std::vector<std::ptrdiff_t>, 4> queue;
    std::vector<std::ptrdiff_t> removed;
    unsigned scanned = 0;  // bit r: direction r has tested every pixel once

    for (int s = 0, idle = 0;; ++s) {
        int const r = s & 3;
        unsigned const bit = 1u << r;
        auto const& rule = removable[static_cast<std::size_t>(r)];
        removed.clear();
        auto test = [&](std::ptrdiff_t at) {
            if (data[at] != T(0) && rule[code(data + at, o)]) removed.push_back(at);
        };
        if ((scanned & bit) == 0) {
            scanned |= bit;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) test(y * stride + x);
        } else {
            for (std::ptrdiff_t at : queue[static_cast<std::size_t>(r)]) {
                waiting[static_cast<std::size_t>(at)] &= static_cast<std::uint8_t>(~bit);
                test(at);
            }
            queue[static_cast<std::size_t>(r)].clear();
        }
        if (removed.empty()) {
            if (++idle == 4) return;
            continue;
        }
        idle = 0;
        // All decisions are taken before any pixel changes, as on a snapshot.
        for (std::ptrdiff_t at : removed) data[at] = T(0);
        for (std::ptrdiff_t at : removed)
            for (int k = 0; k < 8; ++k) {
                std::ptrdiff_t const q = at + o.at[k];
                if (data[q] == T(0)) continue;  // background, the zero ring included
                std::uint8_t& w = waiting[static_cast<std::size_t>(q)];
                for (int d = 0; d < 4; ++d) {
                    unsigned const b = 1u << d;
                    if ((scanned & b) == 0 || (w & b) != 0) continue;
                    w = static_cast<std::uint8_t>(w | b);
                    queue[static_cast<std::size_t>(d)].push_back(q);
                }
            }
    }
}

// Every non-zero pixel becomes the number of its non-zero 8-neighbours; an isolated one becomes 0. In
// place: the non-zero pattern changes only where nothing counts the pixel, so the order is free.
template <typename T>
void countSkeletonNeighbours(T* data, int width, int height, std::ptrdiff_t stride) {
    skeleton::Offsets const o(stride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            T* p = data + y * stride + x;
            if (*p == T(0)) continue;
            int n = 0;
            for (int k = 0; k < 8; ++k) n += p[o.at[k]] != T(0);
            *p = static_cast<T>(n);
        }
}

// Cleans a neighbour-count skeleton in place, in five raster passes: spurs and junction cores, corner
// re-routing, four-neighbour clusters, three-neighbour knots and bumps. Every pass changes the counts
// as it goes, so later pixels of a pass see the earlier changes.
template <typename T>
void denoiseSkeleton(T* data, int width, int height, std::ptrdiff_t stride) {
    using namespace skeleton;
    CountPlane<T> const plane{Offsets(stride)};
    auto const& o = plane.o;
    auto eachPixel = [&](auto&& visit) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) visit(data + y * stride + x);
    };

    // An end point touching a junction goes; so does a junction pixel all of whose neighbours are
    // junction pixels (the core of a crossing).
    eachPixel([&](T* p) {
        if (*p == T(1) && plane.neighboursAbove(p, 2) > 0) plane.remove(p);
        int const v = *p;
        if (v > 2 && plane.neighboursAbove(p, 2) == v) plane.remove(p);
    });

    // A corner whose 4-neighbour also has three neighbours is moved onto the diagonal.
    struct Corner {
        Rule rule;
        Neighbour removed, inserted;
    };
    static constexpr Corner kCorners[] = {
        {{229, 65}, S, SW}, {{151, 5}, E, SE}, {{94, 20}, N, NE}, {{121, 80}, W, NW}};
    eachPixel([&](T* p) {
        if (*p != T(3)) return;
        unsigned const c = plane.codeAt(p);
        for (Corner const& corner : kCorners)
            if (corner.rule.matches(c) && p[o.at[corner.removed]] == T(3)) {
                plane.remove(p + o.at[corner.removed]);
                plane.insert(p + o.at[corner.inserted]);
            }
    });

    // Four neighbours: each matching rule removes its list of positions (relative to the pixel).
    struct Cluster {
        Rule rule;
        int count;
        Neighbour removes[3];
    };
    static constexpr Cluster kClusters[] = {
        {{199, 131}, 2, {E, NE}},          {{31, 14}, 2, {N, NW}},          {{124, 56}, 2, {W, SW}},
        {{241, 224}, 2, {S, SE}},          {{175, 165}, 2, {E, N}},         {{190, 150}, 2, {N, W}},
        {{250, 216}, 2, {W, S}},           {{235, 99}, 2, {E, S}},          {{215, 129}, 3, {NW, SW, Centre}},
        {{95, 6}, 3, {SW, SE, Centre}},    {{125, 24}, 3, {NE, SE, Centre}}, {{245, 96}, 3, {NW, NE, Centre}}};
    constexpr int kRules = static_cast<int>(std::size(kClusters));
    Vector<Vector<Point2D<int>>> lists;
    lists.resize(kRules);
    lists.size = kRules;
    for (int i = 0; i < kRules; ++i) {
        Vector<Point2D<int>>& list = lists.items[i];
        list.resize(kClusters[i].count);
        list.size = kClusters[i].count;
        for (int j = 0; j < list.size; ++j) {
            Neighbour const n = kClusters[i].removes[j];
            list.items[j] = Point2D<int>(kDx[n], kDy[n]);
        }
    }
    eachPixel([&](T* p) {
        if (*p != T(4)) return;
        unsigned const c = plane.codeAt(p);
        for (int i = 0; i < kRules; ++i) {
            if (!kClusters[i].rule.matches(c)) continue;
            Vector<Point2D<int>> const& list = lists.items[i];
            for (int j = 0; j < list.size; ++j) plane.remove(p + list.items[j].y * stride + list.items[j].x);
        }
    });

    // Three neighbours: a 4-neighbour of two neighbours that closes a knot goes, then a diagonal end point.
    static constexpr auto kKnots = [] {
        std::array<int, 256> removed{};
        removed.fill(-1);
        struct Entry {
            unsigned code;
            Neighbour removed;
        };
        constexpr Entry entries[] = {{35, E},  {37, E},  {38, N},   {50, W},   {73, S},  {82, W},
                                     {98, S},  {137, E}, {140, N},  {148, N},  {152, W}};
        for (Entry const& e : entries) removed[e.code] = e.removed;
        return removed;
    }();
    struct EndPoint {
        Rule rule;
        Neighbour diagonal;
    };
    static constexpr EndPoint kEndPoints[] = {{{199, 132}, SE}, {{31, 18}, NE}, {{124, 72}, NW}, {{241, 33}, SW}};
    eachPixel([&](T* p) {
        if (*p != T(3)) return;
        unsigned const c = plane.codeAt(p);
        if (int const n = kKnots[c]; n >= 0 && p[o.at[n]] == T(2)) plane.remove(p + o.at[n]);
        for (EndPoint const& e : kEndPoints)
            if (e.rule.matches(c)) {
                if (p[o.at[e.diagonal]] == T(1)) plane.remove(p + o.at[e.diagonal]);
                break;
            }
    });

    // Bumps: a three-neighbour pixel beside a one-pixel step loses the step's 4-neighbour.
    struct Bump {
        unsigned code;
        Neighbour removed;
    };
    static constexpr Bump kBumps[] = {{35, E}, {49, W}, {76, N}, {196, S}};
    eachPixel([&](T* p) {
        if (*p != T(3)) return;
        unsigned const c = plane.codeAt(p);
        for (Bump const& b : kBumps)
            if (c == b.code) plane.remove(p + o.at[b.removed]);
    });
}

}  // namespace quorvex
