#pragma once

// Connected-component labeling into pixel groups, and their visualization.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "operators/morphology/pixel_group.h"

namespace quorvex {

// Appends the 4-connected groups of pixels equal to `value`. Seeds are the pixels off the outermost rows
// and columns, in raster order; a group grows breadth first over its own point list, so its points
// come in the order found, the seed first, and object pixels of the outermost rows and columns join
// only a group that reaches them. One byte of visited mask per pixel: every pixel is appended once.
// Each group gets its centre of gravity and its bounding box.
template <typename T>
void findPixelGroups(T const* data, int width, int height, std::ptrdiff_t stride, int value,
                     std::vector<PixelGroup>& groups) {
    if (width < 3 || height < 3) return;
    T const object = static_cast<T>(value);
    if (static_cast<double>(object) != static_cast<double>(value)) return;  // no pixel can hold it

    // Object pixels not yet in a group, with a closed ring around the image so that the growth needs no
    // bounds tests: one byte per pixel, so every pixel joins one group and is appended once.
    auto const w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height), pw = w + 2;
    std::vector<std::uint8_t> open(pw * (h + 2), 0);
    for (std::size_t y = 0; y < h; ++y) {
        T const* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* o = open.data() + (y + 1) * pw + 1;
        for (std::size_t x = 0; x < w; ++x) o[x] = row[x] == object;
    }

    // The growth walks plain coordinate pairs; the group's points are made once it is complete.
    struct Found {
        unsigned x, y;
    };
    std::vector<Found> found;
    auto visit = [&](std::size_t at, unsigned x, unsigned y) {
        if (open[at] == 0) return;
        open[at] = 0;
        found.push_back({x, y});
    };
    auto grow = [&](unsigned seedX, unsigned seedY) {
        found.clear();
        visit((seedY + 1) * pw + seedX + 1, seedX, seedY);
        std::uint64_t sumX = 0, sumY = 0;
        unsigned left = seedX, right = seedX, top = seedY, bottom = seedY;
        // Points appended meanwhile are walked too: the walk ends when the group stops growing.
        for (std::size_t i = 0; i < found.size(); ++i) {
            Found const p = found[i];
            std::size_t const at = (p.y + 1) * pw + p.x + 1;
            visit(at + 1, p.x + 1, p.y);  // east, west, north, south
            visit(at - 1, p.x - 1, p.y);
            visit(at - pw, p.x, p.y - 1);
            visit(at + pw, p.x, p.y + 1);
            sumX += p.x;
            sumY += p.y;
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        PixelGroup& group = groups.emplace_back();
        group.reserve(found.size());
        for (Found const& f : found) group.emplace_back(f.x, f.y);
        // The centre as the group defines it: the sums in double over the count.
        double const n = static_cast<double>(found.size());
        group.centre = Point2D<double>(static_cast<double>(sumX) / n, static_cast<double>(sumY) / n);
        group.box = Rect<int>(static_cast<int>(left), static_cast<int>(right) + 1, static_cast<int>(top),
                              static_cast<int>(bottom) + 1);
    };

    // Seeds: the open pixels off the outermost rows and columns, in raster order.
    for (std::size_t y = 1; y + 1 < h; ++y) {
        std::uint8_t const* row = open.data() + (y + 1) * pw + 1;
        for (std::size_t x = 1; x + 1 < w; ++x) {
            void const* hit = std::memchr(row + x, 1, w - 1 - x);
            if (hit == nullptr) break;
            x = static_cast<std::size_t>(static_cast<std::uint8_t const*>(hit) - row);
            grow(static_cast<unsigned>(x), static_cast<unsigned>(y));
        }
    }
}

// Draws group i in grey value i mod 15 + 1, its centre in 255 and a frame one pixel outside its box in
// (c + 4) mod 15. The frame's top and bottom edges stop one column short of its right edge and of the
// last column, and a bottom edge on the last row is left out; the vertical edges cover the frame's rows
// inside the image. out holds width x height pixels that the caller has cleared.
template <typename T>
void drawPixelGroups(std::vector<PixelGroup> const& groups, T* out, int width, int height, std::ptrdiff_t stride) {
    auto at = [&](int x, int y) -> T& { return out[y * stride + x]; };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        PixelGroup const& group = groups[i];
        if (group.empty()) continue;
        int const colour = static_cast<int>(i % 15) + 1;
        for (Point2D<unsigned int> const& p : group) at(static_cast<int>(p.x), static_cast<int>(p.y)) = T(colour);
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
}

}  // namespace quorvex
