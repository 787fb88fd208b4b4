/*
 * Feeds freshly read ports to the inherited box mean, for bytes and ints.
 */
#include "operators/linear/average.h"

namespace quorvex {

template <typename T>
void OperatorAverage<T>::execute() {
    this->runBoxMean(this->readPorts(true));
}

template class OperatorAverage<unsigned char>;
template class OperatorAverage<int>;

}  // namespace quorvex
