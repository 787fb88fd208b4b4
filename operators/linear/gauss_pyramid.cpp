/*
 * Produces a half-size version of an image when both sides are large enough, and otherwise passes
 * it through unchanged. The size and name are read before anything is written, because input and
 * output may be the same image. In that case the small-image path has nothing to copy.
 */
#include "operators/linear/gauss_pyramid.h"

#include <vector>

#include "operators/linear/kernels/decimate.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

// A side must exceed this for the level to be reduced.
constexpr int kSmallestReduced = 8;

}  // namespace

template <typename T>
OperatorGaussPyramid<T>::OperatorGaussPyramid(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "OperatorGaussPyramid") {
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
void OperatorGaussPyramid<T>::execute() {
    startWatch();
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    int const planes = in->numChannels(), width = in->width(), height = in->height();
    WString const inputName = in->name();
    // Both sides must pass: 9 x 9 shrinks to 4 x 4, while 100 x 8 keeps its size.
    if (width > kSmallestReduced && height > kSmallestReduced) {
        // One binomial pass and every second pixel of every second row, computed only where a
        // pixel is kept.
        std::vector<T> zeros;
        // Integer division drops an odd last pixel, so 13 x 9 becomes 6 x 4. The out == in flag
        // tells writeResult that the planes read by the callback belong to the image being
        // replaced.
        writeResult(*out, out == in, planes, width / 2, height / 2, [&](Image<T>& level) {
            for (int p = 0; p < planes; ++p) {
                ImageChannel<T>& target = *level.channels[static_cast<std::size_t>(p)];
                binomialDecimate(planePixels(in->channels[static_cast<std::size_t>(p)], width, height, zeros), width,
                                 height, width, target.data, target.width);
            }
        });
    } else if (out != in) {
        *out = *in;
    }
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorGaussPyramid<unsigned char>;

}  // namespace quorvex
