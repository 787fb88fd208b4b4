#pragma once

#include <string>
#include <vector>

#include "operators/recognition/barcode_decoder.h"

// Interleaved 2 of 5 with a fixed even number of digits: the five bars of a pair encode its first
// digit, the five spaces between them its second. Wide and narrow are told apart per digit by rank,
// not by a global threshold.
class BarcodeDecoderITF : public BarcodeDecoder {
public:
    BarcodeDecoderITF() = default;

    // bars: barCount widths; spaces: barCount - 1 widths (the caller may append a 0).
    bool decode(int const* bars, int const* spaces, std::string& code) override;
    int numElements() const override;
    int numBars() const override;
    // Whether the last decoded text passes its mod-10 check digit.
    bool isChecksumValid() const override;
    int quality() const override;
    int setLength(int digits) override;

protected:
    int pairs = 0;
    int digitElements = 5;
    int startBars = 2;
    int stopBars = 2;
    int startSpaces = 2;
    // Every wide bar of the symbol takes part in the direction test: two per pair and the stop bar.
    int wideBarsExamined = 13;
    int barCount = 4;
    bool checksumValid = false;

private:
    std::vector<int> bars_;
    std::vector<int> spaces_;
};
