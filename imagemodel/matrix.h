#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "base/object.h"
#include "imagemodel/geometry.h"
#include "imagemodel/histogram.h"
#include "imagemodel/mirror.h"
#include "imagemodel/pixel_traits.h"
#include "imagemodel/plane_kernels.h"

namespace quorvex {

namespace detail {

// Element count of a plane about to be made; int 1 for a non-positive side or a count beyond int.
inline int planeSize(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) throw 1;
    std::int64_t const n = width * height;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max() ||
        n > std::numeric_limits<int>::max())
        throw 1;
    return static_cast<int>(n);
}

// Uninitialised storage; a failed allocation is int 1 like every other failure to make a plane.
template <typename T>
T* allocatePixels(int count) {
    T* p = new (std::nothrow) T[static_cast<std::size_t>(count)];
    if (!p) throw 1;
    return p;
}

template <typename T>
void copyRows(T const* src, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride, int width, int height) {
    std::size_t const rowBytes = static_cast<std::size_t>(width) * sizeof(T);
    for (int y = 0; y < height; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, rowBytes);
}

}  // namespace detail

// Row-major plane storage: element (x, y) is data[y * width + x], rows without gaps.
template <typename T>
class Matrix : public Object {
public:
    T* data = nullptr;
    int width = 0;
    int height = 0;
    int size = 0;

    Matrix() : Object(nullptr, "Matrix") {}
    Matrix(int w, int h) { adopt(detail::allocatePixels<T>(detail::planeSize(w, h)), w, h); }
    Matrix(int w, int h, T const& value) : Matrix(w, h) { fill(value); }
    Matrix(Matrix const& other) : Object(other), width(other.width), height(other.height), size(other.size) {
        if (other.data && size > 0) {
            data = detail::allocatePixels<T>(size);
            std::memcpy(data, other.data, static_cast<std::size_t>(size) * sizeof(T));
        }
    }
    Matrix(Matrix&& other) noexcept
        : Object(other), data(other.data), width(other.width), height(other.height), size(other.size) {
        other.init();
    }
    ~Matrix() override { delete[] data; }

    void resize(int w, int h) {
        T* p = detail::allocatePixels<T>(detail::planeSize(w, h));
        delete[] data;
        adopt(p, w, h);
    }
    void resize(int w, int h, T const& value) {
        resize(w, h);
        fill(value);
    }

    void fill(T const& value) {
        if (data) std::fill_n(data, size, value);
    }

    T get(int x, int y) const { return data[static_cast<std::ptrdiff_t>(y) * width + x]; }

    bool contains(Point2D<unsigned int> const& p) const {
        return p.x < static_cast<unsigned>(width) && p.y < static_cast<unsigned>(height);
    }

    // Takes the other's size when it differs (int 1 for an empty source of another size, this matrix
    // unchanged), then its elements; the name stays.
    Matrix& operator=(Matrix const& other) {
        if (this == &other) return *this;
        if (width != other.width || height != other.height) {
            int const n = detail::planeSize(other.width, other.height);
            if (n != size || !data) {
                T* p = detail::allocatePixels<T>(n);
                delete[] data;
                data = p;
            }
            width = other.width;
            height = other.height;
            size = n;
        }
        if (data && other.data && size > 0) std::memcpy(data, other.data, static_cast<std::size_t>(size) * sizeof(T));
        return *this;
    }

    // Copies the elements of a matrix of the same size; never more than either one holds.
    void copyData(Matrix const& source) {
        if (this == &source || !hasPixels() || !source.hasPixels()) return;
        std::memcpy(data, source.data, static_cast<std::size_t>(std::min(size, source.size)) * sizeof(T));
    }

    // Frees the storage only; the caller resizes next.
    void freeData() {
        delete[] data;
        data = nullptr;
    }

    // For freshly built objects: forgets the storage without freeing it.
    void init() {
        data = nullptr;
        width = height = size = 0;
    }

    Histogram<T> histogram() const;

    bool hasPixels() const { return data && width > 0 && height > 0; }

protected:
    void adopt(T* pixels, int w, int h) {
        data = pixels;
        width = w;
        height = h;
        size = w * h;
    }
    void replace(T* pixels, int w, int h) {
        delete[] data;
        adopt(pixels, w, h);
    }
};

template <typename T>
class MatrixNumerical : public Matrix<T> {
public:
    using Matrix<T>::Matrix;
    MatrixNumerical() = default;
};

// An image plane with the record of the mirror padding it carries (zero without padding).
template <typename T>
class ImageChannel : public MatrixNumerical<T> {
public:
    Rect<int> border;

    using MatrixNumerical<T>::MatrixNumerical;
    ImageChannel() = default;
    ImageChannel(ImageChannel const&) = default;
    ImageChannel(ImageChannel&&) noexcept = default;

    ImageChannel& operator=(ImageChannel const& other) {
        if (this == &other) return *this;
        Matrix<T>::operator=(other);
        border = other.border;
        return *this;
    }

    ImageChannel region(int x0, int y0, int x1, int y1) const { return region(Rect<int>(x0, x1, y0, y1)); }

