/*
 * Finds the connected pixels of one grey value in a one-plane image and hands out both the list of
 * groups and a picture of them. The constructor registers the parameter and ports by name and
 * execute looks them up by the same strings, so the two must change together. The search itself is
 * findPixelGroups, which works on groups_ and scratch_, members that persist from run to run.
 */
#include "operators/morphology/labeling.h"

#include <vector>

#include "operators/morphology/kernels/labeling.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {
constexpr int kDefaultObjectColour = 255;
}

template <typename T>
OperatorLabeling<T>::OperatorLabeling(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"), groups_(new PixelGroupVector),
      scratch_(new PixelGroupScratch) {
    installInt("object color", "object color", kDefaultObjectColour);
    installInput(&imageAllocator_, "input image", "input image for this operator", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "visualization image", TypeImage, false);
    installOutput(&groupsAllocator_, "labels", "labels", TypePixelGroups, false);
}

// Defined here because the header only forward-declares PixelGroupScratch, and unique_ptr needs
// the complete type to delete it.
template <typename T>
OperatorLabeling<T>::~OperatorLabeling() = default;

template <typename T>
void OperatorLabeling<T>::execute() {
    startWatch();
    auto* colour = parameterAs<IntValue>("object color");
    if (colour == nullptr) throw ParameterError;
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr || in->numChannels() > 1) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    auto* labels = outputAs<PixelGroupVector>("labels");
    if (out == nullptr || labels == nullptr) throw OutputError;

    int const width = in->width(), height = in->height();
    // Copied before any output is written, so the name holds even if one image is bound to both
    // ports.
    WString const inputName = in->name();
    objectColour_.value = colour->value;

    // Made before the plane is read: an input without planes has no size, which is the size error.
    Image<T> visualization(1, width, height, T(0));
    ImageChannel<T> const* plane = in->channel(0);
    std::vector<T> zeros;
    // "labels" receives its copy of the list as the list is made.
    findPixelGroups(planePixels(plane, width, height, zeros), width, height, width, objectColour_.value, *groups_,
                    *scratch_, visualization.channels[0]->data, width, labels);
    labels->setName(groups_->name());

    *out = std::move(visualization);
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorLabeling<unsigned char>;

}  // namespace quorvex
