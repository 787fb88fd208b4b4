/*
 * Tests the closing check digit of decoded EAN and ITF texts.
 */
#include "operators/recognition/barcode_decoder.h"

bool gs1CheckDigitHolds(std::string const& digits) {
    if (digits.size() < 2) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    int sum = 0;
    int weight = 3;
    for (std::size_t i = digits.size() - 1; i-- > 0;) {
        sum += weight * (digits[i] - '0');
        weight = 4 - weight;
    }
    // For a sum of 40, 10 - 0 gives 10, which the outer % 10 turns into 0.
    return (10 - sum % 10) % 10 == digits.back() - '0';
}
