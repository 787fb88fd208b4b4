#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/object.h"
#include "base/wstring.h"
#include "foundation/info.h"
#include "foundation/lookup_table.h"
#include "foundation/rgba.h"
#include "imagemodel/geometry.h"
#include "imagemodel/lut_functors.h"
#include "imagemodel/matrix.h"
#include "imagemodel/pixel_traits.h"

namespace quorvex {

// The image every module exchanges. The order of the virtual operations is the calling interface
// between the libraries and the host: append, never reorder.
class AbstractImage : public Object {
public:
    AbstractImage() : Object(nullptr, WString()) {}
    ~AbstractImage() override = default;

    virtual AbstractImage* newImage(int numChannels, int width, int height) const = 0;
    virtual AbstractImage* subImage(int x, int y, int width, int height) const = 0;
    virtual int numChannels() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int bytesPerChannel() const = 0;
    virtual Rgba rgbaAt(int x, int y) const = 0;
    virtual unsigned char greyAt(int x, int y) const = 0;
    virtual void setRgba(Rgba const* pixels, int width, int height, bool alpha) = 0;
    virtual void setGrey(unsigned char const* pixels, int width, int height) = 0;
    virtual void toRgba(Rgba* out) const = 0;
    virtual void toGrey(unsigned char* out) const = 0;
    virtual WString pixelTypeName() const = 0;
    virtual ImageInfo info() const = 0;
    virtual LookupTable lookupTable() const = 0;
    virtual void setLookupTable(LookupTable const& table) = 0;
    virtual void setInfo(ImageInfo const& info) = 0;
    virtual void reserved1(int) = 0;
    virtual void reserved2(int) = 0;
    virtual std::vector<int> intList() const = 0;
};

// A stack of equally sized planes of T with display conversion. Errors are plain ints: 0 for a plane
// index out of range, 1 for a non-positive size where planes are to be made.
template <typename T>
class Image : public AbstractImage {
    static_assert(PixelType<T>, "images exist for unsigned char, short, int, float and double");

public:
    std::vector<ImageChannel<T>*> channels;
    std::vector<int> intValues;
    Resolution<double> resolution;
    LUTFunctorRgb<T>* rgbFunctor = nullptr;
    LUTFunctorGrey<T>* greyFunctor = nullptr;
    ImageInfo imageInfo;
    LookupTable colorTable;

    Image() { newFunctors(); }

    Image(int numChannels, int w, int h, T fill) { create(numChannels, w, h, fill); }

    explicit Image(ImageChannel<T> const& plane) {
        if (!plane.hasPixels()) throw 1;
        auto copy = std::make_unique<ImageChannel<T>>(plane);
        copy->setName("Matrix");
        channels.push_back(copy.release());
        try {
            newFunctors();
        } catch (...) {
            clear();
            throw;
        }
    }

    // Name and pixels; display functors fresh, information record and colour table default.
    Image(Image const& other) : AbstractImage() {
        setName(other.name());
        channels = copyPlanes(other);
        try {
            newFunctors();
        } catch (...) {
            clear();
            throw;
        }
    }

    // Same result as the copy, but the planes are taken over instead of copied; other keeps none.
    Image(Image&& other) : AbstractImage() {
        setName(other.name());
        if (!takePlanes(other)) channels = copyPlanes(other);
        try {
            newFunctors();
        } catch (...) {
            clear();
            throw;
        }
    }

    ~Image() override { clear(); }

    // With at least one plane, a non-positive size throws int 1 before any plane is made and leaves the
    // image with no plane and no display functors.
    void create(int numChannels, int w, int h, T const& fill) {
        clear();
        if (numChannels > 0) {
            int const count = detail::planeSize(w, h);
            try {
                channels.reserve(static_cast<std::size_t>(numChannels));
                for (int c = 0; c < numChannels; ++c) {
                    auto plane = std::make_unique<ImageChannel<T>>();
                    plane->resize(w, h);
                    std::fill_n(plane->data, count, fill);
                    channels.push_back(plane.release());
                }
            } catch (...) {
                clear();
                throw;
            }
        }
        newFunctors();
    }

    // numChannels planes without storage; the caller sizes each.
    void create(int numChannels) {
        clear();
        for (int c = 0; c < numChannels; ++c) {
            auto plane = std::make_unique<ImageChannel<T>>();
            channels.push_back(plane.get());
            plane.release();
        }
        newFunctors();
    }

