#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "imagemodel/mirror.h"
#include "operators/linear/kernels/padded_plane.h"
#include "operators/linear/gabor.h"
#include "operators/linear/gauss.h"
#include "operators/linear/gauss_differential.h"
#include "operators/linear/log.h"
#include "operators/orientation/kernels/oriented_convolution.h"
#include "plugin/operator_support.h"
#include "plugin/unary_functors.h"

// What the orientation-steered Gaussians share: their choice members, their parameter checks, the
// kernel banks they build from those choices and the run over the planes.

namespace quorvex {

// The Gaussian, Laplacian, derivative and Gabor filters offered as "filter kernel", stripped to what
// createKernel reads: the Gabor filter keeps "frequence" (and its image ports).
template <typename T>
struct FilterKernelChoices {
    explicit FilterKernelChoices(ImagingLibrary* library);
    std::vector<Object*> list() { return {&gauss, &log, &derivative, &gabor}; }

    OperatorGauss<T> gauss;
    OperatorLoG<T> log;
    OperatorGaussDifferential<T> derivative;
    OperatorGabor<T> gabor;
};

extern template struct FilterKernelChoices<unsigned char>;

// The functions that stretch a kernel with the coherence, in their choice order.
struct AnisotropicFunctions {
    std::vector<Object*> list() { return {&pow, &sqrt, &normExp, &quad}; }

    UPowFunctor<double> pow;
    USqrtFunctor<double> sqrt;
    UNormExpFunctor<double> normExp;
    UQuadFunctor<double> quad;
};

// The value objects an operator holds for "sigma1", "sigma2", "iterations" and "number of
// orientations" (named "NumericValue", full range), attached to its ports by attachTo.
struct SteeringValues {
    SteeringValues(double defaultSigma1, double defaultSigma2) : sigma1(defaultSigma1), sigma2(defaultSigma2) {}
    void attachTo(ImagingOperatorDefault& op);

    RealValue sigma1;
    RealValue sigma2;
    IntValue iterations{1};
    IntValue orientations{180};
};

// Installs those four parameters without values, from the given allocators.
void installSteeringParameters(ImagingOperatorDefault& op, ObjectAllocator* reals, ObjectAllocator* integers);

// Installs "orientation image", with a coherence map "coherence image", "input image" and "output image".
void installSteeredImages(ImagingOperatorDefault& op, ObjectAllocator* images, bool withCoherence);

// The numeric parameters of a run: "sigma1", "sigma2", "iterations", "number of orientations".
struct AdaptiveSettings {
    double sigma1 = 0;
    double sigma2 = 0;
    int iterations = 0;
    int orientations = 0;
};
// ParameterError when one is missing or of another kind.
AdaptiveSettings readAdaptiveSettings(ImagingOperatorDefault& op);
// ParameterError unless both deviations give a kernel of the Gaussian family and the number of
// orientations is 1..255 (an orientation map holds bins 1..255).
void checkAdaptiveSettings(AdaptiveSettings const& settings);

// The image ports of a run: InputError when an input is missing or not a byte image, then
// OutputError for the output. Without a coherence map, `coherence` stays null.
struct SteeredImages {
    Image<unsigned char>* orientation = nullptr;
    Image<unsigned char>* coherence = nullptr;
    Image<unsigned char>* input = nullptr;
    Image<unsigned char>* output = nullptr;
};
SteeredImages readSteeredImages(ImagingOperatorDefault& op, bool withCoherence);

// Channel 0 of the orientation and coherence maps, copied so that the output may share a map's
// object, and the choice that reads them (its levelOf is the caller's). int 0 when a map has no
// plane (or an empty slot for it), ParameterError when it is not of the input's size.
struct SteeringMaps {
    std::vector<unsigned char> orientation;
    std::vector<unsigned char> coherence;
    PixelKernelChoice choice;
};
SteeringMaps steeringMaps(SteeredImages const& images, int bins);

// The deviation along the orientation of each coherence level that gets kernels:
// f(C * (1/255)) * (sigma2 - sigma1) + sigma1 for C = 0, 1, ..., up to the first above sigma2.
std::vector<double> coherenceDeviations(UnaryTransformFunctor<double> const& f, double sigma1, double sigma2);

// The level that filters each coherence value: its own when it was built, else the highest built
// below it; -1 everywhere when none was built.
std::array<int, 256> coherenceLevels(int builtLevels);

// Appends one kernel per orientation bin, angle k * 180 / bins, of filter.createKernel(sigma1, sigma2,
// angle); returns the filter's offset. ParameterError for a kernel without a usable divisor or size.
template <typename T>
int addOrientedKernels(KernelBank& bank, OperatorGaussBase<T>& filter, double sigma1, double sigma2, int bins);

extern template int addOrientedKernels<unsigned char>(KernelBank&, OperatorGaussBase<unsigned char>&, double, double,
                                                      int);

// Appends a copy of the last `count` entries (a coherence level of the same deviation as the one
// before it shares its kernels).
template <typename Bank>
void repeatLast(Bank& bank, int count) {
    int const first = bank.size() - count;
    for (int e = first; e < first + count; ++e) bank.repeat(e);
}

// Filters the planes of `in` into `out` (which may be `in`): plane p of the output starts as plane p
// of the input, and each of `passes` passes calls pass(src, srcStride, dst, dstStride) with the plane
// padded by `margin` mirrored pixels (src at pixel 0, 0, kOrientedReadSlack bytes readable after its
// last row) and the output plane; between passes the source takes the result, its border stays the
// one mirrored from the input. Only planes below `filtered` are filtered; the rest are copied.
// ParameterError when the padded plane would not fit.
template <typename Pass>
void filterAdaptive(Image<unsigned char> const& in, Image<unsigned char>& out, int filtered, int margin, int passes,
                    Pass&& pass) {
    int const planes = in.numChannels(), width = in.width(), height = in.height();
    if (planes > 0 && !paddedSizeFits(std::max(width, 1), std::max(height, 1), margin, margin))
        throw ImagingOperator::ParameterError;
    std::size_t const size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    writeResult(out, &out == &in, planes, width, height, [&](Image<unsigned char>& result) {
        std::vector<unsigned char> zeros, padded;
        std::ptrdiff_t const stride = width + 2 * margin;
        for (int p = 0; p < planes; ++p) {
            unsigned char const* source = planePixels(in.channels[static_cast<std::size_t>(p)], width, height, zeros);
            unsigned char* target = result.channels[static_cast<std::size_t>(p)]->data;
            if (target != source) std::memcpy(target, source, size);
            if (p >= filtered || passes <= 0) continue;
            padded.assign(static_cast<std::size_t>(stride) * (height + 2 * margin) + kOrientedReadSlack, 0);
            mirrorPad(target, width, height, width, padded.data(), stride, margin, margin, margin, margin);
            unsigned char* origin = padded.data() + margin * stride + margin;
            for (int i = 0; i < passes; ++i) {
                pass(static_cast<unsigned char const*>(origin), stride, target, static_cast<std::ptrdiff_t>(width));
                if (i + 1 == passes) break;
                for (int y = 0; y < height; ++y)
                    std::memcpy(origin + y * stride, target + static_cast<std::size_t>(y) * width,
                                static_cast<std::size_t>(width));
            }
        }
    });
}

}  // namespace quorvex
