#pragma once

#include <memory>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "plugin/binary_functors.h"

namespace quorvex {

// "Dyadic Simple Operator": two images of one size combined pixel by pixel by a binary functor.
template <typename T>
class OperatorDyadicSimple : public ImagingOperatorDefault {
public:
    explicit OperatorDyadicSimple(ImagingLibrary* library);
    ~OperatorDyadicSimple() override = default;

    WString displayName() override { return "Dyadic Simple Operator"; }
    int category() override { return CategoryDyadic; }
    void execute() override;
    virtual WString pixelTypeName() { return PixelTraits<T>::name; }

private:
    GenericAllocator<Image<T>> imageAllocator_;
    std::vector<std::unique_ptr<BinaryTransformFunctor<T>>> functors_;
};

extern template class OperatorDyadicSimple<unsigned char>;

}  // namespace quorvex
