#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// A new one-plane image of the source's size: the closing of the source's first plane by the half planes
// bounded by the digital lines of direction (dx, dy). The caller deletes it. int 0 when the source has
// no plane; ParameterError for the direction (0, 0), which bounds no half plane.
Image<unsigned char>* closeHalfPlane(Image<unsigned char> const& source, int dx, int dy);

// "Closing By A Half Plane": every pixel receives the lower of the two maxima found on either side of
// the digital line of direction ("dx", "dy") through it.
template <typename T>
class OperatorCloseHalfPlane : public ImagingOperatorDefault {
public:
    explicit OperatorCloseHalfPlane(ImagingLibrary* library);
    ~OperatorCloseHalfPlane() override = default;

    WString displayName() override { return "Closing By A Half Plane"; }
    int category() override { return CategoryMorphology; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorCloseHalfPlane<unsigned char>;

}  // namespace quorvex
