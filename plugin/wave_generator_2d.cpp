/*
 * Generates a fixed-size byte image of concentric rings. execute() checks the period, the only
 * parameter, and has radialCosine fill the single plane that writeResult provides.
 */
#include "plugin/wave_generator_2d.h"

#include <cmath>

#include "plugin/kernels/patterns.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr int kSide = 256;
// Half of kSide, to be changed together with it. The centre falls on a pixel, half a pixel beyond
// the geometric middle of 127.5.
constexpr int kCentre = 128;

}  // namespace

OperatorWaveGenerator2D::OperatorWaveGenerator2D(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "2D-Wave Generator") {
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    installReal("frequence", "frequence", 8.0);
}

void OperatorWaveGenerator2D::execute() {
    startWatch();
    auto* frequence = parameterAs<RealValue>("frequence");
    if (frequence == nullptr) throw ParameterError;
    // The period divides the radius: zero or a value that is not finite leaves no pattern.
    double const period = frequence->value;
    // A negative period is accepted and passed on with its sign.
    if (period == 0.0 || !std::isfinite(period)) throw ParameterError;
    auto* out = outputAs<Image<unsigned char>>("output image");
    if (out == nullptr) throw OutputError;

    writeResult(*out, false, 1, kSide, kSide, [&](Image<unsigned char>& result) {
        ImageChannel<unsigned char>& plane = *result.channels[0];
        radialCosine(plane.data, plane.width, plane.height, plane.width, kCentre, kCentre, period);
    });
    stopWatch();
}

}  // namespace quorvex
