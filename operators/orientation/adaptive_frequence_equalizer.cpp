/*
 * Runs the inherited cross-mean passes with a default-built formula; without a coherence map, the
 * lambda drops its argument.
 */
#include "operators/orientation/adaptive_frequence_equalizer.h"

namespace quorvex {

template <typename T>
void OperatorAnisotropicFrequenceEqualizer<T>::execute() {
    this->startWatch();
    this->runCrossMean(this->readPorts(false), [](T const*) { return FrequenceEqualizerFormula{}; });
}

template class OperatorAnisotropicFrequenceEqualizer<unsigned char>;

}  // namespace quorvex
