/*
 * Computes the closing of an image's first plane by half planes and wraps it as an operator. The
 * free function hands plane and direction to the kernel foldHalfPlaneClosing, which folds into a
 * fresh one-plane image. The operator checks its ports, calls that function, then moves the new
 * image into the output, so the input is never written while it is being read.
 */
#include "operators/morphology/close_half_plane.h"

#include <memory>
#include <vector>

#include "operators/morphology/kernels/half_plane.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {
constexpr int kDefaultDirection = 21;
}

Image<unsigned char>* closeHalfPlane(Image<unsigned char> const& source, int dx, int dy) {
    if (dx == 0 && dy == 0) throw ImagingOperator::ParameterError;
    ImageChannel<unsigned char> const* plane = source.channel(0);
    int const width = source.width(), height = source.height();
    // The start value 255 is neutral for a minimum: the first closing folded in replaces it.
    auto result = std::make_unique<Image<unsigned char>>(1, width, height, 255);
    // Declared here because planePixels may return a pointer into it, which must stay valid
    // through the fold.
    std::vector<unsigned char> zeros;
    foldHalfPlaneClosing(planePixels(plane, width, height, zeros), width, height, width, dx, dy,
                         result->channels[0]->data, width);
    return result.release();
}

template <typename T>
OperatorCloseHalfPlane<T>::OperatorCloseHalfPlane(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installInt("dx", "the width of the convolution window", kDefaultDirection);
    installInt("dy", "the height of the convolution window", kDefaultDirection);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
void OperatorCloseHalfPlane<T>::execute() {
    startWatch();
    auto* dx = parameterAs<IntValue>("dx");
    auto* dy = parameterAs<IntValue>("dy");
    if (dx == nullptr || dy == nullptr || (dx->value == 0 && dy->value == 0)) throw ParameterError;
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    // Copied before the move below, so the old name survives when input and output are the same
    // image.
    WString const inputName = in->name();
    std::unique_ptr<Image<T>> const closed(closeHalfPlane(*in, dx->value, dy->value));
    *out = std::move(*closed);
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorCloseHalfPlane<unsigned char>;

}  // namespace quorvex
