/*
 * Runs one chosen unary functor over the planes of an image. The constructor registers the functor
 * members as choices of a single selectable parameter and adds the image slots; execute() looks
 * the selection and both images up by those same strings, then gives writeResult the dimensions
 * and a callback that fills the result plane by plane.
 */
#include "plugin/pixel_operator.h"

#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
ImagingPixelOperator<T>::ImagingPixelOperator(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      functors_{&threshold_, &add_, &equalizer_, &pow_, &sqrt_, &quad_, &normExp_, &invert_} {
    installSelectableParameter(functors_, "transform functor", "transform operator", TypeUnaryFunctorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
void ImagingPixelOperator<T>::execute() {
    startWatch();
    auto* functor = parameterAs<UnaryTransformFunctor<T>>("transform functor");
    auto* in = inputAs<Image<T>>("input image");
    auto* out = outputAs<Image<T>>("output image");
    // Everything is checked before writeResult runs, so a missing functor or image ends the call
    // with no pixel written.
    if (functor == nullptr) throw ParameterError;
    if (in == nullptr) throw InputError;
    if (out == nullptr) throw OutputError;

    // Name and dimensions are read before the result is written, because out may be the same
    // object as in.
    WString const inputName = in->name();
    int const planes = in->numChannels(), width = in->width(), height = in->height();
    writeResult(*out, out == in, planes, width, height, [&](Image<T>& result) {
        std::vector<T> zeros;
        for (int p = 0; p < planes; ++p)
            functor->applyPlane(planePixels(in->channels[p], width, height, zeros), result.channels[p]->data,
                                static_cast<std::size_t>(result.channels[p]->size));
    });
    setOutputName(out, functor->displayName() + WString("@"), inputName);
    stopWatch();
}

template class ImagingPixelOperator<unsigned char>;

}  // namespace quorvex
