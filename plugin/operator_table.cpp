// The registration table: the catalogue's order. Every operator the module builds has one line here,
// at its place in the catalogue.

#include "operators/linear/average.h"
#include "operators/linear/average_int.h"
#include "operators/linear/binomial.h"
#include "operators/linear/dog.h"
#include "operators/linear/frequence_equalizer.h"
#include "operators/linear/gabor.h"
#include "operators/linear/gabor_ic.h"
#include "operators/linear/gabor_separable.h"
#include "operators/linear/gabor_separable_isotropic.h"
#include "operators/linear/gauss.h"
#include "operators/linear/gauss_differential.h"
#include "operators/linear/gauss_filter_visualizer.h"
#include "operators/linear/gauss_pyramid.h"
#include "operators/linear/log.h"
#include "operators/linear/log_isotropic.h"
#include "operators/linear/median.h"
#include "operators/morphology/black_cylindric_hat.h"
#include "operators/morphology/close_half_plane.h"
#include "operators/morphology/closing.h"
#include "operators/morphology/convex_hull.h"
#include "operators/morphology/cylindric_hat_contrast.h"
#include "operators/morphology/dilation.h"
#include "operators/morphology/erosion.h"
#include "operators/morphology/labeling.h"
#include "operators/morphology/morphological_alternating.h"
#include "operators/morphology/morphological_contrast.h"
#include "operators/morphology/morphological_skeleton.h"
#include "operators/morphology/morphological_toggle_contrast.h"
#include "operators/morphology/opening.h"
#include "operators/morphology/skeletonizer.h"
#include "operators/morphology/white_cylindric_hat.h"
#include "operators/orientation/adaptive_frequence_equalizer.h"
#include "operators/orientation/adaptive_frequence_equalizer2.h"
#include "operators/orientation/background_segmentation.h"
#include "operators/orientation/ddbf.h"
#include "operators/orientation/ddsf.h"
#include "operators/orientation/diffusion_adaptive.h"
#include "operators/orientation/diffusion_fast.h"
#include "operators/orientation/gabor_analyser.h"
#include "operators/orientation/gauss_adaptive.h"
#include "operators/orientation/gauss_adaptive2.h"
#include "operators/orientation/gauss_anisotropic.h"
#include "operators/orientation/orient_estimator.h"
#include "operators/orientation/orient_estimator2.h"
#include "operators/orientation/scale_space_adaptive_gabor.h"
#include "operators/orientation/scale_space_adaptive_log_ic.h"
#include "operators/orientation/scale_space_estimator.h"
#include "operators/orientation/scale_space_estimator_gabor.h"
#include "operators/orientation/scale_space_estimator_gabor_ic.h"
#include "operators/recognition/barcode_operator.h"
#include "operators/recognition/fingerprint_encoder.h"
#include "operators/recognition/fingerprint_matcher.h"
#include "plugin/auto_contrast.h"
#include "plugin/dyadic_operator.h"
#include "plugin/hough.h"
#include "plugin/operator_db.h"
#include "plugin/pixel_operator.h"
#include "plugin/ring_pattern_generator.h"
#include "plugin/scale2.h"
#include "plugin/vector_field_generator.h"
#include "plugin/wave_generator_1d.h"
#include "plugin/wave_generator_2d.h"

