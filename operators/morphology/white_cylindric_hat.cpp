#include "operators/morphology/white_cylindric_hat.h"

#include <utility>

#include "operators/morphology/grey_morphology.h"
#include "operators/morphology/opening.h"
#include "plugin/dyadic_operator.h"

namespace quorvex {

template <typename T>
void OperatorWhiteCylindricHat<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    Image<T> hat;
    OperatorOpening<T> opening(this->library());
    runBoxOperator(opening, boxObjectsOf(*this), ports.input, &hat);
    // The opening never exceeds the input, so the difference is x - opening.
    OperatorDyadicSimple<T> dyadic(this->library());
    DiffFunctor<T> difference;
    runDyadic(dyadic, &difference, ports.input, &hat, &hat);
    *ports.output = std::move(hat);
    finishRun(*this, ports.output, inputName);
}

template class OperatorWhiteCylindricHat<unsigned char>;

}  // namespace quorvex
