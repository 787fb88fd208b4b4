/*
 * Runs a box-window filter pair, started from the maximum, and combines it with the input by
 * inverted absolute difference.
 */
#include "operators/morphology/black_cylindric_hat.h"

#include "operators/morphology/grey_morphology.h"
#include "operators/morphology/kernels/grey_composites.h"

namespace quorvex {

template <typename T>
void OperatorBlackCylindricHat<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    // Read before filtering, so the name is still the input's if both ports hold one image.
    WString const inputName = ports.input->name();
    applyBoxPair(*ports.input, *ports.output, ports.boxWidth->value, ports.boxHeight->value, Extremum::Maximum,
                 invertedAbsoluteDifference);
    finishRun(*this, ports.output, inputName);
}

template class OperatorBlackCylindricHat<unsigned char>;

}  // namespace quorvex
