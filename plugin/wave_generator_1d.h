#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "1D-Wave Generator": a 512 x 512 image of three planes whose first plane holds vertical sine bars of
// the period "frequence" (in pixels); the other planes are black.
template <typename T>
class OperatorWaveGenerator1D : public ImagingOperatorDefault {
public:
    explicit OperatorWaveGenerator1D(ImagingLibrary* library);
    ~OperatorWaveGenerator1D() override = default;

    WString displayName() override { return "1D-Wave Generator"; }
    int category() override { return CategoryGenerator; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorWaveGenerator1D<unsigned char>;

}  // namespace quorvex
