#include "operators/morphology/skeletonizer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/lookup_table.h"
#include "operators/morphology/kernels/thinning.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr int kLabelPalette = 8;

// The inner width x height pixels of a plane grown by `ring` into a plane of that size.
template <typename T>
void copyInner(ImageChannel<T> const& grown, int ring, ImageChannel<T>& plane) {
    for (int y = 0; y < plane.height; ++y)
        std::copy_n(grown.data + static_cast<std::ptrdiff_t>(y + ring) * grown.width + ring, plane.width,
                    plane.data + static_cast<std::ptrdiff_t>(y) * plane.width);
}

}  // namespace

template <typename T>
OperatorSkeletonizer<T>::OperatorSkeletonizer(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    installOutput(&imageAllocator_, "denoised image", "denoised image", TypeImage, false);
}

template <typename T>
void OperatorSkeletonizer<T>::execute() {
    startWatch();
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    auto* denoised = outputAs<Image<T>>("denoised image");
    if (out == nullptr || denoised == nullptr) throw OutputError;

    ImageChannel<T> const* first = in->channel(0);
    // The outputs are copies of the input (name and every plane); only the first plane is replaced.
    Image<T> skeleton(*in);
    int const width = skeleton.width(), height = skeleton.height();
    std::vector<T> zeros;
    ImageChannel<T> work(width, height);
    std::copy_n(planePixels(first, width, height, zeros), work.size, work.data);

    // A zero ring lets every rule read its neighbours without bounds tests.
    work.grow(1);
    T* const area1 = work.data + work.width + 1;
    thinToSkeleton(area1, width, height, work.width);
    countSkeletonNeighbours(area1, width, height, work.width);
    copyInner(work, 1, *skeleton.channels[0]);

    // The clean-up changes neighbours of neighbours: a ring of two.
    Image<T> cleaned(skeleton);
    work.grow(1);
    denoiseSkeleton(work.data + 2 * work.width + 2, width, height, work.width);
    copyInner(work, 2, *cleaned.channels[0]);

    *out = std::move(skeleton);
    *denoised = std::move(cleaned);
    LookupTable labels;
    labels.setPredefinedTable(kLabelPalette);
    out->setLookupTable(labels);
    denoised->setLookupTable(labels);
    stopWatch();
}

template class OperatorSkeletonizer<unsigned char>;

}  // namespace quorvex
