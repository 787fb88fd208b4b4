#include "foundation/roi.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "imagemodel/image.h"

namespace quorvex {

RoIRectangle::RoIRectangle(AbstractImage* image, int left, int top, int right, int bottom)
    : Rect<int>(left, right, top, bottom), image_(image) {}

RoIRectangle::RoIRectangle(RoIRectangle const& other) : AbstractRoI(other), Rect<int>(other), image_(other.image_) {}

RoIRectangle& RoIRectangle::operator=(RoIRectangle const& other) {
    Object::operator=(other);
    Rect<int>::operator=(other);
    image_ = other.image_;
    return *this;
}

bool RoIRectangle::inRoI(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }

// An empty or inverted rectangle holds no point; the count saturates rather than overflow.
int RoIRectangle::numPoints() const {
    std::int64_t const w = std::int64_t{right} - left, h = std::int64_t{bottom} - top;
    if (w <= 0 || h <= 0) return 0;
    return static_cast<int>(std::min<std::int64_t>(w * h, INT_MAX));
}

void RoIRectangle::greyValues(unsigned char*, int*, int*) const {}
void RoIRectangle::rgbaValues(Rgba*, int*, int*) const {}

void RoIRectangle::boundingBox(int& l, int& t, int& r, int& b) const {
    l = left;
    t = top;
    r = right;
    b = bottom;
}

namespace {

// The module's own byte, short and float images are cut with their pixel values. Class names are
// compared as texts because the image may come from another module.
template <typename T>
AbstractImage* cutIfOfType(AbstractImage const& image, int x0, int y0, int x1, int y1) {
    if (std::strcmp(image.getClassName(), typeid(Image<T>).name()) != 0) return nullptr;
    return new Image<T>(static_cast<Image<T> const&>(image).region(x0, y0, x1, y1));
}

// Rows y0..y1-1, columns x0..x1-1 of a whole-image buffer whose rows are `width` apart.
template <typename P>
std::vector<P> cutRows(std::vector<P> const& whole, int width, int x0, int y0, int x1, int y1) {
    std::vector<P> part;
    part.reserve(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        auto const row = whole.begin() + static_cast<std::ptrdiff_t>(y) * width;
        part.insert(part.end(), row + x0, row + x1);
    }
    return part;
}

}  // namespace

// Other images are cut from their display values: three planes as colours, any other count as grey,
// so the result holds 0..255, not the source's pixel values. The rectangle is clipped to the image;
// nothing left is int 1.
AbstractImage* RoIRectangle::createFrom() const {
    if (!image_) return nullptr;
    AbstractImage const& image = *image_;
    int const w = image.width(), h = image.height();
    int const x0 = std::max(left, 0), x1 = std::min(right, w);
    int const y0 = std::max(top, 0), y1 = std::min(bottom, h);
    if (x1 <= x0 || y1 <= y0) throw 1;
    if (AbstractImage* cut = cutIfOfType<unsigned char>(image, x0, y0, x1, y1)) return cut;
    if (AbstractImage* cut = cutIfOfType<short>(image, x0, y0, x1, y1)) return cut;
    if (AbstractImage* cut = cutIfOfType<float>(image, x0, y0, x1, y1)) return cut;

    std::size_t const n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (image.numChannels() == 3) {
        std::vector<Rgba> whole(n);
        image.toRgba(whole.data());
        std::vector<Rgba> const part = cutRows(whole, w, x0, y0, x1, y1);
        AbstractImage* out = image.newImage(3, x1 - x0, y1 - y0);
        out->setRgba(part.data(), x1 - x0, y1 - y0, false);
        return out;
    }
    std::vector<unsigned char> whole(n);
    image.toGrey(whole.data());
    std::vector<unsigned char> const part = cutRows(whole, w, x0, y0, x1, y1);
    AbstractImage* out = image.newImage(1, x1 - x0, y1 - y0);
    out->setGrey(part.data(), x1 - x0, y1 - y0);
    return out;
}

// Never the region's own image: that belongs to the caller.
void RoIRectangle::deleteCreatedFrom(AbstractImage* image) const {
    if (image && image != image_) delete image;
}

}  // namespace quorvex
