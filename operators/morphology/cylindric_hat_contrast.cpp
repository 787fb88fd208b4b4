/*
 * Adds the white cylindric hat of the input back onto the input. A local sub-operator runs with
 * this operator's own window objects and leaves the hat in a temporary image, which keeps the
 * input intact for the sum.
 */
#include "operators/morphology/cylindric_hat_contrast.h"

#include "operators/morphology/grey_morphology.h"
#include "operators/morphology/kernels/grey_composites.h"
#include "operators/morphology/white_cylindric_hat.h"

namespace quorvex {

template <typename T>
void OperatorCylindricHatContrast<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    Image<T> hat;
    OperatorWhiteCylindricHat<T> whiteHat(this->library());
    runBoxOperator(whiteHat, boxObjectsOf(*this), ports.input, &hat);
    // A pixel of 200 with a hat of 80 ends at 255, not at a wrapped 24.
    combinePlanes(*ports.output, addSaturated, *ports.input, hat);
    finishRun(*this, ports.output, inputName);
}

template class OperatorCylindricHatContrast<unsigned char>;

}  // namespace quorvex
