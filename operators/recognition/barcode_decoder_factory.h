#pragma once

#include "operators/recognition/barcode_decoder.h"

// Makes the decoders of the reader: kind 0 EAN, kind 1 ITF, each in its default state.
class BarcodeDecoderFactory {
public:
    virtual ~BarcodeDecoderFactory() = default;

    // Any other kind leaves *out untouched. False only when making the decoder raised an exception
    // (for example a failed allocation); *out is then null.
    bool create(int kind, BarcodeDecoder** out);
    void release(BarcodeDecoder* decoder);
};
