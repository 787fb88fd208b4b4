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
#include "operators/orientation/gabor_analyser.h"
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
#include "plugin/operator_db.h"
#include "plugin/pixel_operator.h"

namespace quorvex {

void ImagingOperatorDB::registerOperators() {
    add<OperatorDyadicSimple<unsigned char>>();
    add<OperatorGaussDifferential<unsigned char>>();
    add<OperatorLoG<unsigned char>>();
    add<OperatorLoGIsotropic<unsigned char>>();
    add<OperatorGaborScaleSpaceAdaptive<unsigned char>>();
    add<OperatorLoGICScaleSpaceAdaptive<unsigned char>>();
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
    add<ImagingPixelOperator<unsigned char>>();
    add<OperatorAutoContrast<unsigned char>>();
    add<OperatorBarcode<unsigned char>>();
    add<OperatorFingerprintEncoder>();
    add<OperatorFingerprintMatcher>();
}

}  // namespace quorvex
