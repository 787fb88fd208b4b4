/*
 * Filters each pixel with the even Gabor kernel that its orientation and scale codes select, then
 * stretches the responses to bytes. execute runs both estimators first, because their maps select
 * the kernels and their parameters give the dimensions of the kernel table. table and entry keep
 * kernels from one run to the next in table_, so a run with unchanged settings makes just the
 * kernels it has not met before. The planes are filtered completely before the output is written,
 * since one stretch with common extremes applies to them all.
 */
#include "operators/orientation/scale_space_adaptive_gabor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "operators/linear/kernels/padded_plane.h"
#include "operators/orientation/kernels/scale_space_kernels.h"
#include "operators/orientation/scale_space_grid.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr double kRadius = 4.0;
// Serves as the value of a pixel without a kernel and as the offset added to each quotient, so a
// quotient of 0 and an unfiltered pixel look the same before the stretch.
constexpr int kUnfiltered = 127;
constexpr int kMaxScale = 255;  // scale values are bytes

// The stretch of a filtered value v, computed as the filter defines it in single precision:
// the low 8 bits of trunc((v - min) * (255 / (max - min))).
unsigned char stretched(int v, float low, float scale) {
    // With low 100 and high 300 the scale is 1.275, so a value of 200 gives about 127.5 and is cut
    // to 127.
    float const product = (static_cast<float>(v) - low) * scale;
    if (!std::isfinite(product)) return 0;
    double const t = std::trunc(static_cast<double>(product));
    if (t <= -2147483648.0 || t >= 2147483648.0) return 0;
    // Unfiltered pixels do not count towards the extremes, so 127 may lie below low and the result
    // wraps. With low 137 and high 237 the scale is 2.55, the product -25.5, the truncated value
    // -25 and the byte 231.
    return static_cast<unsigned char>(static_cast<std::int64_t>(t) & 0xFF);
}

}  // namespace

