#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Morphological Convex Hull": the pixel-wise minimum of the half-plane closings over a fan of
// "orientations" directions; for a binary object its convex hull, for grey images the grey analogue.
template <typename T>
class OperatorConvexHull : public ImagingOperatorDefault {
public:
    explicit OperatorConvexHull(ImagingLibrary* library);
    ~OperatorConvexHull() override = default;

    WString displayName() override { return "Morphological Convex Hull"; }
    int category() override { return CategoryMorphology; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorConvexHull<unsigned char>;

}  // namespace quorvex
