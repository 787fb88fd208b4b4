/*
 * Sets up the shared diffusion pipeline with a single member operator per stage, so each choice
 * list holds one entry. The lists must be filled before installPorts offers them, and the base
 * class's execute does the run.
 */
#include "operators/orientation/diffusion_fast.h"

namespace quorvex {

template <typename T>
OperatorDiffusionFast<T>::OperatorDiffusionFast(ImagingLibrary* library)
    : DiffusionPipeline(library, SettledPlanes::First),
      binarization_(library),
      background_(library),
      smoothing_(library),
      preFilter_(library),
      equalizer_(library),
      orientation_(library) {
    orientationChoices_ = {&orientation_};
    smoothingChoices_ = {&smoothing_};
    backgroundChoices_ = {&background_};
    equalizerChoices_ = {&equalizer_};
    preFilterChoices_ = {&preFilter_};
    binarizationChoices_ = {&binarization_};
    installPorts();
    setDefaultValues();
}

template <typename T>
void OperatorDiffusionFast<T>::setDefaultValues() {
    try {
        // If a parameter is refused by an exception, the stages set before it stay selected and
        // construction still completes.
        selectStages({&preFilter_, &orientation_, &smoothing_, &equalizer_, &background_, &binarization_});
    } catch (...) {
    }
}

template class OperatorDiffusionFast<unsigned char>;

}  // namespace quorvex
