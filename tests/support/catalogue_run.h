#pragma once

// Runs catalogue operators from their defaults as a host would: every empty port gets a fresh
// object of its allocator (input images filled with given grey values) and every empty selectable
// its first choice.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/overlay_painter.h"
#include "support/host.h"

namespace qvtest {

struct Bound {
    std::vector<std::pair<ObjectAllocator*, Object*>> made;
    ~Bound() {
        for (auto [alloc, object] : made) alloc->destroy(object);
    }
};

// A display name as a test name: every character but letters and digits becomes '_'.
inline std::string testNameOf(std::string const& displayName) {
    std::string id;
    for (char c : displayName) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

// Binds a fresh object to every empty port and the first choice to every empty selectable.
inline void bindAll(ImagingOperator& op, Bound& bound, std::vector<unsigned char> const& grey, int w, int h) {
    auto fill = [&](OperatorProperty* p, auto set) {
        if (p->object() != nullptr) return;
        if (p->isSelectable()) {
            set(p->name(), p->selectable(0));
            return;
        }
        ASSERT_NE(p->allocator(), nullptr) << p->name().toUtf8();
        Object* o = p->allocator()->create();
        bound.made.emplace_back(p->allocator(), o);
        if (auto* image = dynamic_cast<AbstractImage*>(o); image && p->pclass() == ClassInput)
            image->setGrey(grey.data(), w, h);
        set(p->name(), o);
    };
    for (int i = 0; i < op.numParameters(); ++i)
        fill(op.parameter(i), [&](WString const& k, Object* o) { op.setParameter(k, o); });
    for (int i = 0; i < op.numInputs(); ++i)
        fill(op.input(i), [&](WString const& k, Object* o) { op.setInput(k, o); });
    for (int i = 0; i < op.numOutputs(); ++i)
        fill(op.output(i), [&](WString const& k, Object* o) { op.setOutput(k, o); });
}

// An image as its pixels are stored: every plane, each pixel's bytes. Equal bytes are equal pixels,
// NaN included; unlike display colours nothing is rounded away.
struct RawPlane {
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;
    bool operator==(RawPlane const&) const = default;
};

struct RawImage {
    std::string pixelType;
    std::vector<RawPlane> planes;
    bool operator==(RawImage const&) const = default;
};

namespace detail {

template <typename T>
bool readPlanes(Object* object, RawImage& raw) {
    auto* image = dynamic_cast<Image<T>*>(object);
    if (!image) return false;
    raw.pixelType = PixelTraits<T>::name;
    for (ImageChannel<T> const* c : image->channels) {
        RawPlane plane{c->data ? c->width : 0, c->data ? c->height : 0, {}};
        if (c->data) {
            auto const* first = reinterpret_cast<unsigned char const*>(c->data);
            plane.bytes.assign(first, first + sizeof(T) * static_cast<std::size_t>(c->width) * c->height);
        }
        raw.planes.push_back(std::move(plane));
    }
    return true;
}

template <typename T>
std::string pixelText(RawPlane const& p, std::size_t i) {
    T v;
    std::memcpy(&v, p.bytes.data() + i * sizeof(T), sizeof(T));
    std::ostringstream os;
    os.precision(17);
    os << +v;
    return os.str();
}

}  // namespace detail

// The raw pixels of an image of any of the five pixel types; nothing for another object.
inline std::optional<RawImage> rawPixels(Object* object) {
    RawImage raw;
    if (detail::readPlanes<unsigned char>(object, raw) || detail::readPlanes<short>(object, raw) ||
        detail::readPlanes<int>(object, raw) || detail::readPlanes<float>(object, raw) ||
        detail::readPlanes<double>(object, raw))
        return raw;
    return std::nullopt;
}

// Where two raw images first differ, with both pixel values; empty when they are equal.
inline std::string rawDifference(RawImage const& a, RawImage const& b) {
    if (a.pixelType != b.pixelType) return "pixel types " + a.pixelType + " and " + b.pixelType;
    if (a.planes.size() != b.planes.size())
        return std::to_string(a.planes.size()) + " planes and " + std::to_string(b.planes.size());
    for (std::size_t c = 0; c < a.planes.size(); ++c) {
        RawPlane const& p = a.planes[c];
        RawPlane const& q = b.planes[c];
        std::string const plane = "plane " + std::to_string(c) + ": ";
        if (p.width != q.width || p.height != q.height)
            return plane + std::to_string(p.width) + "x" + std::to_string(p.height) + " and " +
                   std::to_string(q.width) + "x" + std::to_string(q.height);
        std::size_t const size = p.bytes.size() / std::max<std::size_t>(1, p.width * std::size_t(p.height));
        for (std::size_t i = 0; size > 0 && i < p.bytes.size() / size; ++i) {
            if (std::memcmp(p.bytes.data() + i * size, q.bytes.data() + i * size, size) == 0) continue;
            auto text = [&](RawPlane const& r) {
                if (a.pixelType == "unsigned char") return detail::pixelText<unsigned char>(r, i);
                if (a.pixelType == "short") return detail::pixelText<short>(r, i);
                if (a.pixelType == "int") return detail::pixelText<int>(r, i);
                if (a.pixelType == "float") return detail::pixelText<float>(r, i);
                return detail::pixelText<double>(r, i);
            };
            return plane + "pixel (" + std::to_string(i % std::size_t(p.width)) + "," +
                   std::to_string(i / std::size_t(p.width)) + ") " + text(p) + " and " + text(q);
        }
    }
    return {};
}

// An overlay output as text, one drawing command a line with every field, and its underlays'
// sizes: equal texts are equal display lists. Nothing for another object.
inline std::optional<std::string> overlayText(Object* object) {
    auto* overlay = dynamic_cast<OverlayPainter*>(object);
    if (!overlay || !overlay->painter()) return std::nullopt;
    std::ostringstream os;
    for (OverlayPrimitive const& p : overlay->painter()->primitives)
        os << p.kind << " " << p.color.word() << " " << p.lineWidth << " " << p.filled << " " << p.fontSize << " "
           << p.font.toUtf8() << " [" << p.text.toUtf8() << "] " << p.firstFlag << p.secondFlag << " " << p.x1 << ","
           << p.y1 << " " << p.x2 << "," << p.y2 << " r" << p.radius << "\n";
    for (int i = 0; i < overlay->numUnderlays(); ++i) {
        AbstractImage const* u = overlay->underlay(i);
        os << "underlay " << (u ? u->width() : -1) << "x" << (u ? u->height() : -1) << "\n";
    }
    return os.str();
}

// Failure messages show an image by its type and plane sizes, not its bytes.
inline void PrintTo(RawImage const& image, std::ostream* os) {
    *os << image.pixelType << " image of " << image.planes.size() << " planes";
    if (!image.planes.empty()) *os << " " << image.planes[0].width << "x" << image.planes[0].height;
}

}  // namespace qvtest
