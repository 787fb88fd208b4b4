#include "operators/morphology/morphological_alternating.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <typeinfo>
#include <utility>

#include "operators/morphology/grey_morphology.h"

namespace quorvex {

namespace {

// Erosion, dilation, opening and closing themselves, not operators derived from them: each maps an
// image whose every plane is flat onto itself, whatever the window.
template <typename T>
bool keepsFlatImages(ImagingBoxOperator<T> const& op) {
    std::type_info const& type = typeid(op);
    return type == typeid(OperatorMin<T>) || type == typeid(OperatorMax<T>) || type == typeid(OperatorOpening<T>) ||
           type == typeid(OperatorClosing<T>);
}

// At least one plane, and each holds its pixels, all of one value.
template <typename T>
bool everyPlaneFlat(Image<T> const& image) {
    if (image.numChannels() == 0) return false;
    for (ImageChannel<T> const* c : image.channels) {
        if (!c || !c->hasPixels() || c->width != image.width() || c->height != image.height()) return false;
        T const *const begin = c->data, *const end = begin + c->size;
        if (std::find_if(begin, end, [v = *begin](T x) { return x != v; }) != end) return false;
    }
    return true;
}

}  // namespace

template <typename T>
OperatorMorphologicalAlternating<T>::OperatorMorphologicalAlternating(ImagingLibrary* library)
    : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator"),
      erosion_(library),
      dilation_(library),
      opening_(library),
      closing_(library),
      choices_{&erosion_, &dilation_, &opening_, &closing_} {
    this->installInt("step up", "step up of the morphological mask", 4);
    this->installSelectableParameter(choices_, "first operator", "first operator", TypeOperatorList);
    this->installSelectableParameter(choices_, "second operator", "second operator", TypeOperatorList);
}

template <typename T>
ImagingBoxOperator<T>* OperatorMorphologicalAlternating<T>::chosen(WString const& key) {
    auto* op = this->template parameterAs<ImagingBoxOperator<T>>(key);
    if (op == nullptr) throw ImagingOperator::ParameterError;
    return op;
}

template <typename T>
void OperatorMorphologicalAlternating<T>::execute() {
    CompositeRun const run(*this);
    this->startWatch();
    auto* stepUp = this->template parameterAs<IntValue>("step up");
    if (stepUp == nullptr) throw ImagingOperator::ParameterError;
    ImagingBoxOperator<T>* first = chosen("first operator");
    ImagingBoxOperator<T>* second = chosen("second operator");
    auto const ports = this->readPorts(true);
    int const passes = ports.iterations;
    // The windows grow (or shrink) linearly with the pass, so the last pass holds the extremes; every
    // window must stay between 1 and the int range.
    std::int64_t const step = stepUp->value;
    auto const windowFits = [&](std::int64_t side) {
        std::int64_t const last = side + std::int64_t{passes} * step;
        return last >= 1 && last <= std::numeric_limits<int>::max();
    };
    if (passes > 0 && (!windowFits(ports.boxWidth->value) || !windowFits(ports.boxHeight->value)))
        throw ImagingOperator::ParameterError;

    WString const inputName = ports.input->name();
    Image<T> result = *ports.input;
    int const planes = result.numChannels(), width = result.width(), height = result.height();
    IntValue one(1);
    // Once the passes have flattened the image (a window that covers the image does), the rest would
    // leave it as it is.
    bool const flatStays = keepsFlatImages(*first) && keepsFlatImages(*second);
    for (int k = 0; k < passes && !(flatStays && everyPlaneFlat(result)); ++k) {
        // The choices name R after itself with their prefix; the run names the output at the end, and
        // a name grown by every pass would make the passes cost ever more.
        result.setName(inputName);
        std::int64_t const grown = std::int64_t{k} * step;
        IntValue w(static_cast<int>(ports.boxWidth->value + grown)),
            h(static_cast<int>(ports.boxHeight->value + grown));
        IntValue wider(static_cast<int>(w.value + step)), higher(static_cast<int>(h.value + step));
        // The choices outlive the run and the host may run them itself: they get their own objects back.
        runBoxOperator(*first, {&w, &h, &one}, &result, &result, PortBindings::Afterwards::Restored);
        if (!hasGeometry(result, planes, width, height)) throw ImagingOperator::ParameterError;
        runBoxOperator(*second, {&wider, &higher, &one}, &result, &result, PortBindings::Afterwards::Restored);
        if (!hasGeometry(result, planes, width, height)) throw ImagingOperator::ParameterError;
    }
    *ports.output = std::move(result);
    finishRun(*this, ports.output, inputName);
}

template class OperatorMorphologicalAlternating<unsigned char>;

}  // namespace quorvex
