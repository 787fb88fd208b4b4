/*
 * Defines execute out of line, so only the two pixel types instantiated below link.
 */
#include "operators/linear/average_int.h"

namespace quorvex {

template <typename T>
void OperatorAverageInt<T>::execute() {
    this->runBoxMean(this->readPorts(true));
}

template class OperatorAverageInt<unsigned char>;
template class OperatorAverageInt<int>;

}  // namespace quorvex
