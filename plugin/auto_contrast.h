#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Auto Contrast": each plane stretched so that its smallest value becomes 0 and its largest 255.
template <typename T>
class OperatorAutoContrast : public ImagingOperatorDefault {
public:
    explicit OperatorAutoContrast(ImagingLibrary* library);
    ~OperatorAutoContrast() override = default;

    WString displayName() override { return "Auto Contrast"; }
    int category() override { return CategoryPoint; }
    void execute() override;
    virtual WString pixelTypeName() { return PixelTraits<T>::name; }

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorAutoContrast<unsigned char>;

}  // namespace quorvex
