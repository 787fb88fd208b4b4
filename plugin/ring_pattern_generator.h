#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Ring Pattern Generator": a zone plate of "image width" x "image height" whose ring frequency grows
// from "minimal frequency" with the radius, black beyond "cutoff" pixels inside the half width.
template <typename T>
class OperatorRingPatternGenerator : public ImagingOperatorDefault {
public:
    explicit OperatorRingPatternGenerator(ImagingLibrary* library);
    ~OperatorRingPatternGenerator() override = default;

    WString displayName() override { return "Ring Pattern Generator"; }
    int category() override { return CategoryGenerator; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorRingPatternGenerator<unsigned char>;

}  // namespace quorvex
