#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/object.h"
#include "foundation/rgba.h"
#include "imagemodel/matrix.h"
#include "imagemodel/pixel_traits.h"
#include "imagemodel/plane_kernels.h"

namespace quorvex {

template <typename T>
class Image;

// Maps an image to width * height display colours, pixel i = y * width + x into out[i]. The colours
// are combined into by OR, so they must be 0 on entry. Errors are int 0.
template <typename T>
class LUTFunctorRgb : public Object {
public:
    LUTFunctorRgb() : Object(nullptr, WString()) {}
    virtual void operator()(Rgba* out, Image<T> const* image) = 0;
};

// Maps an image to width * height grey bytes. Errors are int 0.
template <typename T>
class LUTFunctorGrey : public Object {
public:
    LUTFunctorGrey() : Object(nullptr, WString()) {}
    virtual void operator()(unsigned char* out, Image<T> const* image) = 0;
};

namespace detail {

// The planes of an image as plain pointers, checked once so the pixel loops need no test: int 0 for a
// missing plane, a plane without storage or a plane of another size than plane 0.
template <typename T>
std::vector<T const*> displayPlanes(Image<T> const& image) {
    std::vector<T const*> planes;
    planes.reserve(image.channels.size());
    int const w = image.width(), h = image.height();
    for (auto const* plane : image.channels) {
        if (!plane || !plane->data || plane->width != w || plane->height != h) throw 0;
        planes.push_back(plane->data);
    }
    return planes;
}

inline void setGreyColour(Rgba& c, unsigned char v) {
    c.setRed(v);
    c.setGreen(v);
    c.setBlue(v);
}

// Mean of pixel i over all planes: truncated for the integer types, exact for the real ones.
template <typename T>
double planeMean(std::vector<T const*> const& planes, int i) {
    typename PixelTraits<T>::Accumulator sum = 0;
    for (T const* p : planes) sum += p[i];
    typename PixelTraits<T>::Accumulator const c = static_cast<typename PixelTraits<T>::Accumulator>(planes.size());
    return static_cast<double>(sum / c);
}

// The planes of a wider image and the minimum and maximum over every pixel of every plane (NaN
// skipped; NaN for both when no value exists). int 0 without planes; false when there is no pixel.
template <typename T>
bool displayRange(Image<T> const& image, std::vector<T const*>& planes, double& lo, double& hi) {
    if (image.channels.empty()) throw 0;
    int const n = image.width() * image.height();
    if (n == 0) return false;
    planes = displayPlanes(image);
    T l{}, h{};
    bool seeded = false;
    for (T const* p : planes) accumulateMinMax(p, n, l, h, seeded);
    lo = seeded ? static_cast<double>(l) : std::nan("");
    hi = seeded ? static_cast<double>(h) : std::nan("");
    return true;
}

}  // namespace detail

template <typename T>
class LUTFunctorRgbDefault : public LUTFunctorRgb<T> {
public:
    void operator()(Rgba* out, Image<T> const* image) override;
};

template <typename T>
class LUTFunctorGreyDefault : public LUTFunctorGrey<T> {
public:
    void operator()(unsigned char* out, Image<T> const* image) override;
};

// 8-bit images are shown as they are. Wider ones are shifted so that negative ranges start at 127 and
// ranges above 255 start at 0, then saturated.
template <typename T>
void LUTFunctorRgbDefault<T>::operator()(Rgba* out, Image<T> const* image) {
    if (!out || !image) throw 0;
    int const n = image->width() * image->height();
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (n == 0) return;
        auto const planes = detail::displayPlanes(*image);
        std::size_t const c = planes.size();
        if (c == 1) {
            for (int i = 0; i < n; ++i) detail::setGreyColour(out[i], planes[0][i]);
        } else if (c == 3 || c == 4) {
            for (int i = 0; i < n; ++i) {
                out[i].setRed(planes[0][i]);
                out[i].setGreen(planes[1][i]);
                out[i].setBlue(planes[2][i]);
            }
            if (c == 4)
                for (int i = 0; i < n; ++i) out[i].setAlpha(planes[3][i]);
        } else {
            for (int i = 0; i < n; ++i)
                detail::setGreyColour(out[i], static_cast<unsigned char>(detail::planeMean(planes, i)));
        }
    } else {
        std::vector<T const*> planes;
        double lo = 0, hi = 0;
        if (!detail::displayRange(*image, planes, lo, hi)) return;
        double offset = 0;
        if (lo >= 0) {
            if (hi <= 255) lo = 0;
        } else {
            offset = 127;
        }
        auto shown = [lo, offset](double v) { return displayByte(v - lo + offset); };
        if (planes.size() == 1) {
            for (int i = 0; i < n; ++i) detail::setGreyColour(out[i], shown(planes[0][i]));
        } else if (planes.size() == 3) {
            for (int i = 0; i < n; ++i) {
                out[i].setRed(shown(planes[0][i]));
                out[i].setGreen(shown(planes[1][i]));
                out[i].setBlue(shown(planes[2][i]));
            }
        } else {
            for (int i = 0; i < n; ++i) detail::setGreyColour(out[i], shown(detail::planeMean(planes, i)));
        }
    }
}

// 8-bit images are shown as they are; wider ranges are stretched linearly onto 0..255.
template <typename T>
void LUTFunctorGreyDefault<T>::operator()(unsigned char* out, Image<T> const* image) {
    if (!out || !image) throw 0;
    int const n = image->width() * image->height();
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (n == 0) return;
        auto const planes = detail::displayPlanes(*image);
        if (planes.size() == 1) {
            std::memcpy(out, planes[0], static_cast<std::size_t>(n));
        } else {
            for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(detail::planeMean(planes, i));
        }
    } else {
        std::vector<T const*> planes;
        double lo = 0, hi = 0;
        if (!detail::displayRange(*image, planes, lo, hi)) return;
        double offset = 0, scale = 1;
        if (lo >= 0) {
            if (hi <= 255) lo = 0;
            else scale = 255.0 / (hi - lo);
        } else {
            offset = -lo;
            scale = 255.0 / (hi - lo);
            lo = 0;
        }
        if constexpr (!PixelTraits<T>::isInteger) offset = std::trunc(offset);
        // One of offset and lo is always 0 here, so v + (offset - lo) rounds exactly like offset + v - lo.
        double const add = offset - lo;
        if (planes.size() == 1) {
            stretchToBytes(planes[0], n, out, add, scale);
        } else {
            for (int i = 0; i < n; ++i) out[i] = displayByte((detail::planeMean(planes, i) + add) * scale);
        }
    }
}

}  // namespace quorvex

#include "imagemodel/image.h"
