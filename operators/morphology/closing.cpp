/*
 * Closes the input's planes with the box window by a maximum followed by a minimum, then names the
 * output after the input's name as saved beforehand.
 */
#include "operators/morphology/closing.h"

#include "operators/morphology/grey_morphology.h"

namespace quorvex {

template <typename T>
void OperatorClosing<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    applyBoxPair(*ports.input, *ports.output, ports.boxWidth->value, ports.boxHeight->value, Extremum::Maximum);
    finishRun(*this, ports.output, inputName);
}

template class OperatorClosing<unsigned char>;

}  // namespace quorvex
