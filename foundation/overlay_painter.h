#pragma once

#include <vector>

#include "base/object.h"
#include "foundation/rgba.h"

namespace quorvex {

class AbstractImage;

// One drawing command as a viewer reads it. Every field starts at the value given here.
struct OverlayPrimitive {
    enum Kind : int { Point = 0, Rectangle = 1, Line = 2, Circle = 4, TimeStamp = 5, Text = 6 };

    Rgba color;
    int lineWidth = 0;
    bool filled = false;
    int kind = Point;
    int fontSize = 8;
    WString font = WString("Tahoma");
    WString text;
    bool firstFlag = false;
    bool secondFlag = false;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int radius = 0;
};

class OverlayPainterInternal {
public:
    std::vector<OverlayPrimitive> primitives;   // in drawing order
    std::vector<AbstractImage*> underlays;      // in order added, no duplicates, not owned
};

// A display list of drawing commands over underlay images; nothing here draws.
class OverlayPainter : public Object {
public:
    OverlayPainter(Object* parent = nullptr, WString const& name = WString());
    OverlayPainter(OverlayPainter const& other);
    OverlayPainter operator=(OverlayPainter const& other);
    ~OverlayPainter() override;

    void drawPoint(int x, int y, Rgba color);
    void drawRect(int x1, int y1, int x2, int y2, int lineWidth, Rgba color);
    void fillRect(int x1, int y1, int x2, int y2, Rgba color);
    void drawLine(int x1, int y1, int x2, int y2, int lineWidth, Rgba color);
    void drawCircle(int x, int y, int radius, int lineWidth, Rgba color);
    void fillCircle(int x, int y, int radius, Rgba color);
    // The viewer supplies the time; the text is not recorded.
    void drawTime(int x, int y, int size, WString const& text, Rgba color);
    void drawText(int x, int y, int size, WString const& font, WString text, Rgba color, bool firstFlag,
                  bool secondFlag);

    void clear();
    void addUnderlay(AbstractImage* image);
    void removeUnderlay(AbstractImage* image);
    int numUnderlays() const;
    AbstractImage const* underlay(int index) const;

    OverlayPainterInternal* painter() const { return d_; }

protected:
    void copy(OverlayPainter const& other);

private:
    OverlayPrimitive& append(int kind, Rgba color);

    OverlayPainterInternal* d_;
};

}  // namespace quorvex
