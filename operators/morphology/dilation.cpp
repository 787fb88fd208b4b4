/*
 * Replaces each pixel by the maximum over the box window in one pass through applyBoxExtremum,
 * saving the input's name before the output is written.
 */
#include "operators/morphology/dilation.h"

#include "operators/morphology/grey_morphology.h"

namespace quorvex {

template <typename T>
void OperatorMax<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    applyBoxExtremum(*ports.input, *ports.output, ports.boxWidth->value, ports.boxHeight->value, Extremum::Maximum);
    finishRun(*this, ports.output, inputName);
}

template class OperatorMax<unsigned char>;

}  // namespace quorvex
