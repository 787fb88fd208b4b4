/*
 * Smooths an image with a filter kernel turned, at each pixel, to the bin of its orientation. The
 * constructor registers the kernel choices, numbers and images as parameters, and a run reads them
 * back from the operator. It then checks the numbers, derives the per-pixel kernel choice from the
 * images, fills a bank with the turned kernels and hands filterAdaptive a callback that convolves
 * one plane into another.
 */
#include "operators/orientation/gauss_adaptive.h"

namespace quorvex {

template <typename T>
OperatorGaussAdaptive<T>::OperatorGaussAdaptive(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"), filters_(library) {
    installSelectableParameter(filters_.list(), "filter kernel", "filter kernel", TypeOperatorList);
    installSteeringParameters(*this, &realAllocator_, &intAllocator_);
    installSteeredImages(*this, &imageAllocator_, false);
    setDefaultValues();
}

// Attaches the values again as they are; no filter kernel is chosen.
template <typename T>
void OperatorGaussAdaptive<T>::setDefaultValues() {
    values_.attachTo(*this);
}

template <typename T>
void OperatorGaussAdaptive<T>::execute() {
    startWatch();
    auto* filter = parameterAs<OperatorGaussBase<T>>("filter kernel");
    // Nothing is selected by default, so a run without a choice ends here, before the images are
    // read.
    if (filter == nullptr) throw ParameterError;
    AdaptiveSettings const settings = readAdaptiveSettings(*this);
    SteeredImages const images = readSteeredImages(*this, false);
    checkAdaptiveSettings(settings);
    SteeringMaps const maps = steeringMaps(images, settings.orientations);

    // Built on every run: the kernels follow the deviations, the bin count and the filter's own state.
    KernelBank bank;
    int const offset = addOrientedKernels(bank, *filter, settings.sigma1, settings.sigma2, settings.orientations);
    bank.finish();
    Image<T>& in = *images.input;
    int const width = in.width(), height = in.height();
    WString const inputName = in.name();
    // Half the largest kernel side, rounded down, is how far a centred kernel reaches: 13 by 9
    // gives 13 / 2 = 6 pixels.
    int const margin = std::max(bank.maxWidth(), bank.maxHeight()) / 2;
    filterAdaptive(
        in, *images.output, in.numChannels(), margin, settings.iterations,
        [&](unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst, std::ptrdiff_t dstStride) {
            convolveOriented(src, srcStride, dst, dstStride, width, height, maps.choice, bank, offset);
        });
    setOutputName(images.output, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorGaussAdaptive<unsigned char>;

}  // namespace quorvex
