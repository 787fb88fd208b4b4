#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/plane_filter.h"

namespace quorvex {

// Base of the operators that work on a rectangular window: "box width", "box height", "iterations",
// "input image" and "output image". displayName, category and execute stay with the derived operator.
template <typename T>
class ImagingBoxOperator : public ImagingOperatorDefault {
public:
    ImagingBoxOperator(ImagingLibrary* library, Object* parent, WString const& objectName);
    ~ImagingBoxOperator() override = default;

protected:
    // The ports of one run, looked up by key.
    struct BoxPorts {
        IntValue* boxWidth = nullptr;  // null when the run reads no window
        IntValue* boxHeight = nullptr;
        int iterations = 0;
        Image<T>* input = nullptr;
        Image<T>* output = nullptr;
    };

    // A parameter that is absent, unbound or of another kind, or a window side below 1, throws
    // ParameterError; then a missing input InputError; then a missing output OutputError.
    BoxPorts readPorts(bool withWindow);

    // ParameterError when the input padded by rx columns and ry rows would not fit a plane.
    void checkPaddedSize(Image<T> const& input, int rx, int ry);

    // Checks the padded size, runs planes(input, output), which fills the output, and names the output
    // after the input. The stop-watch starts before the planes are filtered unless the caller started
    // it already, and stops once the output is named.
    template <typename Planes>
    void runPlanes(BoxPorts const& ports, int rx, int ry, bool startWatchHere, Planes&& planes) {
        checkPaddedSize(*ports.input, rx, ry);
        WString const inputName = ports.input->name();
        if (startWatchHere) this->startWatch();
        planes(*ports.input, *ports.output);
        setOutputName(ports.output, createOutputPrefix(nullptr), inputName);
        this->stopWatch();
    }

    // runPlanes with filter(padded, target) on every plane (see filterPlanes).
    template <typename Filter>
    void runFilter(BoxPorts const& ports, int rx, int ry, bool startWatchHere, Filter&& filter) {
        runPlanes(ports, rx, ry, startWatchHere,
                  [&](Image<T> const& in, Image<T>& out) { filterPlanes(in, out, rx, ry, filter); });
    }

    // The box mean of "Average" and the integer averages. Both sum exactly, so a division in double
    // and one in integers truncate to the same mean. Even window sides are made odd and written back
    // where the value object's range allows, so the host and the output name see the window used.
    void runBoxMean(BoxPorts const& ports);

    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class ImagingBoxOperator<unsigned char>;
extern template class ImagingBoxOperator<int>;

}  // namespace quorvex
