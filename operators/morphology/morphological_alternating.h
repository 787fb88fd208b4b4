#pragma once

#include <type_traits>
#include <vector>

#include "operators/linear/imaging_box_operator.h"
#include "operators/morphology/closing.h"
#include "operators/morphology/dilation.h"
#include "operators/morphology/erosion.h"
#include "operators/morphology/opening.h"

namespace quorvex {

// "Morphological Alternating Operator": two chosen box operators in turn, each pass on a window
// "step up" larger than the one before: pass k runs the first operator on (W + k s) x (H + k s) and
// the second on (W + (k + 1) s) x (H + (k + 1) s). The choices offered are the four members.
template <typename T>
class OperatorMorphologicalAlternating : public ImagingBoxOperator<T> {
    static_assert(std::is_same_v<T, unsigned char>, "the members work on byte images");

public:
    explicit OperatorMorphologicalAlternating(ImagingLibrary* library);
    ~OperatorMorphologicalAlternating() override = default;

    WString displayName() override { return "Morphological Alternating Operator"; }
    int category() override { return CategoryMorphology; }
    void execute() override;

private:
    // A chosen operator: ParameterError unless it is of the box-operator family.
    ImagingBoxOperator<T>* chosen(WString const& key);

    OperatorMin<T> erosion_;
    OperatorMax<T> dilation_;
    OperatorOpening<T> opening_;
    OperatorClosing<T> closing_;
    std::vector<Object*> choices_;
};

extern template class OperatorMorphologicalAlternating<unsigned char>;

}  // namespace quorvex
