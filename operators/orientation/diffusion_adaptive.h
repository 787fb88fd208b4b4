#pragma once

#include <type_traits>

#include "operators/orientation/adaptive_frequence_equalizer.h"
#include "operators/orientation/adaptive_frequence_equalizer2.h"
#include "operators/orientation/background_segmentation.h"
#include "operators/orientation/ddbf.h"
#include "operators/orientation/ddsf.h"
#include "operators/orientation/diffusion_pipeline.h"
#include "operators/orientation/gauss_adaptive.h"
#include "operators/orientation/gauss_adaptive2.h"
#include "operators/orientation/orient_estimator.h"
#include "operators/orientation/scale_space_adaptive_log_ic.h"

namespace quorvex {

// "Scale-Adapted Anisotropic Diffusion": the diffusion pipeline with a choice of smoothing stages
// ("DDSF-Operator", "Adaptive Gaussian", "Adaptive Gaussian II", the default) and equalizers ("Adaptive
// Frequence Equalizer", "Adaptive Frequence Equalizer II", the default). Every plane of the input
// is reset in the background and frozen where the coherence reaches "maximal coherence".
template <typename T>
class OperatorDiffusionAdaptive : public DiffusionPipeline {
    static_assert(std::is_same_v<T, unsigned char>, "the pipeline enhances byte images");

public:
    explicit OperatorDiffusionAdaptive(ImagingLibrary* library);
    ~OperatorDiffusionAdaptive() override = default;

    WString displayName() override { return "Scale-Adapted Anisotropic Diffusion"; }
    // The "Adaptive Gaussian" choice gets deviations 0.4 and 2.0, one pass and 180 orientations; then
    // the defaults of both pipelines. Nothing it meets gets out as an exception.
    void setDefaultValues() override;

private:
    OperatorDDBF<unsigned char> binarization_;
    OperatorBackgroundSegmentation<unsigned char> background_;
    OperatorGaussAdaptive<unsigned char> gaussAdaptive_;
    OperatorGaussAdaptive2<unsigned char> gaussAdaptive2_;
    OperatorAnisotropicFrequenceEqualizer<unsigned char> anisotropicEqualizer_;
    OperatorLoGICScaleSpaceAdaptive<unsigned char> preFilter_;
    OperatorDDSF<unsigned char> ddsf_;
    OperatorAdaptiveFrequenceEqualizer2<unsigned char> equalizer_;
    OperatorOrientEstimator<unsigned char> orientation_;
};

extern template class OperatorDiffusionAdaptive<unsigned char>;

}  // namespace quorvex
