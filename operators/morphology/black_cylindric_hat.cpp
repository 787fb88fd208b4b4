#include "operators/morphology/black_cylindric_hat.h"

#include <utility>

#include "operators/morphology/closing.h"
#include "operators/morphology/grey_morphology.h"
#include "plugin/dyadic_operator.h"
#include "plugin/pixel_operator.h"

namespace quorvex {

template <typename T>
void OperatorBlackCylindricHat<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    Image<T> hat;
    OperatorClosing<T> closing(nullptr);
    runBoxOperator(closing, boxObjectsOf(*this), ports.input, &hat);
    OperatorDyadicSimple<T> dyadic(nullptr);
    DiffFunctor<T> difference;
    runDyadic(dyadic, &difference, ports.input, &hat, &hat);
    {
        ImagingPixelOperator<T> transformer(nullptr);
        InvertFunctor<T> invert;
        PortBindings bind(transformer);
        bind.parameter("transform functor", &invert);
        bind.input("input image", &hat);
        bind.output("output image", &hat);
        transformer.execute();
    }
    *ports.output = std::move(hat);
    finishRun(*this, ports.output, inputName);
}

template class OperatorBlackCylindricHat<unsigned char>;

}  // namespace quorvex
