#pragma once

// Connected-component labeling into pixel groups, and their visualization.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

    auto const w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> visited(w * h, 0);
    auto isNew = [&](std::size_t x, std::size_t y) {
        return visited[y * w + x] == 0 &&
               data[static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x)] == object;
    };

    for (std::size_t y = 1; y + 1 < h; ++y)
        for (std::size_t x = 1; x + 1 < w; ++x) {
            if (!isNew(x, y)) continue;
            PixelGroup group;
            visited[y * w + x] = 1;
            group.emplace_back(static_cast<unsigned>(x), static_cast<unsigned>(y));
            auto visit = [&](std::size_t nx, std::size_t ny) {
                if (!isNew(nx, ny)) return;
                visited[ny * w + nx] = 1;
                group.emplace_back(static_cast<unsigned>(nx), static_cast<unsigned>(ny));
            };
            // Points appended meanwhile are walked too: the walk ends when the group stops growing.
            for (std::size_t i = 0; i < group.size(); ++i) {
                std::size_t const px = group[i].x, py = group[i].y;
                if (px + 1 < w) visit(px + 1, py);  // east, west, north, south
                if (px >= 1) visit(px - 1, py);
                if (py >= 1) visit(px, py - 1);
                if (py + 1 < h) visit(px, py + 1);
            }
            std::unique_ptr<Point2D<double>> const centre(group.centerOfGravity());
            group.centre = *centre;
            auto [left, right] = std::minmax_element(group.begin(), group.end(),
                                                     [](auto const& a, auto const& b) { return a.x < b.x; });
            auto [top, bottom] = std::minmax_element(group.begin(), group.end(),
                                                     [](auto const& a, auto const& b) { return a.y < b.y; });
            group.box = Rect<int>(static_cast<int>(left->x), static_cast<int>(right->x) + 1,
                                  static_cast<int>(top->y), static_cast<int>(bottom->y) + 1);
            groups.push_back(std::move(group));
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
