/*
 * Draws a ring pattern into a one-plane image. The constructor registers the parameters with their
 * defaults; execute() fetches them by the same strings, refuses sizes and frequencies it cannot
 * represent, derives centre and radius, and lets zonePlate fill the plane that writeResult
 * provides.
 */
#include "plugin/ring_pattern_generator.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "plugin/kernels/patterns.h"
#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
OperatorRingPatternGenerator<T>::OperatorRingPatternGenerator(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "Ring Pattern Generator") {
    installInt("image width", "the width of the generated image", 256);
    installInt("image height", "the height of the generated image", 256);
    installReal("minimal frequency", "minimal frequency of the ring pattern", 0.7);
    installInt("cutoff", "radius of the ring in the image", 6);
    installOutput(&imageAllocator_, "ring image", "ring image", TypeImage, false);
}

template <typename T>
void OperatorRingPatternGenerator<T>::execute() {
    startWatch();
    auto* width = parameterAs<IntValue>("image width");
    auto* height = parameterAs<IntValue>("image height");
    // A NaN frequency is refused along with infinity: the range test below is negated, and a
    // comparison with NaN is false.
    auto* frequency = parameterAs<RealValue>("minimal frequency");
    auto* cutoff = parameterAs<IntValue>("cutoff");
    if (!width || !height || !frequency || !cutoff) throw ParameterError;
    int const w = width->value, h = height->value;
    // A non-positive side is the image model's own error below; a plane it cannot hold is refused here.
    if (w > 0 && h > 0 && std::int64_t{w} * h > std::numeric_limits<int>::max()) throw ParameterError;
    // The frequency is held in single precision.
    if (!(std::fabs(frequency->value) <= std::numeric_limits<float>::max())) throw ParameterError;
    auto* out = outputAs<Image<T>>("ring image");
    if (out == nullptr) throw OutputError;

    // Centre, radius and frequency are single-precision values; the radius follows the width alone.
    float const cx = static_cast<float>(w * 0.5 - 0.5);
    // Pixels sit at whole coordinates, so the middle of h rows is (h - 1) / 2, or 127.5 for 256
    // rows.
    float const cy = static_cast<float>(h * 0.5 - 0.5);
    // With the defaults, 127.5 - 6 gives a radius of 121.5. A cutoff above cx makes it negative.
    float const radius = cx - static_cast<float>(cutoff->value);
    float const k = static_cast<float>(frequency->value);
    // There is no input image the output could coincide with, hence the constant false.
    writeResult(*out, false, 1, w, h, [&](Image<T>& result) {
        ImageChannel<T>& plane = *result.channels[0];
        zonePlate(plane.data, plane.width, plane.height, plane.width, cx, cy, radius, k);
    });
    stopWatch();
}

template class OperatorRingPatternGenerator<unsigned char>;

}  // namespace quorvex