    // Planes and display functors go; name, information record and colour table stay.
    void clear() {
        for (auto* plane : channels) delete plane;
        channels.clear();
        delete rgbFunctor;
        delete greyFunctor;
        rgbFunctor = nullptr;
        greyFunctor = nullptr;
    }

    // Name and pixels of other; this image's information record, colour table and resolution stay.
    // On failure the image is left as it was.
    void assign(Image const& other) {
        if (this == &other) return;
        std::vector<ImageChannel<T>*> planes = copyPlanes(other);
        LUTFunctorRgb<T>* rgb = nullptr;
        LUTFunctorGrey<T>* grey = nullptr;
        try {
            rgb = new LUTFunctorRgbDefault<T>();
            grey = new LUTFunctorGreyDefault<T>();
        } catch (...) {
            delete rgb;
            for (auto* plane : planes) delete plane;
            throw;
        }
        setName(other.name());
        clear();
        channels = std::move(planes);
        rgbFunctor = rgb;
        greyFunctor = grey;
    }

    Image& operator=(Image const& other) {
        assign(other);
        return *this;
    }

    // Same result as assign, but the planes of a temporary are taken over instead of copied, so an
    // operator can hand its result to the output image without copying the pixels.
    Image& operator=(Image&& other) {
        if (this == &other) return *this;
        if (!planesTransferable(other)) {
            assign(other);
            return *this;
        }
        auto* rgb = new LUTFunctorRgbDefault<T>();
        LUTFunctorGrey<T>* grey = nullptr;
        try {
            grey = new LUTFunctorGreyDefault<T>();
        } catch (...) {
            delete rgb;
            throw;
        }
        setName(other.name());
        clear();
        takePlanes(other);
        rgbFunctor = rgb;
        greyFunctor = grey;
        return *this;
    }

    // Columns x0..x1-1 of rows y0..y1-1 of every plane, clipped to the image: empty name, default
    // information record and colour table. int 1 when an image with planes keeps no pixel.
    Image region(int x0, int y0, int x1, int y1) const {
        Image out;
        out.channels.reserve(channels.size());
        for (auto const* plane : channels) {
            if (!plane) throw 0;
            auto cut = std::make_unique<ImageChannel<T>>(plane->region(x0, y0, x1, y1));
            out.channels.push_back(cut.get());
            cut.release();
        }
        return out;
    }

    ImageChannel<T>* channel(int index) {
        if (static_cast<unsigned>(index) >= channels.size()) throw 0;
        return channels[static_cast<std::size_t>(index)];
    }
    ImageChannel<T> const* channel(int index) const {
        if (static_cast<unsigned>(index) >= channels.size()) throw 0;
        return channels[static_cast<std::size_t>(index)];
    }

    AbstractImage* newImage(int numChannels, int w, int h) const override {
        return new Image(numChannels, w, h, T(0));
    }

    // Negative x, y start at 0; a negative width or height reaches to the image's edge.
    AbstractImage* subImage(int x, int y, int w, int h) const override {
        x = std::max(x, 0);
        y = std::max(y, 0);
        std::int64_t const x1 = w < 0 ? width() : std::min<std::int64_t>(std::int64_t{x} + w, width());
        std::int64_t const y1 = h < 0 ? height() : std::min<std::int64_t>(std::int64_t{y} + h, height());
        return new Image(region(x, y, static_cast<int>(x1), static_cast<int>(y1)));
    }

    int numChannels() const override { return static_cast<int>(channels.size()); }
    int width() const override { return channels.empty() || !channels[0] ? 0 : channels[0]->width; }
    int height() const override { return channels.empty() || !channels[0] ? 0 : channels[0]->height; }
    int bytesPerChannel() const override {
        return static_cast<int>(static_cast<std::size_t>(height()) * static_cast<std::size_t>(width()) * sizeof(T));
    }

    Rgba rgbaAt(int, int) const override { return Rgba(); }
    unsigned char greyAt(int, int) const override { return 0; }

    // Red, green, blue (and alpha) bytes into planes 0 to 2 (3), unscaled.
    void setRgba(Rgba const* pixels, int w, int h, bool alpha) override {
        if (!pixels) return;
        create(alpha ? 4 : 3, w, h, T(0));
        int const n = channels[0]->size;
        T* r = channels[0]->data;
        T* g = channels[1]->data;
        T* b = channels[2]->data;
        for (int i = 0; i < n; ++i) {
            r[i] = static_cast<T>(pixels[i].red());
            g[i] = static_cast<T>(pixels[i].green());
            b[i] = static_cast<T>(pixels[i].blue());
        }
        if (alpha) {
            T* a = channels[3]->data;
            for (int i = 0; i < n; ++i) a[i] = static_cast<T>(pixels[i].alpha());
        }
    }

