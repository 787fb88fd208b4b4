/*
 * Stretches the contrast of images with one or three planes by measuring each plane's extremes and
 * running a pixel operator whose equalizer functor takes them as thresholds. Functor, pixel
 * operator and port bindings are set up once in execute() and shared by all planes; the stretch
 * lambda renews thresholds and ports before each run. A single plane goes straight to the output,
 * three are gathered in a separate image first.
 */
#include "plugin/auto_contrast.h"

#include <utility>

#include "plugin/operator_support.h"
#include "plugin/pixel_operator.h"

namespace quorvex {

template <typename T>
OperatorAutoContrast<T>::OperatorAutoContrast(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
void OperatorAutoContrast<T>::execute() {
    startWatch();
    auto* in = inputAs<Image<T>>("input image");
    auto* out = outputAs<Image<T>>("output image");
    if (in == nullptr || (in->numChannels() != 1 && in->numChannels() != 3)) throw InputError;
    if (out == nullptr) throw OutputError;
    for (ImageChannel<T> const* c : in->channels)
        if (c == nullptr) throw 0;  // the image model's plane error, as an image copy reports it

    // Copied before anything is written, so the name is still known if input and output are one
    // image.
    WString const inputName = in->name();
    UEqualizerFunctor<T> equalizer;
    ImagingPixelOperator<T> transformer(nullptr);
    PortBindings bind(transformer);
    bind.parameter("transform functor", &equalizer);

    // The equalizer stretches [min, max] of a plane onto [0, 255]; a flat plane keeps its values.
    auto stretch = [&](ImageChannel<T> const& plane, Image<T>* source, Image<T>* target) {
        // Measured before the transformer runs, because source and target can be the same image.
        Histogram<T> const h = plane.histogram();
        ByteValue low(static_cast<unsigned char>(h.minValue));
        ByteValue high(static_cast<unsigned char>(h.maxValue));
        equalizer.setParameter("threshold1", &low);
        equalizer.setParameter("threshold2", &high);
        bind.input("input image", source);
        bind.output("output image", target);
        transformer.execute();
    };

    if (in->numChannels() == 1) {
        stretch(*in->channels[0], in, out);
    } else {
        // The output is replaced only after all three planes are done, so no input plane is
        // overwritten before it is read. Each plane has its own limits: if the first spans 50..100
        // and the second 0..255, the first maps 50 to 0 and 100 to 255 while the second keeps its
        // values.
        Image<T> result(3, in->width(), in->height(), T(0));
        for (int p = 0; p < 3; ++p) {
            Image<T> plane(*in->channels[p]);
            stretch(*plane.channels[0], &plane, &plane);
            result.channels[p]->copyData(*plane.channels[0]);
        }
        *out = std::move(result);
    }
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorAutoContrast<unsigned char>;

}  // namespace quorvex
