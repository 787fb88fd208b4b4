#include "operators/morphology/opening.h"

#include "operators/morphology/dilation.h"
#include "operators/morphology/erosion.h"
#include "operators/morphology/grey_morphology.h"

namespace quorvex {

template <typename T>
void OperatorOpening<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    runBoxPair<OperatorMin<T>, OperatorMax<T>>(*this, ports.input, ports.output);
    finishRun(*this, ports.output, inputName);
}

template class OperatorOpening<unsigned char>;

}  // namespace quorvex
