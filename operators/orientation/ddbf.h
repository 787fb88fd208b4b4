#pragma once

#include "operators/orientation/ddsf.h"

namespace quorvex {

// "ADBF-Operator": binarization by a local threshold across the ridges, 255 where the pixel is
// brighter than the plain mean of the pixel and its ring partners a quarter turn from the orientation,
// else 0. With several iterations each pass binarizes the previous one.
// Pixels without an orientation keep their value.
template <typename T>
class OperatorDDBF : public OperatorDDSF<T> {
public:
    explicit OperatorDDBF(ImagingLibrary* library) : OperatorDDSF<T>(library) {}
    ~OperatorDDBF() override = default;

    WString displayName() override { return "ADBF-Operator"; }
    void execute() override;
};

extern template class OperatorDDBF<unsigned char>;

}  // namespace quorvex
