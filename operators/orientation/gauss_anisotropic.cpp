/*
 * Builds rotated Gaussians as sparse kernels and smooths plane 0 with the one chosen by
 * orientation and coherence. A run fixes the margin first, because the padded row stride that
 * follows from it goes into the kernel offsets; kernels() then reuses the bank or refills it
 * through createKernel. The level table of the cache completes the per-pixel choice before
 * filterAdaptive runs the convolution.
 */
#include "operators/orientation/gauss_anisotropic.h"

#include <cmath>
#include <memory>

#include "operators/linear/kernel_quantization.h"

namespace quorvex {

template <typename T>
OperatorGaussAnisotropic<T>::OperatorGaussAnisotropic(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installSelectableParameter(functions_.list(), "anisotropic function", "anisotropic function",
                               TypeUnaryFunctorList);
    installReal("sigma1", "sigma1", 0.4);
    installReal("sigma2", "sigma2", 2.0);
    installInt("iterations", "number of iterations", 1);
    installInt("number of orientations", "angle resolution of the orientation image", 180);
    installSteeredImages(*this, &imageAllocator_, true);
    setDefaultValues();
}

template <typename T>
void OperatorGaussAnisotropic<T>::setDefaultValues() {
    setParameter("anisotropic function", &functions_.normExp);
}

template <typename T>
void OperatorGaussAnisotropic<T>::createKernel(double sigma1, double sigma2, double angle, int rowStride,
                                               int** weights, int** offsets, int* count, int* divisor) {
    // For deviations 0.4 and 2.0 the radius is trunc(3.35 * 2.0 + 0.33) = 7, so the square has 15
    // * 15 = 225 values.
    int const r = checkedGaussRadius(sigma1, sigma2);
    int const t = 2 * r + 1;
    double const theta = angle * (4 * std::atan(1.0)) / 180;
    double const s = std::sin(theta), c = std::cos(theta);
    std::vector<double> values(static_cast<std::size_t>(t) * static_cast<std::size_t>(t));
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
            // i counts rows and j columns from the centre. At 0 degrees along = j and across = i,
            // so sigma2 spreads the kernel over the columns; at 90 degrees along = i and it
            // spreads over the rows.
            double const along = i * s + j * c;
            double const across = i * c - j * s;
            values[static_cast<std::size_t>(i + r) * t + (j + r)] =
                std::exp(-(along * along) / (2 * (sigma2 * sigma2)) - (across * across) / (2 * (sigma1 * sigma1)));
        }
    int n = 0, d = 0;
    int *w = nullptr, *o = nullptr;
    sparseKernel(values.data(), t, t, rowStride, &n, &d, &w, &o);
    // A divisor of zero or less cannot scale a weighted sum. The arrays are released before the
    // throw and the output arguments are still untouched, so the caller has nothing to free.
    if (d <= 0) {
        delete[] w;
        delete[] o;
        throw ParameterError;
    }
    *weights = w;
    *offsets = o;
    *count = n;
    *divisor = d;
}

template <typename T>
typename OperatorGaussAnisotropic<T>::KernelCache const& OperatorGaussAnisotropic<T>::kernels(
    UnaryTransformFunctor<double>& function, AdaptiveSettings const& settings, int rowStride) {
    // The offsets contain the row stride, so an image of another width needs new kernels, while a
    // change in height alone does not.
    bool const reusable = cache_ && cache_->sigma1 == settings.sigma1 && cache_->sigma2 == settings.sigma2 &&
                          cache_->orientations == settings.orientations && cache_->rowStride == rowStride &&
                          cache_->function == &function && function.numParameters() == 0;
    if (reusable) return *cache_;

    cache_.reset();
    auto fresh = std::make_unique<KernelCache>();
    std::vector<double> const deviations = coherenceDeviations(function, settings.sigma1, settings.sigma2);
    // Bins cover half a turn, since a Gaussian turned by 180 degrees is the same: along and across
    // just change sign before they are squared. With 36 orientations the step is 5 degrees and bin
    // 7 is built for 35.
    double const step = 180.0 / settings.orientations;
    for (std::size_t level = 0; level < deviations.size(); ++level) {
        if (level > 0 && deviations[level] == deviations[level - 1]) {
            repeatLast(fresh->bank, settings.orientations);
            continue;
        }
        for (int k = 0; k < settings.orientations; ++k) {
            int *weights = nullptr, *offsets = nullptr;
            int count = 0, divisor = 0;
            createKernel(settings.sigma1, deviations[level], k * step, rowStride, &weights, &offsets, &count, &divisor);
            fresh->bank.add(weights, offsets, count, divisor);
        }
    }
    fresh->levelOf = coherenceLevels(static_cast<int>(deviations.size()));
    fresh->sigma1 = settings.sigma1;
    fresh->sigma2 = settings.sigma2;
    fresh->orientations = settings.orientations;
    fresh->rowStride = rowStride;
    fresh->function = &function;
    cache_ = std::move(fresh);
    return *cache_;
}

template <typename T>
void OperatorGaussAnisotropic<T>::execute() {
    startWatch();
    auto* function = parameterAs<UnaryTransformFunctor<double>>("anisotropic function");
    if (function == nullptr) throw ParameterError;
    AdaptiveSettings const settings = readAdaptiveSettings(*this);
    SteeredImages const images = readSteeredImages(*this, true);
    checkAdaptiveSettings(settings);
    SteeringMaps maps = steeringMaps(images, settings.orientations);

    Image<T>& in = *images.input;
    int const width = in.width(), height = in.height();
    // The margin follows the parameters, not the kernels: every kernel's offsets are made for it.
    int const margin = checkedGaussRadius(settings.sigma1, settings.sigma2);
    // The size is checked before width + 2 * margin is formed. With width 640 and margin 7 the
    // kernels are built for rows 654 apart, the stride their offsets assume in the padded plane.
    if (!paddedSizeFits(std::max(width, 1), std::max(height, 1), margin, margin)) throw ParameterError;
    KernelCache const& cache = kernels(*function, settings, width + 2 * margin);
    maps.choice.levelOf = cache.levelOf.data();
    WString const inputName = in.name();
    filterAdaptive(
        in, *images.output, 1, margin, settings.iterations,
        [&](unsigned char const* src, std::ptrdiff_t srcStride, unsigned char* dst, std::ptrdiff_t dstStride) {
            convolveOrientedSparse(src, srcStride, dst, dstStride, width, height, maps.choice, cache.bank);
        });
    images.output->setName(inputName);
    stopWatch();
}

template class OperatorGaussAnisotropic<unsigned char>;

}  // namespace quorvex
