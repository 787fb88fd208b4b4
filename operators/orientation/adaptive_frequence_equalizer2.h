#pragma once

#include "operators/orientation/ddsf.h"

namespace quorvex {

// "Adaptive Frequence Equalizer II": the sharpening of "Adaptive Frequence Equalizer" blended with the
// unchanged pixel by the fifth power of the coherence, read from a "coherence image" input.
// Pixels without an orientation keep their value.
template <typename T>
class OperatorAdaptiveFrequenceEqualizer2 : public OperatorDDSF<T> {
public:
    explicit OperatorAdaptiveFrequenceEqualizer2(ImagingLibrary* library);
    ~OperatorAdaptiveFrequenceEqualizer2() override = default;

    WString displayName() override { return "Adaptive Frequence Equalizer II"; }
    void execute() override;
};

extern template class OperatorAdaptiveFrequenceEqualizer2<unsigned char>;

}  // namespace quorvex
