/*
 * Filters plane 0 with a fixed separable kernel and stores the response as a grey image of the
 * same size. The ports, the plane and its size are all checked before setGrey, the first write of
 * pixels to the output.
 */
#include "operators/linear/gabor_separable.h"

#include <vector>

#include "operators/linear/kernels/separable_gabor.h"
#include "plugin/operator_support.h"

namespace quorvex {

OperatorGaborSeparable::OperatorGaborSeparable(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

void OperatorGaborSeparable::execute() {
    startWatch();
    auto* in = inputAs<Image<unsigned char>>("input image");
    if (in == nullptr) throw InputError;
    auto* out = outputAs<Image<unsigned char>>("output image");
    if (out == nullptr) throw OutputError;
    ImageChannel<unsigned char> const* source = in->channel(0);
    if (source == nullptr) throw 0;  // an empty plane slot: the image model's plane error
    int const width = source->width, height = source->height;
    if (width <= 0 || height <= 0) throw 1;

    std::vector<unsigned char> zeros;
    // The vector is declared out here so that any storage planePixels places in it lives as long
    // as the pointer.
    unsigned char const* pixels = planePixels(source, width, height, zeros);
    // A separate buffer keeps the source pixels intact while they are read, even if both ports
    // hold one image.
    std::vector<unsigned char> result(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    fixedGaborSeparable(pixels, width, width, height, result.data());
    out->setGrey(result.data(), width, height);
    stopWatch();
}

}  // namespace quorvex
