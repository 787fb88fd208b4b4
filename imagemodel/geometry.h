#pragma once

#include "base/object.h"

namespace quorvex {

template <typename T>
class Point2D {
public:
    T x;
    T y;

    Point2D() : x(0), y(0) {}
    Point2D(T const& px, T const& py) : x(px), y(py) {}
    Point2D(Point2D const&) = default;
    Point2D& operator=(Point2D const&) = default;
    virtual ~Point2D() = default;
};

// Covers rows top..bottom-1 and columns left..right-1. Field order is relied on by derived records.
template <typename T>
struct Rect {
    T top;
    T bottom;
    T left;
    T right;

    Rect() : top(0), bottom(0), left(0), right(0) {}
    // Argument order differs from the field order on purpose: left, right, top, bottom.
    Rect(T const& l, T const& r, T const& t, T const& b) : top(t), bottom(b), left(l), right(r) {}
};

template <typename T>
class Resolution : public Object {
public:
    T value;
    int code;

    Resolution() : Object(nullptr, "Resolution"), value(0), code(0) {}
};

}  // namespace quorvex
