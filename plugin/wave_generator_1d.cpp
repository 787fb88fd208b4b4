/*
 * Generates a fixed-size image with a sine grating in its first plane. The period is the only
 * parameter; execute() checks it before asking for the output, then fills the planes inside the
 * writeResult callback.
 */
#include "plugin/wave_generator_1d.h"

#include <cmath>

#include "plugin/kernels/patterns.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr int kSide = 512;
constexpr int kPlanes = 3;

}  // namespace

template <typename T>
OperatorWaveGenerator1D<T>::OperatorWaveGenerator1D(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "1D-Wave Generator") {
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    installReal("frequence", "frequence", 0.125);
}

template <typename T>
void OperatorWaveGenerator1D<T>::execute() {
    startWatch();
    auto* frequence = parameterAs<RealValue>("frequence");
    if (frequence == nullptr) throw ParameterError;
    // The period divides the column index: zero or a value that is not finite leaves no pattern.
    double const period = frequence->value;
    // A negative period passes this test and is handed on with its sign.
    if (period == 0.0 || !std::isfinite(period)) throw ParameterError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    writeResult(*out, false, kPlanes, kSide, kSide, [&](Image<T>& result) {
        // sineGrating is given the first plane only, so the others would keep whatever they held
        // without this fill.
        for (ImageChannel<T>* c : result.channels) c->fill(T(0));
        ImageChannel<T>& first = *result.channels[0];
        sineGrating(first.data, first.width, first.height, first.width, period);
    });
    // With no input image there is no source name to pass on.
    setOutputName(out, createOutputPrefix(nullptr), WString());
    stopWatch();
}

template class OperatorWaveGenerator1D<unsigned char>;

}  // namespace quorvex
