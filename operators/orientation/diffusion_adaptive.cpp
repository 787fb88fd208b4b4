/*
 * Wires nine member operators into the shared diffusion pipeline: the constructor fills the six
 * choice lists that installPorts offers, then setDefaultValues selects one member per stage. The
 * run is the base class's execute, which reaches the members through their parameters.
 */
#include "operators/orientation/diffusion_adaptive.h"

namespace quorvex {

template <typename T>
OperatorDiffusionAdaptive<T>::OperatorDiffusionAdaptive(ImagingLibrary* library)
    : DiffusionPipeline(library, SettledPlanes::All),
      binarization_(library),
      background_(library),
      gaussAdaptive_(library),
      gaussAdaptive2_(library),
      anisotropicEqualizer_(library),
      preFilter_(library),
      ddsf_(library),
      equalizer_(library),
      orientation_(library) {
    orientationChoices_ = {&orientation_};
    smoothingChoices_ = {&ddsf_, &gaussAdaptive_, &gaussAdaptive2_};
    backgroundChoices_ = {&background_};
    equalizerChoices_ = {&anisotropicEqualizer_, &equalizer_};
    preFilterChoices_ = {&preFilter_};
    binarizationChoices_ = {&binarization_};
    installPorts();
    // Comes after installPorts because selectStages sets the parameters installed there.
    setDefaultValues();
}

template <typename T>
void OperatorDiffusionAdaptive<T>::setDefaultValues() {
    try {
        setMemberValue(gaussAdaptive_, "sigma1", 0.4);
        // The literal's type picks the overload: a plain 2 would look for an integer value object
        // and skip a real one without a word.
        setMemberValue(gaussAdaptive_, "sigma2", 2.0);
        setMemberValue(gaussAdaptive_, "iterations", 1);
        setMemberValue(gaussAdaptive_, "number of orientations", 180);
        selectStages({&preFilter_, &orientation_, &gaussAdaptive2_, &equalizer_, &background_, &binarization_});
    } catch (...) {
    }
}

template class OperatorDiffusionAdaptive<unsigned char>;

}  // namespace quorvex
