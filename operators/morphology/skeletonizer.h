#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Binary Skeletonizer": thins the non-zero pixels of the first plane to a skeleton one pixel wide.
// "output image" holds at each skeleton pixel the number of its skeleton neighbours; "denoised image"
// the same after spurs, junction cores and small corner artefacts are cleaned away. Other planes pass
// through; both outputs keep the input's name and show the label palette.
template <typename T>
class OperatorSkeletonizer : public ImagingOperatorDefault {
public:
    explicit OperatorSkeletonizer(ImagingLibrary* library);
    ~OperatorSkeletonizer() override = default;

    WString displayName() override { return "Binary Skeletonizer"; }
    int category() override { return CategoryBinary; }
    void execute() override;
    virtual WString pixelTypeName() { return PixelTraits<T>::name; }

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorSkeletonizer<unsigned char>;

}  // namespace quorvex
