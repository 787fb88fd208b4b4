#pragma once

#include "operators/orientation/ddsf.h"

namespace quorvex {

// "Adaptive Frequence Equalizer": unsharp masking across the ridges, twice the pixel minus the plain
// mean of the pixel and its ring partners a quarter turn from the orientation, clamped to 0..255.
// Pixels without an orientation keep their value.
template <typename T>
class OperatorAnisotropicFrequenceEqualizer : public OperatorDDSF<T> {
public:
    explicit OperatorAnisotropicFrequenceEqualizer(ImagingLibrary* library) : OperatorDDSF<T>(library) {}
    ~OperatorAnisotropicFrequenceEqualizer() override = default;

    WString displayName() override { return "Adaptive Frequence Equalizer"; }
    void execute() override;
};

extern template class OperatorAnisotropicFrequenceEqualizer<unsigned char>;

}  // namespace quorvex
