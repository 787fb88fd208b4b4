/*
 * Erodes and then dilates with one window through applyBoxPair, removing bright details too small
 * to hold it.
 */
#include "operators/morphology/opening.h"

#include "operators/morphology/grey_morphology.h"

namespace quorvex {

template <typename T>
void OperatorOpening<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    // Minimum selects the erosion as first pass; the reverse order would be a closing.
    applyBoxPair(*ports.input, *ports.output, ports.boxWidth->value, ports.boxHeight->value, Extremum::Minimum);
    finishRun(*this, ports.output, inputName);
}

template class OperatorOpening<unsigned char>;

}  // namespace quorvex
