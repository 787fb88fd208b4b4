/*
 * Overlays an orientation field on an image, taking direction and coherence from two further
 * images of the same width and height. execute() validates all slots and sizes, draws into a
 * private copy of the input and moves that copy to the output as its last change to pixels.
 */
#include "plugin/vector_field_generator.h"

#include <utility>
#include <vector>

#include "plugin/kernels/orientation_field.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr int kBlock = 15;
constexpr int kOrientations = 180;

}  // namespace

template <typename T>
OperatorVectorFieldGenerator<T>::OperatorVectorFieldGenerator(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "Vector Field Generator") {
    installInput(&imageAllocator_, "input image", "output image", TypeImage, false);
    installInput(&imageAllocator_, "orientation image", "output image", TypeImage, false);
    installInput(&imageAllocator_, "coherence image", "output image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    installInt("color", "draw color", 5);
}

template <typename T>
void OperatorVectorFieldGenerator<T>::execute() {
    startWatch();
    auto* color = parameterAs<IntValue>("color");
    if (color == nullptr) throw ParameterError;
    auto* in = inputAs<Image<T>>("input image");
    auto* orientation = inputAs<Image<T>>("orientation image");
    auto* coherence = inputAs<Image<T>>("coherence image");
    // The three inputs are all required; a missing one is reported before the output is looked at.
    if (!in || !orientation || !coherence) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;
    int const width = in->width(), height = in->height();
    // The maps are read at the input's pixels.
    if (orientation->width() != width || orientation->height() != height || coherence->width() != width ||
        coherence->height() != height)
        throw ParameterError;

    // Drawing in a separate image keeps *out unassigned if something throws on the way. The inputs
    // are last used before the final move, so the output slot may name one of them.
    Image<T> copy(*in);
    ImageChannel<T>* target = copy.channel(0);
    ImageChannel<T> const* orientations = orientation->channel(0);
    ImageChannel<T> const* coherences = coherence->channel(0);
    // An input whose first plane has no pixels skips the drawing, and its copy still becomes the
    // output.
    if (target->hasPixels()) {
        // Each map gets its own buffer because both planes are in use during the same call.
        std::vector<T> zerosOrientation, zerosCoherence;
        // The colour is narrowed to a byte, so values outside 0 to 255 wrap: 300 draws as 44.
        drawOrientationField(target->data, planePixels(orientations, width, height, zerosOrientation),
                             planePixels(coherences, width, height, zerosCoherence), width, height, kBlock,
                             static_cast<unsigned char>(color->value), kOrientations);
    }
    *out = std::move(copy);
    setOutputName(out, createOutputPrefix(nullptr), WString());
    stopWatch();
}

template class OperatorVectorFieldGenerator<unsigned char>;

}  // namespace quorvex
