/*
 * Adds a coherence input to the inherited ports and runs the inherited cross-mean passes with a
 * formula that blends by that map.
 */
#include "operators/orientation/adaptive_frequence_equalizer2.h"

namespace quorvex {

template <typename T>
OperatorAdaptiveFrequenceEqualizer2<T>::OperatorAdaptiveFrequenceEqualizer2(ImagingLibrary* library)
    : OperatorDDSF<T>(library) {
    this->installInput(this->imageAllocator(), "coherence image", "coherence map of the input image", TypeImage,
                       false);
}

template <typename T>
void OperatorAdaptiveFrequenceEqualizer2<T>::execute() {
    this->startWatch();
    // Asking for the coherence image makes it mandatory: a run without it ends in InputError.
    this->runCrossMean(this->readPorts(true),
                       [](T const* coherence) { return BlendedEqualizerFormula<T>{coherence, coherenceWeights()}; });
}

template class OperatorAdaptiveFrequenceEqualizer2<unsigned char>;

}  // namespace quorvex
