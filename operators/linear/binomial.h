#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Binomial (Byte)" / "Binomial (Integer)": the separable [1 2 1] / 4 smoother. Only "iterations" and
// the image ports remain of the box ports. K is the sum type of the interface; sums are kept wide
// enough to be exact whatever K is.
template <typename T, typename K>
class OperatorBinomial : public ImagingBoxOperator<T> {
public:
    explicit OperatorBinomial(ImagingLibrary* library);
    ~OperatorBinomial() override = default;

    WString displayName() override {
        if constexpr (std::is_same_v<T, unsigned char>)
            return "Binomial (Byte)";
        else if constexpr (std::is_same_v<T, int>)
            return "Binomial (Integer)";
        else
            return "Binomial";
    }
    int category() override { return CategorySmoothing; }
    void execute() override;
};

extern template class OperatorBinomial<unsigned char, int>;
extern template class OperatorBinomial<int, int>;

}  // namespace quorvex
