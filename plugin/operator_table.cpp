// The registration table: the catalogue's order. Every operator the module builds has one line here,
// at its place in the catalogue.

#include "operators/linear/average.h"
#include "operators/linear/average_int.h"
#include "operators/linear/binomial.h"
#include "operators/linear/gauss.h"
#include "operators/linear/gauss_differential.h"
#include "operators/linear/log.h"
#include "operators/linear/log_isotropic.h"
#include "operators/linear/median.h"
#include "operators/morphology/black_cylindric_hat.h"
#include "operators/morphology/closing.h"
#include "operators/morphology/cylindric_hat_contrast.h"
#include "operators/morphology/dilation.h"
#include "operators/morphology/erosion.h"
#include "operators/morphology/morphological_alternating.h"
#include "operators/morphology/morphological_contrast.h"
#include "operators/morphology/morphological_skeleton.h"
#include "operators/morphology/morphological_toggle_contrast.h"
#include "operators/morphology/opening.h"
#include "operators/morphology/white_cylindric_hat.h"
#include "operators/orientation/background_segmentation.h"
#include "operators/orientation/orient_estimator.h"
#include "operators/orientation/orient_estimator2.h"
#include "operators/recognition/barcode_operator.h"
#include "operators/recognition/fingerprint_encoder.h"
#include "operators/recognition/fingerprint_matcher.h"
#include "plugin/auto_contrast.h"
#include "plugin/dyadic_operator.h"
#include "plugin/operator_db.h"
#include "plugin/pixel_operator.h"

namespace quorvex {

void ImagingOperatorDB::registerOperators() {
    add<OperatorDyadicSimple<unsigned char>>();
    add<OperatorCylindricHatContrast<unsigned char>>();
    add<OperatorWhiteCylindricHat<unsigned char>>();
    add<OperatorBlackCylindricHat<unsigned char>>();
    add<OperatorMorphologicalAlternating<unsigned char>>();
    add<OperatorMorphologicalSkeleton<unsigned char>>();
    add<OperatorMorphologicalToggleContrast<unsigned char>>();
    add<OperatorMorphologicalContrast<unsigned char>>();
    add<OperatorClosing<unsigned char>>();
    add<OperatorOpening<unsigned char>>();
    add<OperatorMin<unsigned char>>();
    add<OperatorMax<unsigned char>>();
    add<OperatorGaussDifferential<unsigned char>>();
    add<OperatorLoG<unsigned char>>();
    add<OperatorLoGIsotropic<unsigned char>>();
    add<OperatorGauss<unsigned char>>();
    add<OperatorBinomial<unsigned char, int>>();
    add<OperatorBinomial<int, int>>();
    add<OperatorAverage<unsigned char>>();
    add<OperatorAverageInt<unsigned char>>();
    add<OperatorAverageInt<int>>();
    add<OperatorMedian<unsigned char>>();
    add<OperatorOrientEstimator2<unsigned char>>();
    add<OperatorOrientEstimator<unsigned char>>();
    add<ImagingPixelOperator<unsigned char>>();
    add<OperatorAutoContrast<unsigned char>>();
    add<OperatorBackgroundSegmentation<unsigned char>>();
    add<OperatorBarcode<unsigned char>>();
    add<OperatorFingerprintEncoder>();
    add<OperatorFingerprintMatcher>();
}

}  // namespace quorvex
