#include "operators/morphology/closing.h"

#include "operators/morphology/dilation.h"
#include "operators/morphology/erosion.h"
#include "operators/morphology/grey_morphology.h"

namespace quorvex {

template <typename T>
void OperatorClosing<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    runBoxPair<OperatorMax<T>, OperatorMin<T>>(*this, ports.input, ports.output);
    finishRun(*this, ports.output, inputName);
}

template class OperatorClosing<unsigned char>;

}  // namespace quorvex
