/*
 * Runs a dilation and an erosion over the operator's window and lets combineWithBoxPair merge them
 * with the input through contrastStretch.
 */
#include "operators/morphology/morphological_contrast.h"

#include "operators/morphology/dilation.h"
#include "operators/morphology/erosion.h"
#include "operators/morphology/grey_morphology.h"
#include "operators/morphology/kernels/grey_composites.h"

namespace quorvex {

template <typename T>
void OperatorMorphologicalContrast<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    // Kept as a copy for finishRun, which runs after the output has been overwritten.
    WString const inputName = ports.input->name();
    // The erosion is the local minimum, the dilation the local maximum.
    combineWithBoxPair<OperatorMax<T>, OperatorMin<T>>(*this, *ports.input, *ports.output, contrastStretch);
    finishRun(*this, ports.output, inputName);
}

template class OperatorMorphologicalContrast<unsigned char>;

}  // namespace quorvex