    // Columns r.left..r.right-1 of rows r.top..r.bottom-1, clipped to the plane; int 1 when nothing is left.
    ImageChannel region(Rect<int> const& r) const {
        int const w = this->data ? this->width : 0;
        int const h = this->data ? this->height : 0;
        int const left = std::max(r.left, 0), right = std::min(r.right, w);
        int const top = std::max(r.top, 0), bottom = std::min(r.bottom, h);
        if (right <= left || bottom <= top) throw 1;
        ImageChannel out(right - left, bottom - top);
        detail::copyRows(this->data + static_cast<std::ptrdiff_t>(top) * this->width + left, this->width, out.data,
                         out.width, out.width, out.height);
        return out;
    }

    // Mirror padding (edge pixel repeated); sides below zero count as zero, sides wider than the plane
    // reflect again. An empty plane is left unchanged.
    void addBorder(Rect<int> const& b) {
        if (!this->hasPixels()) return;
        Rect<int> const side(std::max(b.left, 0), std::max(b.right, 0), std::max(b.top, 0), std::max(b.bottom, 0));
        int const w = this->width, h = this->height;
        std::int64_t const nw = std::int64_t{w} + side.left + side.right;
        std::int64_t const nh = std::int64_t{h} + side.top + side.bottom;
        T* p = detail::allocatePixels<T>(detail::planeSize(nw, nh));
        mirrorPad(this->data, w, h, w, p, static_cast<std::ptrdiff_t>(nw), side.top, side.bottom, side.left,
                  side.right);
        this->replace(p, static_cast<int>(nw), static_cast<int>(nh));
        border = side;
    }

    void removeBorder() {
        if (border.left == 0 && border.right == 0 && border.top == 0 && border.bottom == 0) return;
        crop(border.left, border.right, border.top, border.bottom);
    }

    // Keeps the inner pixels; amounts below zero count as zero. int 1 when nothing would be left.
    void crop(int left, int right, int top, int bottom) {
        std::int64_t const w = this->data ? this->width : 0;
        std::int64_t const h = this->data ? this->height : 0;
        std::int64_t const x0 = std::max(left, 0), y0 = std::max(top, 0);
        std::int64_t const nw = w - x0 - std::max(right, 0);
        std::int64_t const nh = h - y0 - std::max(bottom, 0);
        T* p = detail::allocatePixels<T>(detail::planeSize(nw, nh));
        detail::copyRows(this->data + y0 * w + x0, static_cast<std::ptrdiff_t>(w), p, static_cast<std::ptrdiff_t>(nw),
                         static_cast<int>(nw), static_cast<int>(nh));
        this->replace(p, static_cast<int>(nw), static_cast<int>(nh));
        border = Rect<int>();
    }

    // Zero ring of n pixels around the plane.
    void grow(int n) {
        if (n < 0) throw 1;
        std::int64_t const nw = std::int64_t{this->width} + 2 * std::int64_t{n};
        std::int64_t const nh = std::int64_t{this->height} + 2 * std::int64_t{n};
        int const count = detail::planeSize(nw, nh);
        T* p = detail::allocatePixels<T>(count);
        std::fill_n(p, count, T(0));
        if (this->hasPixels())
            detail::copyRows(this->data, this->width, p + static_cast<std::ptrdiff_t>(n) * nw + n,
                             static_cast<std::ptrdiff_t>(nw), this->width, this->height);
        this->replace(p, static_cast<int>(nw), static_cast<int>(nh));
        border = Rect<int>();
    }

    void shrink(int n) {
        if (n < 0) throw 1;
        crop(n, n, n, n);
    }
};

// Copies src into dst when both have the same width and height; converted by truncation otherwise.
template <typename D, typename S>
void convertMatrix(Matrix<D>* dst, Matrix<S> const* src) {
    if (!dst || !src || dst->width != src->width || dst->height != src->height) return;
    if (!dst->hasPixels() || !src->hasPixels()) return;
    if constexpr (std::is_same_v<D, S>) {
        if (dst != src) std::memcpy(dst->data, src->data, static_cast<std::size_t>(dst->size) * sizeof(D));
    } else {
        for (int i = 0; i < dst->size; ++i) dst->data[i] = PixelTraits<D>::truncate(static_cast<double>(src->data[i]));
    }
}

template <typename T>
Histogram<T> Matrix<T>::histogram() const {
    Histogram<T> result;
    if (!hasPixels()) return result;
    if constexpr (std::is_same_v<T, unsigned char>) {
        std::uint32_t* bins = result.bins;
        for (int i = 0; i < size; ++i) ++bins[data[i]];
    } else {
        T low{}, high{};
        bool seeded = false;
        accumulateMinMax(data, size, low, high, seeded);
        if (!seeded) return result;
        double const lo = std::trunc(static_cast<double>(low)), hi = std::trunc(static_cast<double>(high));
        // Values are binned by their truncated integer; a range beyond int or too wide to count is refused.
        if (lo < std::numeric_limits<int>::min() || hi > std::numeric_limits<int>::max() ||
            hi - lo + 1 > double(Histogram<T>::kMaxBins))
            throw 1;
        result.range.lower = static_cast<T>(lo);
        result.range.upper = static_cast<T>(hi);
        result.allocateBins();
        std::int64_t const base = static_cast<std::int64_t>(lo);
        for (int i = 0; i < size; ++i) {
            T const v = data[i];
            if (v == v) ++result.bins[static_cast<std::int64_t>(v) - base];
        }
    }
    result.computeStatistics();
    return result;
}

}  // namespace quorvex
