#pragma once

#include <memory>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/morphology/pixel_group.h"

namespace quorvex {

struct PixelGroupScratch;

// "Labeling": the 4-connected groups of pixels of one grey value ("object color") in a one-plane image,
// handed out as a PixelGroupVector on "labels" and drawn into a visualization image in which each group
// has its own grey value, a marked centre and a frame.
template <typename T>
class OperatorLabeling : public ImagingOperatorDefault {
public:
    explicit OperatorLabeling(ImagingLibrary* library);
    ~OperatorLabeling() override;

    WString displayName() override { return "Labeling"; }
    int category() override { return CategoryBinary; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
    GenericAllocator<PixelGroupVector> groupsAllocator_;
    IntValue objectColour_;
    // The groups of the last run; "labels" receives a copy, so the host's object outlives the operator.
    std::unique_ptr<PixelGroupVector> groups_;
    // The growth's working memory, kept for the next run.
    std::unique_ptr<PixelGroupScratch> scratch_;
};

extern template class OperatorLabeling<unsigned char>;

}  // namespace quorvex
