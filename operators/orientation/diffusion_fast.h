#pragma once

#include <type_traits>

#include "operators/orientation/adaptive_frequence_equalizer2.h"
#include "operators/orientation/background_segmentation.h"
#include "operators/orientation/ddbf.h"
#include "operators/orientation/diffusion_pipeline.h"
#include "operators/orientation/gauss_anisotropic.h"
#include "operators/orientation/orient_estimator.h"
#include "operators/orientation/scale_space_adaptive_log_ic.h"

namespace quorvex {

// "Fast Anisotropic Diffusion": the diffusion pipeline with one choice per stage, smoothing with
// "Adaptive Gaussian Fast" and equalizing with "Adaptive Frequence Equalizer II". Only the first plane
// is reset in the background and frozen; further planes keep what the equalizer wrote.
template <typename T>
class OperatorDiffusionFast : public DiffusionPipeline {
    static_assert(std::is_same_v<T, unsigned char>, "the pipeline enhances byte images");

public:
    explicit OperatorDiffusionFast(ImagingLibrary* library);
    ~OperatorDiffusionFast() override = default;

    WString displayName() override { return "Fast Anisotropic Diffusion"; }
    // The defaults of both pipelines; the smoothing member keeps its own. Nothing it meets gets out
    // as an exception.
    void setDefaultValues() override;

private:
    OperatorDDBF<unsigned char> binarization_;
    OperatorBackgroundSegmentation<unsigned char> background_;
    OperatorGaussAnisotropic<unsigned char> smoothing_;
    OperatorLoGICScaleSpaceAdaptive<unsigned char> preFilter_;
    OperatorAdaptiveFrequenceEqualizer2<unsigned char> equalizer_;
    OperatorOrientEstimator<unsigned char> orientation_;
};

extern template class OperatorDiffusionFast<unsigned char>;

}  // namespace quorvex