template <typename T>
OperatorGaborScaleSpaceAdaptive<T>::OperatorGaborScaleSpaceAdaptive(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      radius_(kRadius),
      orientationChoices_{&orientation_},
      scaleChoices_{&gabor_, &gaborIC_},
      orientation_(library),
      gabor_(library),
      gaborIC_(library) {
    installSelectableParameter(orientationChoices_, "orientation estimator", "orientation estimator",
                               TypeOperatorList);
    installSelectableParameter(scaleChoices_, "scale space estimator", "scale space estimator", TypeOperatorList);
    installReal("radius", "radius", kRadius);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    setDefaultValues();
}

template <typename T>
void OperatorGaborScaleSpaceAdaptive<T>::setDefaultValues() {
    setParameter("radius", &radius_);
}

template <typename T>
typename OperatorGaborScaleSpaceAdaptive<T>::Table& OperatorGaborScaleSpaceAdaptive<T>::table(int orientations,
                                                                                              int periods,
                                                                                              double radius) {
    // The radius is compared exactly, so the slightest change discards the kernels. A rebuild also
    // invalidates references and kernel pointers taken from the earlier table.
    if (table_.orientations == orientations && table_.periods == periods && table_.radius == radius) return table_;
    Table fresh;
    fresh.orientations = orientations;
    fresh.periods = periods;
    fresh.radius = radius;
    // periods can be 256, but a byte scale reaches index 254 at most, so 255 slots per orientation
    // are enough.
    fresh.slots = std::min(periods, kMaxScale);
    fresh.entries.resize(static_cast<std::size_t>(orientations) * static_cast<std::size_t>(fresh.slots));
    table_ = std::move(fresh);
    return table_;
}

template <typename T>
PackedKernel const& OperatorGaborScaleSpaceAdaptive<T>::entry(Table& table, int bin, int j) {
    auto& slot = table.entries[static_cast<std::size_t>(bin) * static_cast<std::size_t>(table.slots) +
                               static_cast<std::size_t>(j)];
    // A kernel is made on first use. With 12 orientations, bin 3 and j 4 give an angle of 45
    // degrees and a period of 5. Each slot owns its kernel through a pointer, so the returned
    // reference stays valid while other slots are filled.
    if (!slot) {
        std::vector<double> real = evenGaborKernel(table.radius, bin * 180.0 / table.orientations, j + 1);
        int const n = 2 * envelopeRadius(table.radius) + 1;
        slot = std::make_unique<PackedKernel>(quantizedPackedKernel(real, n));
    }
    return *slot;
}

template <typename T>
void OperatorGaborScaleSpaceAdaptive<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* orientationEstimator = parameterAs<ImagingOperator>("orientation estimator");
    auto* scaleEstimator = parameterAs<ImagingOperator>("scale space estimator");
    auto* radius = parameterAs<RealValue>("radius");
    if (!orientationEstimator || !scaleEstimator || !radius) throw ParameterError;
    double const r = radius->value;
    // Checked before envelopeRadius uses the radius and before the estimators spend any time.
    checkEnvelope(r);
    auto [input, output] = readEstimatorImages(*this);
    // The name is copied before the output is written, so it survives if one image serves as both
    // input and output.
    WString const inputName = input->name();
    int const planes = input->numChannels(), width = input->width(), height = input->height();

    Image<unsigned char> orientation, coherence, scale;
    {
        // The coherence image is bound because the orientation estimator writes two outputs;
        // nothing below reads it.
        PortBindings bound(*orientationEstimator);
        bound.input("input image", input);
        bound.output("orientation image", &orientation);
        bound.output("coherence image", &coherence);
        orientationEstimator->execute();
    }
    {
        PortBindings bound(*scaleEstimator);
        bound.input("input image", input);
        bound.output("output image", &scale);
        scaleEstimator->execute();
    }
    // Held in 64 bits so that adding 1 cannot overflow. A maximum of 20 gives 21 periods: scale
    // code 21 still gets a kernel and 22 does not. The cap of 256 loses nothing, as no byte code
    // goes further.
    std::int64_t const maxPeriod = subOperatorInt(*scaleEstimator, "maximal frequence");
    if (maxPeriod + 1 <= 0) throw InputError;
    int const periods = static_cast<int>(std::min<std::int64_t>(maxPeriod + 1, kMaxScale + 1));
    int const bins = subOperatorInt(*orientationEstimator, "number of orientations");
    // Orientation codes are bytes that start at 1, with 0 for no orientation, which leaves room
    // for 255 bins.
    if (bins < 1 || bins > 255) throw ParameterError;
    unsigned char const* o = mapPixels(orientation, width, height);
    unsigned char const* s = mapPixels(scale, width, height);
    int const border = envelopeRadius(r);
    if (!paddedSizeFits(width, height, border, border)) throw ParameterError;

    // The kernel of every pixel, or -1: a scale of 0 or 1, beyond the period table, or a pixel
    // without an orientation bin of the table keeps the unfiltered value.
    Table& t = table(bins, periods, r);
    std::size_t const n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<int> index(n, -1);
    // Borrowed pointers, parallel to the table's entries and filled just for the combinations this
    // image uses. They stay valid because table is not called again during the run.
    std::vector<PackedKernel const*> kernels(t.entries.size(), nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        int const sv = s[i], ov = o[i];
        if (sv <= 1 || sv - 1 >= periods || ov == 0 || ov > bins) continue;
        // Both codes start at 1 and the table at 0: with 21 slots, orientation 3 and scale 5 give
        // 2 * 21 + 4 = 46.
        int const e = (ov - 1) * t.slots + (sv - 1);
        if (!kernels[static_cast<std::size_t>(e)]) kernels[static_cast<std::size_t>(e)] = &entry(t, ov - 1, sv - 1);
        index[i] = e;
    }

    // Filtered values 127 + sum / divisor, per plane; the extremes run over every plane.
    std::vector<std::vector<int>> values(static_cast<std::size_t>(planes));
    std::vector<unsigned char> zeros;
    // Only filtered pixels move these extremes. high starts at 0 and so never drops below it, even
    // when each filtered value is negative.
    float high = 0.0f, low = 2147483648.0f;
    for (int c = 0; c < planes; ++c) {
        std::vector<int>& v = values[static_cast<std::size_t>(c)];
        v.assign(n, 0);
        unsigned char const* pixels = planePixels(input->channels[static_cast<std::size_t>(c)], width, height, zeros);
        adaptiveQuotients(WidePlane(pixels, width, height, width, border), index.data(), kernels, v.data());
        for (std::size_t i = 0; i < n; ++i) {
            if (index[i] < 0) {
                v[i] = kUnfiltered;
                continue;
            }
            v[i] += kUnfiltered;
            auto const value = static_cast<float>(v[i]);
            if (value > high) high = value;
            if (value < low) low = value;
        }
    }

    // Values lie in -128 .. 382 (a quotient is at most 255 in magnitude), so one table serves the
    // stretch. Equal extremes leave no stretch to make: every pixel is 0.
    std::array<unsigned char, 511> table{};
    if (high != low) {
        float const scaleFactor = 255.0f / (high - low);
        // The shift by 128 maps -128 to index 0 and 382 to index 510, the last one. The lookup of
        // the pixels below must use the same shift.
        for (int v = -128; v <= 382; ++v) table[static_cast<std::size_t>(v + 128)] = stretched(v, low, scaleFactor);
    }
    writeResult(*output, false, planes, width, height, [&](Image<unsigned char>& result) {
        for (int c = 0; c < planes; ++c) {
            std::vector<int> const& v = values[static_cast<std::size_t>(c)];
            unsigned char* out = result.channels[static_cast<std::size_t>(c)]->data;
            for (std::size_t i = 0; i < n; ++i) out[i] = table[static_cast<std::size_t>(v[i] + 128)];
        }
    });
    setOutputName(output, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorGaborScaleSpaceAdaptive<unsigned char>;

}  // namespace quorvex
