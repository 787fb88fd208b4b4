/*
 * Smooths an image with oriented kernels whose second deviation also depends on the coherence at
 * the pixel. A run resolves the function and the filter, reads and checks settings and images,
 * then asks kernels() for a bank that is either the one kept in cache_ or freshly built. The
 * steering maps of the run and the level table of the cache are joined before filterAdaptive
 * starts convolving, as the kernel choice needs both.
 */
#include "operators/orientation/gauss_adaptive2.h"

namespace quorvex {

template <typename T>
OperatorGaussAdaptive2<T>::OperatorGaussAdaptive2(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"), filters_(library) {
    installSelectableParameter(functions_.list(), "anisotropic function", "anisotropic function",
                               TypeUnaryFunctorList);
    installSelectableParameter(filters_.list(), "filter kernel", "filter kernel", TypeOperatorList);
    installSteeringParameters(*this, &realAllocator_, &intAllocator_);
    installSteeredImages(*this, &imageAllocator_, true);
    // A virtual call in a constructor reaches this class's own version; it comes last because it
    // selects values for parameters installed above.
    setDefaultValues();
}

template <typename T>
void OperatorGaussAdaptive2<T>::setDefaultValues() {
    values_.attachTo(*this);
    setParameter("filter kernel", &filters_.gauss);
    setParameter("anisotropic function", &functions_.normExp);
}

template <typename T>
typename OperatorGaussAdaptive2<T>::KernelCache const& OperatorGaussAdaptive2<T>::kernels(
    UnaryTransformFunctor<double>& function, OperatorGaussBase<T>& filter, AdaptiveSettings const& settings) {
    // The pointer is tested first, since the comparisons after it dereference it. Deviations are
    // compared exactly, function and filter by address, so another object of the same kind causes
    // a rebuild.
    bool const reusable = cache_ && cache_->sigma1 == settings.sigma1 && cache_->sigma2 == settings.sigma2 &&
                          cache_->orientations == settings.orientations && cache_->function == &function &&
                          cache_->filter == &filter && function.numParameters() == 0 && filter.numParameters() == 0;
    if (reusable) return *cache_;

    // Built apart, so that a failing kernel leaves no half-built cache behind.
    cache_.reset();
    auto fresh = std::make_unique<KernelCache>();
    std::vector<double> const deviations = coherenceDeviations(function, settings.sigma1, settings.sigma2);
    for (std::size_t c = 0; c < deviations.size(); ++c) {
        // Equal neighbouring deviations would give equal kernels, so the last level's entries are
        // repeated, which keeps the level * bins + bin layout: with 180 bins, level 3, bin 10 is
        // entry 550. Level 0 has no predecessor and is built, which also sets the offset.
        if (c > 0 && deviations[c] == deviations[c - 1])
            repeatLast(fresh->bank, settings.orientations);
        else
            fresh->offset =
                addOrientedKernels(fresh->bank, filter, settings.sigma1, deviations[c], settings.orientations);
    }
    fresh->bank.finish();
    fresh->levelOf = coherenceLevels(static_cast<int>(deviations.size()));
    fresh->sigma1 = settings.sigma1;
    fresh->sigma2 = settings.sigma2;
    fresh->orientations = settings.orientations;
    fresh->function = &function;
    fresh->filter = &filter;
    cache_ = std::move(fresh);
    return *cache_;
}

template <typename T>
void OperatorGaussAdaptive2<T>::execute() {
    startWatch();
    auto* function = parameterAs<UnaryTransformFunctor<double>>("anisotropic function");
    auto* filter = parameterAs<OperatorGaussBase<T>>("filter kernel");
    if (function == nullptr || filter == nullptr) throw ParameterError;
    AdaptiveSettings const settings = readAdaptiveSettings(*this);
    SteeredImages const images = readSteeredImages(*this, true);
    checkAdaptiveSettings(settings);
    SteeringMaps maps = steeringMaps(images, settings.orientations);

    KernelCache const& cache = kernels(*function, *filter, settings);
    // The choice points into the cache, so cache_ must not be rebuilt while the convolution runs.
    maps.choice.levelOf = cache.levelOf.data();
    Image<T>& in = *images.input;
    int const width = in.width(), height = in.height();
    WString const inputName = in.name();
    int const margin = std::max(cache.bank.maxWidth(), cache.bank.maxHeight()) / 2;
    filterAdaptive(
        in, *images.output, in.numChannels(), margin, settings.iterations,
        [&](unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst, std::ptrdiff_t dstStride) {
            convolveOriented(src, srcStride, dst, dstStride, width, height, maps.choice, cache.bank, cache.offset);
        });
    setOutputName(images.output, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorGaussAdaptive2<unsigned char>;

}  // namespace quorvex
