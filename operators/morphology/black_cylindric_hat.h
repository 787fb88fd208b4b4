#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "Black Cylindric Hat": 255 - |x - closing|: the dark details narrower than the window, dark on white.
template <typename T>
class OperatorBlackCylindricHat : public ImagingBoxOperator<T> {
    static_assert(std::is_same_v<T, unsigned char>, "the hat works on byte images");

public:
    explicit OperatorBlackCylindricHat(ImagingLibrary* library)
        : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorBlackCylindricHat() override = default;

    WString displayName() override { return "Black Cylindric Hat"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorBlackCylindricHat<unsigned char>;

}  // namespace quorvex
