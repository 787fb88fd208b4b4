/*
 * Declares the operator that owns a fixed set of unary functors and offers them as alternatives
 * for one pass over an image.
 */
#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "plugin/unary_functors.h"

namespace quorvex {

// "Simple Pixel Transformer": one unary functor over every value of every plane.
template <typename T>
class ImagingPixelOperator : public ImagingOperatorDefault {
public:
    explicit ImagingPixelOperator(ImagingLibrary* library);
    ~ImagingPixelOperator() override = default;

    WString displayName() override { return "Simple Pixel Transformer"; }
    int category() override { return CategoryPoint; }
    void execute() override;
    virtual WString pixelTypeName() { return PixelTraits<T>::name; }

private:
    GenericAllocator<Image<T>> imageAllocator_;
    // Points at the functor members below and owns none of them. A new functor needs both a member
    // here and an entry in the constructor's list, or it cannot be selected.
    std::vector<Object*> functors_;
    ThresholdFunctor<T> threshold_;
    UAddFunctor<T> add_;
    UEqualizerFunctor<T> equalizer_;
    UPowFunctor<T> pow_;
    USqrtFunctor<T> sqrt_;
    UQuadFunctor<T> quad_;
    UNormExpFunctor<T> normExp_;
    InvertFunctor<T> invert_;
};

extern template class ImagingPixelOperator<unsigned char>;

}  // namespace quorvex
