#pragma once

#include <string>

#include "operators/recognition/barcode_decoder.h"

// EAN-8 and EAN-13 by the edge-to-similar-edge method: every digit is classified by sums of
// neighbouring element widths measured in modules of that digit's own width, so that a uniform
// ink spread cancels out.
class BarcodeDecoderEAN : public BarcodeDecoder {
public:
    bool decode(int const* bars, int const* spaces, std::string& code) override;
    int numElements() const override;
    int numBars() const override;
    bool isChecksumValid() const override;
    // 13 minus the undecoded digits, for EAN-8 as for EAN-13.
    int quality() const override;
    // 13 selects EAN-13 (59 elements); any other count d is EAN-d with 4d + 11 elements.
    int setLength(int digits) override;

protected:
    std::string code;      // text of the last successful decode
    std::string parities;  // one letter per decoded digit of the last decode: A odd, C even/right
    bool checksumValid = false;
};
