#pragma once

#include <string>

// Turns the bar and space widths of one bar run into characters. One decoder per symbology and
// length; the reader keeps them for a whole read.
class BarcodeDecoder {
public:
    virtual ~BarcodeDecoder() = default;

    // bars and spaces hold the widths in line order, at least as many as the symbol needs.
    virtual bool decode(int const* bars, int const* spaces, std::string& code) = 0;
    virtual int numElements() const = 0;
    virtual int numBars() const = 0;
    virtual bool isChecksumValid() const = 0;
    virtual int quality() const = 0;
    virtual int setLength(int digits) = 0;

protected:
    int length = 0;
    int elements = 0;
};

// The mod-10 check shared by EAN and ITF codes: the digits before the last, weighted 3 and 1 from
// the right (the neighbour of the check digit weighs 3), must complete the last digit to a multiple
// of 10. False for texts shorter than two characters or holding anything but digits.
bool gs1CheckDigitHolds(std::string const& digits);
