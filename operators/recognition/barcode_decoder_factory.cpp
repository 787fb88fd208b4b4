/*
 * Allocates decoders by kind number; the caller owns each one until handing it to release.
 */
#include "operators/recognition/barcode_decoder_factory.h"

#include "operators/recognition/barcode_decoder_ean.h"
#include "operators/recognition/barcode_decoder_itf.h"

bool BarcodeDecoderFactory::create(int kind, BarcodeDecoder** out) {
    if (!out) return false;
    try {
        // Either kind refuses to decode until setLength has given it a size.
        if (kind == 0) *out = new BarcodeDecoderEAN;
        else if (kind == 1) *out = new BarcodeDecoderITF;
    } catch (...) {
        *out = nullptr;
        return false;
    }
    return true;
}

void BarcodeDecoderFactory::release(BarcodeDecoder* decoder) { delete decoder; }
