#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Vector Field Generator": a copy of the input with the orientation field drawn over its first
// plane, one line per 15 x 15 block along the block's mean orientation, as long as its coherence.
template <typename T>
class OperatorVectorFieldGenerator : public ImagingOperatorDefault {
public:
    explicit OperatorVectorFieldGenerator(ImagingLibrary* library);
    ~OperatorVectorFieldGenerator() override = default;

    WString displayName() override { return "Vector Field Generator"; }
    int category() override { return CategoryGenerator; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorVectorFieldGenerator<unsigned char>;

}  // namespace quorvex
