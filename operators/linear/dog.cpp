/*
 * Smooths one input with two separately chosen operators and writes the difference of the results.
 * The constructor offers one member Gauss operator for each choice and installs the ports; execute
 * looks them up by the same names. Both smoothed images are locals, lent to a local dyadic
 * operator that writes the output.
 */
#include "operators/linear/dog.h"

#include "plugin/binary_functors.h"
#include "plugin/dyadic_operator.h"
#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
OperatorDoG<T>::OperatorDoG(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      first_(library),
      second_(library),
      firstChoices_{&first_},
      secondChoices_{&second_} {
    installSelectableParameter(firstChoices_, "gauss1", "gauss1", TypeOperatorList);
    installSelectableParameter(secondChoices_, "gauss2", "gauss2", TypeOperatorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "smoothing image", TypeImage, false);
}

template <typename T>
void OperatorDoG<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* gauss1 = parameterAs<ImagingOperator>("gauss1");
    auto* gauss2 = parameterAs<ImagingOperator>("gauss2");
    // The ports are checked before any smoothing starts, parameters first, then input, then
    // output, so the first one missing decides which error is thrown.
    if (gauss1 == nullptr || gauss2 == nullptr) throw ParameterError;
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    int const planes = in->numChannels(), width = in->width(), height = in->height();
    WString const inputName = in->name();
    // The difference is taken pixel by pixel over the input's planes.
    Image<T> smoothed1, smoothed2;
    // Both runs read the original input, not each other's result, and are given the same plane
    // count and size so that the planes match pixel for pixel.
    runInto(*gauss1, in, smoothed1, planes, width, height);
    runInto(*gauss2, in, smoothed2, planes, width, height);

    OperatorDyadicSimple<T> dyadic(library());
    DiffFunctor<T> difference;
    {
        // The inner block ends the bindings right after the run, while the local images and the
        // functor they point to still exist.
        PortBindings bound(dyadic);
        bound.input("first input image", &smoothed1);
        bound.input("second input image", &smoothed2);
        bound.output("output image", out);
        bound.parameter("dyadic functor", &difference);
        dyadic.execute();
    }
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorDoG<unsigned char>;

}  // namespace quorvex
