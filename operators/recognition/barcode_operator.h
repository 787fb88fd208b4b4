#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "foundation/overlay_painter.h"
#include "imagemodel/image.h"
#include "imagemodel/port_values.h"

class BarcodeReaderInput;

namespace quorvex {

// "Barcode Recognition": reads EAN-8, EAN-13, ITF-12 and ITF-14 codes from an 8-bit image and draws
// a box and the text of every code found, or "No barcode found", on its overlay output.
template <typename T>
class OperatorBarcode : public ImagingOperatorDefault {
public:
    explicit OperatorBarcode(ImagingLibrary* library);
    ~OperatorBarcode() override = default;

    WString displayName() override { return "Barcode Recognition"; }
    int category() override { return CategoryRecognition; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
    GenericAllocator<OverlayPainter> overlayAllocator_;
    WStringObject searchTexts_[4];
    std::vector<Object*> searchChoices_;  // the four texts, offered by "search orintations"
    WStringObject searchMode_;
};

extern template class OperatorBarcode<unsigned char>;

// Parameter values as the reader takes them: 0 is 1 and values above the cap are the cap.
int barcodeLimitedCount(int value, int cap);
double barcodeLimitedKernelSize(int value);
// The search mode of a "search orintations" text; any other text searches all directions.
int barcodeSearchMode(WString const& choice);

}  // namespace quorvex
