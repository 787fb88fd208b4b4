#pragma once

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// "Scale x 2": every plane doubled in width and height by bilinear interpolation at half-pixel
// positions.
template <typename T>
class OperatorScale2 : public ImagingOperatorDefault {
public:
    explicit OperatorScale2(ImagingLibrary* library);
    ~OperatorScale2() override = default;

    WString displayName() override { return "Scale x 2"; }
    int category() override { return CategoryScaling; }
    void setDefaultValues() override {}
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
};

extern template class OperatorScale2<unsigned char>;

}  // namespace quorvex
