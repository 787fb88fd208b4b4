#pragma once

// Connected-component labeling into pixel groups, and their visualization.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "operators/morphology/pixel_group.h"

namespace quorvex {

// Where a growth keeps its points: plain coordinate pairs, made into the group's points once it is
// complete.
struct GrowthPoint {
    unsigned x, y;
    operator Point2D<unsigned int>() const { return {x, y}; }
};

// Working memory of findPixelGroups. Kept by the caller between runs, so that repeated runs on images
// of one size neither allocate nor touch fresh pages.
struct PixelGroupScratch {
    std::vector<std::uint8_t> open;
    std::vector<GrowthPoint> found;
};

// Group i's centre in 255 and a frame one pixel outside its box in (c + 4) mod 15, c = i mod 15 + 1.
// The frame's top and bottom edges stop one column short of its right edge and of the last column,
// and a bottom edge on the last row is left out; the vertical edges cover the frame's rows inside the
// image.
template <typename T>
void drawGroupMarks(PixelGroup const& group, std::size_t index, T* out, int width, int height, std::ptrdiff_t stride) {
    auto at = [&](int x, int y) -> T& { return out[y * stride + x]; };
    int const colour = static_cast<int>(index % 15) + 1;
    at(static_cast<int>(group.centre.x), static_cast<int>(group.centre.y)) = T(255);
    int const left = group.box.left - 1, right = group.box.right;
    int const top = group.box.top - 1, bottom = group.box.bottom;
    T const frame = T((colour + 4) % 15);
    for (int x = std::max(left, 0); x < std::min(right, width - 1); ++x) {
        if (top >= 0) at(x, top) = frame;
        if (bottom < height - 1) at(x, bottom) = frame;
    }
    for (int y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y) {
        if (left >= 0) at(left, y) = frame;
        if (right < width) at(right, y) = frame;
    }
}

namespace detail {

struct Growth {
    std::size_t count;
    std::uint64_t sumX, sumY;
    unsigned left, right, top, bottom;
};

// One breadth-first growth from an open seed over the ringed mask (row stride pw): the points go to
// points[0 .. count), the seed first, each in `colour` into `drawn` when that is not null. Points
// appended meanwhile are walked too: the walk ends when the group stops growing. Each neighbour is
// written as the next point and counted only when it was open, so the growth takes no branch on the
// pixels. Everything is passed by value: the mask's byte stores may alias any memory, and the loop
// must keep its state in registers.
template <typename T>
Growth growGroup(std::uint8_t* mask, std::size_t pw, GrowthPoint* points, unsigned seedX, unsigned seedY, T* drawn,
                 std::ptrdiff_t drawnStride, T colour) {
    points[0] = {seedX, seedY};
    mask[(seedY + 1) * pw + seedX + 1] = 0;
    std::size_t n = 1;
    std::uint64_t sumX = 0, sumY = 0;
    unsigned left = seedX, right = seedX, top = seedY, bottom = seedY;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned const x = points[i].x, y = points[i].y;
        std::uint8_t* const at = mask + (y + 1) * pw + x + 1;
        auto visit = [&](std::uint8_t* pixel, unsigned px, unsigned py) {
            std::size_t const isOpen = *pixel;
            *pixel = 0;
            points[n] = {px, py};
            n += isOpen;
        };
        visit(at + 1, x + 1, y);  // east, west, north, south
        visit(at - 1, x - 1, y);
        visit(at - pw, x, y - 1);
        visit(at + pw, x, y + 1);
        if (drawn) drawn[static_cast<std::ptrdiff_t>(y) * drawnStride + x] = colour;
        sumX += x;
        sumY += y;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return {n, sumX, sumY, left, right, top, bottom};
}

}  // namespace detail

// Fills `groups` with the 4-connected groups of pixels equal to `value`; the groups it held before give
// their storage to the new ones, so a run over an image like the last one allocates nothing. Seeds
// are the pixels off the outermost rows and columns, in raster order; a group grows breadth first
// over its own point list, so its points come in the order found, the seed first, and object pixels
// of the outermost rows and columns join only a group that reaches them. One byte of visited mask per
// pixel: every pixel is appended once. Each group gets its centre of gravity and its bounding box.
//
// When `drawn` is not null (width x height pixels of `drawnStride`, cleared by the caller), each group
// is drawn into it as it is found: its points in grey value i mod 15 + 1, then its marks
// (drawGroupMarks). Groups are found one after the other, so this is the order of a drawing over the
// finished list, without a second walk over the points.
//
// When `copies` is not null it ends up equal to `groups`, each group copied as soon as it is complete,
// while its points are still in the cache; its old elements give their storage the same way.
template <typename T>
void findPixelGroups(T const* data, int width, int height, std::ptrdiff_t stride, int value,
                     std::vector<PixelGroup>& groups, PixelGroupScratch& scratch, T* drawn, std::ptrdiff_t drawnStride,
                     std::vector<PixelGroup>* copies = nullptr) {
    T const object = static_cast<T>(value);
    auto none = [&] {
        groups.clear();
        if (copies) copies->clear();
    };
    // Too small for a seed, or no pixel can hold the value.
    if (width < 3 || height < 3 || static_cast<double>(object) != static_cast<double>(value)) return none();

    // Object pixels not yet in a group, with a closed ring around the image so that the growth needs no
    // bounds tests. Every run rewrites the inner pixels and clears the ring; the growth only ever
    // writes zeros.
    auto const w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height), pw = w + 2;
    std::vector<std::uint8_t>& open = scratch.open;
    open.resize(pw * (h + 2));
    std::memset(open.data(), 0, pw);
    std::memset(open.data() + (h + 1) * pw, 0, pw);
    std::size_t objects = 0;
    for (std::size_t y = 0; y < h; ++y) {
        T const* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* o = open.data() + (y + 1) * pw;
        o[0] = o[w + 1] = 0;
        unsigned count = 0;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint8_t const is = row[x] == object;
            o[x + 1] = is;
            count += is;
        }
        objects += count;
    }
    if (objects == 0) return none();

    // Room for every object pixel and the one the growth writes past the last.
    std::vector<GrowthPoint>& found = scratch.found;
    if (found.size() < objects + 1) found.resize(objects + 1);
    std::uint8_t* const mask = open.data();
    GrowthPoint* const points = found.data();
    std::size_t used = 0;

    auto grow = [&](unsigned seedX, unsigned seedY) {
        std::size_t const index = used;
        T const colour = T(index % 15 + 1);
        detail::Growth const g = detail::growGroup(mask, pw, points, seedX, seedY, drawn, drawnStride, colour);
        PixelGroup& group = index < groups.size() ? groups[index] : groups.emplace_back();
        ++used;
        group.assign(points, points + g.count);
        // The centre as the group defines it: the sums in double over the count.
        double const count = static_cast<double>(g.count);
        group.centre = Point2D<double>(static_cast<double>(g.sumX) / count, static_cast<double>(g.sumY) / count);
        group.box = Rect<int>(static_cast<int>(g.left), static_cast<int>(g.right) + 1, static_cast<int>(g.top),
                              static_cast<int>(g.bottom) + 1);
        if (drawn) drawGroupMarks(group, index, drawn, width, height, drawnStride);
        if (copies) {
            if (index < copies->size())
                (*copies)[index] = group;
            else
                copies->push_back(group);
        }
    };

    // Seeds: the open pixels off the outermost rows and columns, in raster order.
    for (std::size_t y = 1; y + 1 < h; ++y) {
        std::uint8_t const* row = mask + (y + 1) * pw + 1;
        for (std::size_t x = 1; x + 1 < w; ++x) {
            void const* hit = std::memchr(row + x, 1, w - 1 - x);
            if (hit == nullptr) break;
            x = static_cast<std::size_t>(static_cast<std::uint8_t const*>(hit) - row);
            grow(static_cast<unsigned>(x), static_cast<unsigned>(y));
        }
    }
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(used), groups.end());
    if (copies) copies->erase(copies->begin() + static_cast<std::ptrdiff_t>(used), copies->end());
}

}  // namespace quorvex
