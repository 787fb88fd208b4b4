/*
 * Measures how far each pixel lies from the nearer of its window's minimum and maximum, using four
 * temporary images and writing the output only in the last step.
 */
#include "operators/morphology/morphological_skeleton.h"

#include "operators/morphology/dilation.h"
#include "operators/morphology/erosion.h"
#include "operators/morphology/grey_morphology.h"
#include "plugin/dyadic_operator.h"

namespace quorvex {

template <typename T>
void OperatorMorphologicalSkeleton<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    WString const inputName = ports.input->name();
    BoxObjects const box = boxObjectsOf(*this);
    Image<T> dilated, eroded, belowX, aboveX;
    OperatorMax<T> dilation(nullptr);
    runBoxOperator(dilation, box, ports.input, &dilated);
    OperatorMin<T> erosion(nullptr);
    runBoxOperator(erosion, box, ports.input, &eroded);
    OperatorDyadicSimple<T> dyadic(nullptr);
    DiffFunctor<T> difference;
    MinFunctor<T> minimum;
    // With erosion 10, x = 40 and dilation 50, belowX is 30, aboveX is 10 and the output pixel is
    // 10.
    runDyadic(dyadic, &difference, &eroded, ports.input, &belowX);
    runDyadic(dyadic, &difference, &dilated, ports.input, &aboveX);
    // Both differences have read the input by now, so writing the output can no longer disturb
    // them.
    runDyadic(dyadic, &minimum, &belowX, &aboveX, ports.output);
    finishRun(*this, ports.output, inputName);
}

template class OperatorMorphologicalSkeleton<unsigned char>;

}  // namespace quorvex
