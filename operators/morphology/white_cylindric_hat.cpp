/*
 * Selects the opening with Extremum::Minimum and lets applyBoxPair take its absolute difference
 * from the input in the same call.
 */
#include "operators/morphology/white_cylindric_hat.h"

#include "operators/morphology/grey_morphology.h"
#include "operators/morphology/kernels/grey_composites.h"

namespace quorvex {

template <typename T>
void OperatorWhiteCylindricHat<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    // Copied before the output is written, since both ports may hold the same image.
    WString const inputName = ports.input->name();
    applyBoxPair(*ports.input, *ports.output, ports.boxWidth->value, ports.boxHeight->value, Extremum::Minimum,
                 absoluteDifference);
    finishRun(*this, ports.output, inputName);
}

template class OperatorWhiteCylindricHat<unsigned char>;

}  // namespace quorvex
