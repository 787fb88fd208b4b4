#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "imagemodel/mirror.h"

namespace quorvex {

// True when a width x height plane padded by rx columns and ry rows on each side still has a size and
// an element count that fit an int, as every plane of the library must.
inline bool paddedSizeFits(int width, int height, int rx, int ry) {
    if (width < 1 || height < 1 || rx < 0 || ry < 0) return false;
    std::int64_t const w = std::int64_t{width} + 2 * std::int64_t{rx};
    std::int64_t const h = std::int64_t{height} + 2 * std::int64_t{ry};
    constexpr std::int64_t limit = std::numeric_limits<int>::max();
    return w <= limit && h <= limit && w * h <= limit;
}

// A working copy of one plane with a mirrored border of rx columns and ry rows, rows stored without
// gaps. Filters compute on it in place and copy the inner pixels out at the end. The caller checks the
// padded size with paddedSizeFits first.
template <typename T>
class PaddedPlane {
public:
    // src may be null (a plane without storage), which gives a plane of zeros.
    PaddedPlane(T const* src, int width, int height, std::ptrdiff_t srcStride, int rx, int ry)
        : innerWidth_(width),
          innerHeight_(height),
          rx_(rx),
          ry_(ry),
          width_(width + 2 * rx),
          height_(height + 2 * ry),
          pixels_(new T[static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)]) {
        if (src)
            mirrorPad(src, width, height, srcStride, pixels_.get(), width_, ry, ry, rx, rx);
        else
            std::fill_n(pixels_.get(), size(), T(0));
    }

    PaddedPlane(PaddedPlane const& other)
        : innerWidth_(other.innerWidth_),
          innerHeight_(other.innerHeight_),
          rx_(other.rx_),
          ry_(other.ry_),
          width_(other.width_),
          height_(other.height_),
          pixels_(new T[other.size()]) {
        copyFrom(other);
    }
    PaddedPlane& operator=(PaddedPlane const&) = delete;

    T* data() { return pixels_.get(); }
    T const* data() const { return pixels_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t stride() const { return width_; }
    int rx() const { return rx_; }
    int ry() const { return ry_; }
    // The first inner pixel: row ry, column rx.
    T* inner() { return data() + static_cast<std::ptrdiff_t>(ry_) * width_ + rx_; }
    std::size_t size() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    void copyFrom(PaddedPlane const& other) { std::memcpy(data(), other.data(), size() * sizeof(T)); }

    // The inner width x height pixels, without the border.
    void copyInnerTo(T* dst, std::ptrdiff_t dstStride) const {
        T const* src = data() + static_cast<std::ptrdiff_t>(ry_) * width_ + rx_;
        for (int y = 0; y < innerHeight_; ++y)
            std::memcpy(dst + y * dstStride, src + static_cast<std::ptrdiff_t>(y) * width_,
                        static_cast<std::size_t>(innerWidth_) * sizeof(T));
    }

private:
    int innerWidth_, innerHeight_, rx_, ry_, width_, height_;
    std::unique_ptr<T[]> pixels_;
};

}  // namespace quorvex
