/*
 * Filters each pixel repeatedly with the Laplacian kernel that its scale code selects and
 * auto-contrasts the result. execute runs the estimator first, then reads the estimator's
 * deviation limits, from which table builds or reuses the kernels. Each plane is worked on
 * separately in a padded byte buffer that carries the result of one repetition into the next. The
 * estimator's codes and the kernel table must describe the same series of deviations, which is why
 * both derive from the same two limits.
 */
#include "operators/orientation/scale_space_adaptive_log_ic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "operators/linear/kernels/padded_plane.h"
#include "operators/orientation/scale_space_grid.h"
#include "plugin/auto_contrast.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr int kMaxKernels = 255;  // scale codes are bytes

}  // namespace

template <typename T>
OperatorLoGICScaleSpaceAdaptive<T>::OperatorLoGICScaleSpaceAdaptive(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      scaleChoices_{&estimator_},
      estimator_(library),
      log_(library) {
    installSelectableParameter(scaleChoices_, "scale space estimator", "scale space estimator", TypeOperatorList);
    installInt("iterations", "number of iterations", 1);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    setDefaultValues();
}

template <typename T>
void OperatorLoGICScaleSpaceAdaptive<T>::setDefaultValues() {
    // Selects the estimator without help from the host; the number of iterations already has its
    // initial value of 1 from the constructor.
    setParameter("scale space estimator", &estimator_);
}

template <typename T>
typename OperatorLoGICScaleSpaceAdaptive<T>::Table const& OperatorLoGICScaleSpaceAdaptive<T>::table(double minSigma,
                                                                                                    int count) {
    // count starts at -1 in a new table, so the first call builds one even for a count of 0.
    if (table_.count == count && table_.minSigma == minSigma) return table_;
    Table fresh;
    fresh.minSigma = minSigma;
    fresh.count = count;
    fresh.kernels = deviationSeries(minSigma, count, [&](double sigma) {
        int* weights = nullptr;
        int w = 0, h = 0, d = 0;
        // Each call overwrites fresh.offset, so the last kernel's offset applies to the whole
        // table. Building in fresh leaves table_ as it was if a kernel cannot be made.
        log_.createKernel(sigma, sigma, 0.0, &weights, &w, &h, &d, &fresh.offset);
        return adoptKernel(weights, w, h, d);
    });
    fresh.border = bankBorder(fresh.kernels);
    table_ = std::move(fresh);
    return table_;
}

template <typename T>
void OperatorLoGICScaleSpaceAdaptive<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* iterations = parameterAs<IntValue>("iterations");
    auto* estimator = parameterAs<ImagingOperator>("scale space estimator");
    if (!iterations || !estimator) throw ParameterError;
    auto [input, output] = readEstimatorImages(*this);
    int const planes = input->numChannels(), width = input->width(), height = input->height();

    Image<unsigned char> scale;
    {
        PortBindings bound(*estimator);
        bound.input("input image", input);
        bound.output("output image", &scale);
        estimator->execute();
    }
    double const lo = subOperatorReal(*estimator, "minimal sigma");
    double const hi = subOperatorReal(*estimator, "maximal sigma");
    double const span = std::trunc((hi - lo + 1) * 2);
    // The negated comparison also rejects NaN. Limits of 2.0 and 1.2 give trunc(0.4) = 0, an
    // allowed empty series; 2.0 and 0.4 give -1 and are refused.
    if (!(span >= 0) || span > kMaxKernels) throw ParameterError;
    int const count = static_cast<int>(span);
    unsigned char const* s = mapPixels(scale, width, height);
    Table const& t = table(lo, count);
    int const e = t.border;
    if (!paddedSizeFits(width, height, e, e)) throw ParameterError;

    // The kernel of every pixel, or -1 where no scale was found.
    std::size_t const n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<int> index(n, -1);
    // Code 3 selects kernel 2. A code beyond the series is treated like 0, so the index cannot run
    // past the kernels.
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] != 0 && s[i] - 1 < count) index[i] = s[i] - 1;
    std::vector<PackedKernel const*> kernels;
    for (PackedKernel const& k : t.kernels) kernels.push_back(&k);

    // R starts as the fill value, border included. A repetition filters C into R's inner pixels;
    // then C takes all of R, so later repetitions read a border of the fill value.
    auto const fill = static_cast<unsigned char>(t.offset & 0xFF);
    // A width of 100 with a border of 6 gives rows of 112 bytes; the row addresses below depend on
    // this stride.
    std::ptrdiff_t const paddedWidth = width + 2 * static_cast<std::ptrdiff_t>(e);
    std::size_t const paddedSize = static_cast<std::size_t>(paddedWidth) * static_cast<std::size_t>(height + 2 * e);
    Image<unsigned char> result(planes, width, height, fill);
    std::vector<unsigned char> zeros, padded;
    std::vector<int> quotients(n);
    // With no iterations the loop is skipped and result keeps the fill value everywhere.
    for (int c = 0; c < planes && iterations->value > 0; ++c) {
        unsigned char const* pixels = planePixels(input->channels[static_cast<std::size_t>(c)], width, height, zeros);
        WidePlane source(pixels, width, height, width, e);
        padded.assign(paddedSize, fill);
        for (int pass = 0; pass < iterations->value; ++pass) {
            // The quotients of the whole plane are finished before the buffer changes, so no pixel
            // is filtered from a neighbour's value of the same repetition.
            adaptiveQuotients(source, index.data(), kernels, quotients.data());
            for (int y = 0; y < height; ++y) {
                unsigned char* row = padded.data() + (y + e) * paddedWidth + e;
                std::size_t const at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                // Pixels without a kernel are skipped and keep the fill value through every
                // repetition. The others wrap to a byte instead of being clamped: with an offset
                // of 127, a quotient of 20 gives 147 and one of 140 gives 267, stored as 11.
                for (int x = 0; x < width; ++x)
                    if (index[at + static_cast<std::size_t>(x)] >= 0)
                        row[x] = static_cast<unsigned char>((quotients[at + static_cast<std::size_t>(x)] + t.offset) & 0xFF);
            }
            // Left out after the last repetition, because nothing would read the new source.
            if (pass + 1 < iterations->value) source = WidePlane::fromPadded(padded.data(), width, height, e);
        }
        unsigned char* out = result.channels[static_cast<std::size_t>(c)]->data;
        // Copies the inner rows without their border. With a width of 100 and a border of 6, row 0
        // starts at byte 6 * 112 + 6 = 678.
        for (int y = 0; y < height; ++y)
            std::memcpy(out + static_cast<std::ptrdiff_t>(y) * width, padded.data() + (y + e) * paddedWidth + e,
                        static_cast<std::size_t>(width));
    }

    // Works in place on result. The output is assigned only afterwards, so an exception here
    // leaves it untouched.
    OperatorAutoContrast<unsigned char> contrast(library());
    {
        PortBindings bound(contrast);
        bound.input("input image", &result);
        bound.output("output image", &result);
        contrast.execute();
    }
    *output = std::move(result);
    stopWatch();
}

template class OperatorLoGICScaleSpaceAdaptive<unsigned char>;

}  // namespace quorvex
