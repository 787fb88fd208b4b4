/*
 * Records drawing commands and underlay images for a viewer to read later through painter(). Each
 * draw or fill call goes through append(), which adds a primitive with default fields, and then
 * sets the fields its kind needs. Commands stay in call order. The lists belong to the painter and
 * are copied with it, while the underlay images are only pointed to.
 */
#include "foundation/overlay_painter.h"

#include <algorithm>

#include "foundation/checked.h"

namespace quorvex {

OverlayPainter::OverlayPainter(Object* parent, WString const& name)
    : Object(parent, name), d_(new OverlayPainterInternal) {}

// The copy has its own lists but points to the same underlay images; it gets no parent and an
// empty name.
OverlayPainter::OverlayPainter(OverlayPainter const& other)
    : Object(nullptr, WString()), d_(new OverlayPainterInternal(*other.d_)) {}

OverlayPainter OverlayPainter::operator=(OverlayPainter const& other) {
    copy(other);
    return *this;
}

OverlayPainter::~OverlayPainter() { delete d_; }

void OverlayPainter::copy(OverlayPainter const& other) {
    if (this != &other) *d_ = *other.d_;
}

// The returned reference holds only until the next append, since the vector may then move its
// elements. Callers finish filling the primitive before adding another.
OverlayPrimitive& OverlayPainter::append(int kind, Rgba color) {
    OverlayPrimitive& p = d_->primitives.emplace_back();
    p.kind = kind;
    p.color = color;
    return p;
}

void OverlayPainter::drawPoint(int x, int y, Rgba color) {
    OverlayPrimitive& p = append(OverlayPrimitive::Point, color);
    p.x1 = x;
    p.y1 = y;
}

void OverlayPainter::drawRect(int x1, int y1, int x2, int y2, int lineWidth, Rgba color) {
    OverlayPrimitive& p = append(OverlayPrimitive::Rectangle, color);
    // The corners are stored as passed, neither sorted nor clipped.
    p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
    p.lineWidth = lineWidth;
}

void OverlayPainter::fillRect(int x1, int y1, int x2, int y2, Rgba color) {
    OverlayPrimitive& p = append(OverlayPrimitive::Rectangle, color);
    p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
    // Fill and outline share one kind, so this flag tells them apart; lineWidth stays at its
    // default of 0.
    p.filled = true;
}

void OverlayPainter::drawLine(int x1, int y1, int x2, int y2, int lineWidth, Rgba color) {
    OverlayPrimitive& p = append(OverlayPrimitive::Line, color);
    p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
    p.lineWidth = lineWidth;
}

void OverlayPainter::drawCircle(int x, int y, int radius, int lineWidth, Rgba color) {
    OverlayPrimitive& p = append(OverlayPrimitive::Circle, color);
    p.x1 = x, p.y1 = y;
    p.radius = radius;
    p.lineWidth = lineWidth;
}

void OverlayPainter::fillCircle(int x, int y, int radius, Rgba color) {
    OverlayPrimitive& p = append(OverlayPrimitive::Circle, color);
    p.x1 = x, p.y1 = y;
    p.radius = radius;
    p.filled = true;
}

// The font also keeps its default, as only position, size and colour are taken from the call.
void OverlayPainter::drawTime(int x, int y, int size, WString const&, Rgba color) {
    OverlayPrimitive& p = append(OverlayPrimitive::TimeStamp, color);
    p.x1 = x, p.y1 = y;
    p.fontSize = size;
}

void OverlayPainter::drawText(int x, int y, int size, WString const& font, WString text, Rgba color,
                              bool firstFlag, bool secondFlag) {
    OverlayPrimitive& p = append(OverlayPrimitive::Text, color);
    p.x1 = x, p.y1 = y;
    p.fontSize = size;
    p.font = font;
    p.text = std::move(text);
    p.firstFlag = firstFlag;
    p.secondFlag = secondFlag;
}

// Drops the commands and the underlay pointers together; the images themselves are not deleted.
void OverlayPainter::clear() {
    d_->primitives.clear();
    d_->underlays.clear();
}

void OverlayPainter::addUnderlay(AbstractImage* image) {
    auto& u = d_->underlays;
    // Adding an image again keeps its first position. To move it to the end, remove it first.
    if (std::find(u.begin(), u.end(), image) == u.end()) u.push_back(image);
}

void OverlayPainter::removeUnderlay(AbstractImage* image) {
    auto& u = d_->underlays;
    // An image that is not in the list leaves it unchanged; the others keep their order.
    u.erase(std::remove(u.begin(), u.end(), image), u.end());
}

int OverlayPainter::numUnderlays() const { return static_cast<int>(d_->underlays.size()); }

AbstractImage const* OverlayPainter::underlay(int index) const {
    // An index at or past the end gives null, so an empty list returns null for index 0; a
    // negative one goes on to checkedAt().
    if (index >= numUnderlays()) return nullptr;
    return checkedAt(d_->underlays, index);
}

}  // namespace quorvex
