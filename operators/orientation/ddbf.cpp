/*
 * Runs the inherited cross-mean passes with the binarizing formula and without a coherence map.
 */
#include "operators/orientation/ddbf.h"

namespace quorvex {

template <typename T>
void OperatorDDBF<T>::execute() {
    this->startWatch();
    this->runCrossMean(this->readPorts(false), [](T const*) { return BinarizationFormula{}; });
}

template class OperatorDDBF<unsigned char>;

}  // namespace quorvex
