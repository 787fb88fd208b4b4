/*
 * Installs and checks the ports of the window operators and computes their box mean. A run begins
 * with readPorts, whose result is handed to runBoxMean; that makes the window odd, checks the
 * padded size and filters each plane through runFilter. The parameters are changed only after the
 * size check.
 */
#include "operators/linear/imaging_box_operator.h"

#include "operators/linear/kernels/box_mean.h"
#include "operators/linear/kernels/padded_plane.h"

namespace quorvex {

template <typename T>
ImagingBoxOperator<T>::ImagingBoxOperator(ImagingLibrary* library, Object* parent, WString const& objectName)
    : ImagingOperatorDefault(library, parent, objectName) {
    installInt("box width", "the width of the convolution window", 11);
    installInt("box height", "the height of the convolution window", 11);
    installInt("iterations", "number of iterations", 1);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
typename ImagingBoxOperator<T>::BoxPorts ImagingBoxOperator<T>::readPorts(bool withWindow) {
    BoxPorts ports;
    auto* iterations = parameterAs<IntValue>("iterations");
    // Without a window both box pointers stay null, so runBoxMean needs ports that were read with
    // withWindow set.
    if (withWindow) {
        ports.boxWidth = parameterAs<IntValue>("box width");
        ports.boxHeight = parameterAs<IntValue>("box height");
        if (!ports.boxWidth || !ports.boxHeight) throw ParameterError;
        if (ports.boxWidth->value < 1 || ports.boxHeight->value < 1) throw ParameterError;
    }
    if (!iterations) throw ParameterError;
    ports.iterations = iterations->value;
    ports.input = inputAs<Image<T>>("input image");
    if (!ports.input) throw InputError;
    ports.output = outputAs<Image<T>>("output image");
    if (!ports.output) throw OutputError;
    return ports;
}

template <typename T>
void ImagingBoxOperator<T>::checkPaddedSize(Image<T> const& input, int rx, int ry) {
    // An image without planes has nothing to pad and passes; an empty side counts as 1, so the
    // check gets a positive size.
    if (input.numChannels() > 0 && !paddedSizeFits(std::max(input.width(), 1), std::max(input.height(), 1), rx, ry))
        throw ParameterError;
}

template <typename T>
void ImagingBoxOperator<T>::runBoxMean(BoxPorts const& ports) {
    // Setting the lowest bit turns an even side into the next odd one: 10 becomes 11 with radius
    // 5, and 11 stays. The filter uses these local values, so it does not depend on what the value
    // objects accept.
    int const w = ports.boxWidth->value | 1, h = ports.boxHeight->value | 1;
    int const rx = w / 2, ry = h / 2, passes = ports.iterations;
    checkPaddedSize(*ports.input, rx, ry);  // a refused run leaves the parameters as they were
    ports.boxWidth->setValue(w);
    ports.boxHeight->setValue(h);
    runFilter(ports, rx, ry, true, [&](PaddedPlane<T>& plane, ImageChannel<T>& target) {
        // Zero or negative iterations return the input pixels unchanged.
        if (passes <= 0) {
            plane.copyInnerTo(target.data, target.width);
            return;
        }
        // The earlier passes work in place on the padded plane, and the last one writes straight
        // to the target, which saves a copy. With three iterations, two run here.
        for (int pass = 1; pass < passes; ++pass)
            boxMeanPass(plane.data(), plane.width(), plane.height(), plane.stride(), rx, ry);
        boxMeanPass(plane.data(), plane.width(), plane.height(), plane.stride(), rx, ry, target.data,
                    static_cast<std::ptrdiff_t>(target.width));
    });
}

template class ImagingBoxOperator<unsigned char>;
template class ImagingBoxOperator<int>;

}  // namespace quorvex