namespace quorvex {

// Runs in the catalogue's constructor body, when library_ is already set: add copies that pointer
// into each factory. No operator is constructed here. A listed class needs a constructor that
// accepts an ImagingLibrary* and has to derive from ImagingOperator. The compiler does not check
// the latter, because make downcasts from Object with static_cast. Entries are appended without
// clearing, so a second call would list each operator twice.
void ImagingOperatorDB::registerOperators() {
    // operators() fills its array in this order, so this entry is element 0 and the next is
    // element 1. A line inserted in the middle shifts every later element by one; a line appended
    // at the end shifts none.
    add<OperatorDyadicSimple<unsigned char>>();
    add<OperatorCylindricHatContrast<unsigned char>>();
    add<OperatorWhiteCylindricHat<unsigned char>>();
    add<OperatorBlackCylindricHat<unsigned char>>();
    add<OperatorMorphologicalAlternating<unsigned char>>();
    add<OperatorMorphologicalSkeleton<unsigned char>>();
    add<OperatorMorphologicalToggleContrast<unsigned char>>();
    add<OperatorMorphologicalContrast<unsigned char>>();
    add<OperatorConvexHull<unsigned char>>();
    add<OperatorCloseHalfPlane<unsigned char>>();
    add<OperatorClosing<unsigned char>>();
    add<OperatorOpening<unsigned char>>();
    add<OperatorMin<unsigned char>>();
    add<OperatorMax<unsigned char>>();
    add<OperatorFrequenceEqualizer<unsigned char>>();
    // A separate class with its own factory, at element 15 after the unsigned char one at 14.
    // createOperator stops at the first equal displayName, so this one is found by name only if
    // its name differs from those of the entries before it.
    add<OperatorFrequenceEqualizer<int>>();
    add<OperatorGaussDifferential<unsigned char>>();
    add<OperatorDoG<unsigned char>>();
    add<OperatorLoG<unsigned char>>();
    add<OperatorLoGIsotropic<unsigned char>>();
    add<OperatorAnisotropicFrequenceEqualizer<unsigned char>>();
    add<OperatorAdaptiveFrequenceEqualizer2<unsigned char>>();
    add<OperatorGaborScaleSpaceAdaptive<unsigned char>>();
    add<OperatorLoGICScaleSpaceAdaptive<unsigned char>>();
    add<OperatorDiffusionAdaptive<unsigned char>>();
    add<OperatorDiffusionFast<unsigned char>>();
    add<OperatorDDSF<unsigned char>>();
    add<OperatorDDBF<unsigned char>>();
    // The order is not alphabetical: this entry is element 28 and the next is 29. Sorting the
    // lines would renumber the array of operators().
    add<OperatorGaussAdaptive2<unsigned char>>();
    add<OperatorGaussAdaptive<unsigned char>>();
    add<OperatorGaussAnisotropic<unsigned char>>();
    add<OperatorGabor<unsigned char>>();
    add<OperatorGaborIC<unsigned char>>();
    // add needs the complete class, template or not, since the factory's create contains new Op; a
    // new entry therefore also needs its header included above.
    add<OperatorGaborSeparable>();
    add<OperatorGaborSeparableIsotropic<unsigned char, int>>();
    add<OperatorGaussPyramid<unsigned char>>();
    add<OperatorGauss<unsigned char>>();
    add<OperatorBinomial<unsigned char, int>>();
    add<OperatorBinomial<int, int>>();
    add<OperatorAverage<unsigned char>>();
    add<OperatorAverageInt<unsigned char>>();
    add<OperatorAverageInt<int>>();
    add<OperatorMedian<unsigned char>>();
    add<OperatorOrientEstimator2<unsigned char>>();
    add<OperatorGaborAnalyser<unsigned char>>();
    add<OperatorScaleSpaceEstimatorGaborIC<unsigned char>>();
    add<OperatorScaleSpaceEstimatorGabor<unsigned char>>();
    add<OperatorScaleSpaceEstimator<unsigned char>>();
    add<OperatorOrientEstimator<unsigned char>>();
    // createOperator asks for displayName right after construction, before a caller can set any
    // port, so the name has to be available from the constructor's work alone.
    add<ImagingPixelOperator<unsigned char>>();
    add<OperatorAutoContrast<unsigned char>>();
    add<OperatorSkeletonizer<unsigned char>>();
    add<OperatorLabeling<unsigned char>>();
    add<OperatorBackgroundSegmentation<unsigned char>>();
    add<OperatorVectorFieldGenerator<unsigned char>>();
    add<OperatorGaussFilterVisualizer<unsigned char>>();
    add<OperatorWaveGenerator1D<unsigned char>>();
    // releaseOperator deletes an operator only if its library() equals the catalogue's pointer, so
    // a listed class has to report the library its constructor was given.
    add<OperatorWaveGenerator2D>();
    add<OperatorRingPatternGenerator<unsigned char>>();
    add<OperatorScale2<unsigned char>>();
    add<OperatorHough<unsigned char>>();
    add<OperatorBarcode<unsigned char>>();
    add<OperatorFingerprintEncoder>();
    // Element 63, the last of 64. To reach it, createOperator constructs and deletes the 63
    // operators ahead of it, and an unknown name costs all 64. Heavy work or side effects in a
    // listed constructor are thus paid for in lookups of other operators too.
    add<OperatorFingerprintMatcher>();
}

}  // namespace quorvex
