/*
 * Computes the closing and the opening of the input and lets combineWithBoxPair choose between
 * them through toggleContrast.
 */
#include "operators/morphology/morphological_toggle_contrast.h"

#include "operators/morphology/closing.h"
#include "operators/morphology/grey_morphology.h"
#include "operators/morphology/kernels/grey_composites.h"
#include "operators/morphology/opening.h"

namespace quorvex {

template <typename T>
void OperatorMorphologicalToggleContrast<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    // For x = 100 with opening 90 and closing 130, the closing is farther away, so the pixel
    // becomes 130.
    combineWithBoxPair<OperatorClosing<T>, OperatorOpening<T>>(*this, *ports.input, *ports.output, toggleContrast);
    finishRun(*this, ports.output, inputName);
}

template class OperatorMorphologicalToggleContrast<unsigned char>;

}  // namespace quorvex
