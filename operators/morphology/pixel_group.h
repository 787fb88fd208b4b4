#pragma once

// The value types that carry labeled groups across the plug-in interface. Header code compiled into
// every module that includes it, like the port values, so that a host can make, read, type-test and
// delete the objects the plug-in hands out.

#include <utility>
#include <vector>

#include "base/object.h"
#include "imagemodel/geometry.h"

namespace quorvex {

// One connected set of pixels: its points (x = column, y = row) in the order they were found, the
// first being the seed, with its centre and its bounding box (rows top .. bottom - 1, columns
// left .. right - 1).
class PixelGroup : public Object, public std::vector<Point2D<unsigned int>> {
public:
    Point2D<double> centre;
    Rect<int> box;

    PixelGroup() : Object(nullptr, "PixelGroup") {}
    PixelGroup(PixelGroup const& other)
        : Object(nullptr, "PixelGroup"),
          std::vector<Point2D<unsigned int>>(other),
          centre(other.centre),
          box(other.box) {}
    PixelGroup(PixelGroup&& other) noexcept
        : Object(nullptr, "PixelGroup"),
          std::vector<Point2D<unsigned int>>(std::move(other)),
          centre(other.centre),
          box(other.box) {}
    PixelGroup& operator=(PixelGroup&& other) noexcept {
        if (this != &other) {
            std::vector<Point2D<unsigned int>>::operator=(std::move(other));
            centre = other.centre;
            box = other.box;
        }
        return *this;
    }
    PixelGroup& operator=(PixelGroup const& other) {
        if (this != &other) {
            std::vector<Point2D<unsigned int>>::operator=(other);
            centre = other.centre;
            box = other.box;
        }
        return *this;
    }
    ~PixelGroup() override = default;

    // The mean position of the points as a new point the caller deletes; (0, 0) for a group without
    // points, which has no centre.
    Point2D<double>* centerOfGravity() const {
        double sumX = 0.0, sumY = 0.0;
        for (Point2D<unsigned int> const& p : *this) {
            sumX += p.x;
            sumY += p.y;
        }
        if (empty()) return new Point2D<double>();
        double const n = static_cast<double>(size());
        return new Point2D<double>(sumX / n, sumY / n);
    }
};

// The list of groups a "labels" port holds.
class PixelGroupVector : public Object, public std::vector<PixelGroup> {
public:
    PixelGroupVector() : Object(nullptr, "PixelGroupVector") {}
    PixelGroupVector(PixelGroupVector const& other) = default;
    // The name and the groups.
    PixelGroupVector& operator=(PixelGroupVector const& other) {
        if (this != &other) {
            setName(other.name());
            std::vector<PixelGroup>::operator=(other);
        }
        return *this;
    }
    ~PixelGroupVector() override = default;
};

}  // namespace quorvex
