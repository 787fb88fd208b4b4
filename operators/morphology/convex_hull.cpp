/*
 * Builds the grey-level convex hull of the input's first plane by handing it to
 * morphologicalConvexHull with the number of orientations. The result grows in a local image and
 * is moved to the output only when complete, so an output that is also the input stays readable
 * until then.
 */
#include "operators/morphology/convex_hull.h"

#include <vector>

#include "operators/morphology/kernels/half_plane.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {
constexpr int kDefaultOrientations = 16;
}

template <typename T>
OperatorConvexHull<T>::OperatorConvexHull(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installInt("orientations", "the number of orientations", kDefaultOrientations);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
void OperatorConvexHull<T>::execute() {
    startWatch();
    auto* orientations = parameterAs<IntValue>("orientations");
    // At least one direction is required, because the hull is a minimum over directions and has no
    // meaning over none.
    if (orientations == nullptr || orientations->value < 1) throw ParameterError;
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    ImageChannel<T> const* plane = in->channel(0);
    int const width = in->width(), height = in->height();
    // Must precede the move into the output, which could replace the name along with the pixels.
    WString const inputName = in->name();
    // The minimum is folded into one image as the closings come, instead of keeping one per direction.
    Image<T> hull(1, width, height, T(0));
    // Backs the plane when it has no storage, so it has to outlive the kernel call.
    std::vector<T> zeros;
    morphologicalConvexHull(planePixels(plane, width, height, zeros), width, height, width, orientations->value,
                            hull.channels[0]->data, width);
    *out = std::move(hull);
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorConvexHull<unsigned char>;

}  // namespace quorvex