    void setGrey(unsigned char const* pixels, int w, int h) override {
        if (!pixels) return;
        create(1, w, h, T(0));
        T* p = channels[0]->data;
        int const n = channels[0]->size;
        if constexpr (std::is_same_v<T, unsigned char>) std::memcpy(p, pixels, static_cast<std::size_t>(n));
        else
            for (int i = 0; i < n; ++i) p[i] = static_cast<T>(pixels[i]);
    }

    // Never lets an exception out: a failing conversion leaves out as it was.
    void toRgba(Rgba* out) const override {
        if (!out || !rgbFunctor) return;
        try {
            (*rgbFunctor)(out, this);
        } catch (...) {
        }
    }

    void toGrey(unsigned char* out) const override {
        if (!out || !greyFunctor) return;
        try {
            (*greyFunctor)(out, this);
        } catch (...) {
        }
    }

    WString pixelTypeName() const override { return WString(PixelTraits<T>::name); }
    ImageInfo info() const override { return imageInfo; }
    LookupTable lookupTable() const override { return colorTable; }
    void setLookupTable(LookupTable const& table) override { colorTable = table; }
    void setInfo(ImageInfo const& info) override { imageInfo = info; }
    void reserved1(int) override {}
    void reserved2(int) override {}
    std::vector<int> intList() const override { return intValues; }

    virtual Image* reserved3(int) { return this; }
    // The same text as getClassName() of such an image.
    virtual WString className() const { return WString(typeid(Image).name()); }

private:
    void newFunctors() {
        rgbFunctor = new LUTFunctorRgbDefault<T>();
        try {
            greyFunctor = new LUTFunctorGreyDefault<T>();
        } catch (...) {
            delete rgbFunctor;
            rgbFunctor = nullptr;
            throw;
        }
    }

    // Planes can change hands when they are what copyPlanes would make of them: all of plane 0's size
    // and with storage (their border records are reset).
    static bool planesTransferable(Image const& other) {
        int const w = other.width(), h = other.height();
        for (auto const* plane : other.channels)
            if (!plane || !plane->hasPixels() || plane->width != w || plane->height != h) return false;
        return true;
    }

    bool takePlanes(Image& other) {
        if (!planesTransferable(other)) return false;
        channels = std::move(other.channels);
        other.channels.clear();
        for (auto* plane : channels) {
            plane->border = Rect<int>();
            plane->setName("Matrix");
        }
        return true;
    }

    // Planes of other's width and height holding its pixels (zero where a plane has none), no border.
    static std::vector<ImageChannel<T>*> copyPlanes(Image const& other) {
        std::vector<ImageChannel<T>*> planes;
        try {
            int const w = other.width(), h = other.height();
            planes.reserve(other.channels.size());
            for (auto const* source : other.channels) {
                if (!source) throw 0;
                auto plane = std::make_unique<ImageChannel<T>>();
                plane->resize(w, h);
                if (source->hasPixels() && source->width == w && source->height == h)
                    std::memcpy(plane->data, source->data, static_cast<std::size_t>(plane->size) * sizeof(T));
                else
                    plane->fill(T(0));
                planes.push_back(plane.release());
            }
        } catch (...) {
            for (auto* plane : planes) delete plane;
            throw;
        }
        return planes;
    }
};

// Calls f with the concrete Image<T>* of an image of one of the five pixel types; false (f not called)
// for a null pointer or another kind of image. Lets an operator pick its pixel type once per run.
template <typename F>
bool dispatchPixelType(AbstractImage* image, F&& f) {
    bool done = false;
    forEachPixelType([&]<typename T>(std::type_identity<T>) {
        if (done) return;
        if (auto* typed = dynamic_cast<Image<T>*>(image)) {
            f(typed);
            done = true;
        }
    });
    return done;
}

template <typename F>
bool dispatchPixelType(AbstractImage const* image, F&& f) {
    bool done = false;
    forEachPixelType([&]<typename T>(std::type_identity<T>) {
        if (done) return;
        if (auto const* typed = dynamic_cast<Image<T> const*>(image)) {
            f(typed);
            done = true;
        }
    });
    return done;
}

}  // namespace quorvex
