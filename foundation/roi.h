#pragma once

#include "base/object.h"
#include "foundation/rgba.h"
#include "imagemodel/geometry.h"

namespace quorvex {

class AbstractImage;

// A region of interest over an image. The order of the virtual operations is part of the host interface.
class AbstractRoI : public Object {
public:
    AbstractRoI() : Object(nullptr, WString()) {}
    ~AbstractRoI() override = default;

    virtual bool inRoI(int x, int y) const = 0;
    virtual int numPoints() const = 0;
    virtual void greyValues(unsigned char* values, int* xs, int* ys) const = 0;
    virtual void rgbaValues(Rgba* values, int* xs, int* ys) const = 0;
    virtual void boundingBox(int& left, int& top, int& right, int& bottom) const = 0;
    virtual AbstractImage* createFrom() const = 0;
    virtual void deleteCreatedFrom(AbstractImage* image) const = 0;
};

// Columns left..right-1 of rows top..bottom-1 of an image that the region does not own.
class RoIRectangle : public AbstractRoI, public Rect<int> {
public:
    RoIRectangle(AbstractImage* image, int left, int top, int right, int bottom);
    RoIRectangle(RoIRectangle const& other);
    RoIRectangle& operator=(RoIRectangle const& other);

    bool inRoI(int x, int y) const override;
    int numPoints() const override;
    void greyValues(unsigned char* values, int* xs, int* ys) const override;
    void rgbaValues(Rgba* values, int* xs, int* ys) const override;
    void boundingBox(int& left, int& top, int& right, int& bottom) const override;
    AbstractImage* createFrom() const override;
    void deleteCreatedFrom(AbstractImage* image) const override;

    AbstractImage* image() const { return image_; }

private:
    AbstractImage* image_;
};

}  // namespace quorvex
