// The registration table: the catalogue's order. Every operator the module builds has one line here,
// at its place in the catalogue.

#include "plugin/auto_contrast.h"
#include "plugin/dyadic_operator.h"
#include "plugin/operator_db.h"
#include "plugin/pixel_operator.h"

namespace quorvex {

void ImagingOperatorDB::registerOperators() {
    add<OperatorDyadicSimple<unsigned char>>();
    add<ImagingPixelOperator<unsigned char>>();
    add<OperatorAutoContrast<unsigned char>>();
}

}  // namespace quorvex
