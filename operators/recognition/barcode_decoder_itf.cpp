#include "operators/recognition/barcode_decoder_itf.h"

#include <algorithm>
#include <array>

namespace {

constexpr unsigned wideMask(char const* pattern) {
    unsigned mask = 0;
    for (int i = 0; i < 5; ++i)
        if (pattern[i] == 'W') mask |= 1u << i;
    return mask;
}

// Which two of a digit's five elements are wide (bit i: element i), digits 0-9.
constexpr std::array<unsigned, 10> widePatterns{
    wideMask("NNWWN"), wideMask("WNNNW"), wideMask("NWNNW"), wideMask("WWNNN"), wideMask("NNWNW"),
    wideMask("WNWNN"), wideMask("NWWNN"), wideMask("NNNWW"), wideMask("WNNWN"), wideMask("NWNWN"),
};

// One digit from five element widths, or -1. The two widest are wide unless the third widest is as
// wide as their mean, which leaves the pattern undecidable.
int decodeDigit(int const* widths) {
    std::array<int, 5> order{0, 1, 2, 3, 4};
    std::stable_sort(order.begin(), order.end(), [widths](int a, int b) { return widths[a] > widths[b]; });
    double const x = widths[order[2]] - (widths[order[0]] + widths[order[1]]) * 0.5;
    if (x * x < 0.1) return -1;
    unsigned const mask = (1u << order[0]) | (1u << order[1]);
    for (int digit = 0; digit < 10; ++digit)
        if (widePatterns[digit] == mask) return digit;
    return -1;
}

// Whether bar `index` is among the `count` widest. Bars of equal width rank ahead of it, so that a
// tie (narrow bars filling up the count when a digit lost its wide bars) never decides the direction.
bool amongWidest(std::vector<int> const& widths, int index, int count) {
    int const w = widths[index];
    int ahead = 0;
    for (int j = 0; j < static_cast<int>(widths.size()); ++j)
        if (j != index && widths[j] >= w) ++ahead;
    return ahead < count;
}

}  // namespace

int BarcodeDecoderITF::setLength(int digits) {
    length = digits;
    pairs = digits / 2;
    barCount = digitElements * pairs + startBars + stopBars;
    wideBarsExamined = 2 * pairs + 1;
    return startBars;
}

int BarcodeDecoderITF::numElements() const { return 5 * length + 7; }

int BarcodeDecoderITF::numBars() const { return barCount; }

bool BarcodeDecoderITF::isChecksumValid() const { return checksumValid; }

int BarcodeDecoderITF::quality() const { return length; }

bool BarcodeDecoderITF::decode(int const* bars, int const* spaces, std::string& out) {
    checksumValid = false;
    if (!bars || !spaces || pairs < 1) return false;
    bars_.assign(bars, bars + barCount);
    spaces_.assign(spaces, spaces + barCount - 1);

    // The wide bar of the stop pattern sits second from the end; the start pattern has only narrow
    // bars. Exactly one of the two positions must hold a wide bar.
    bool const stopWide = amongWidest(bars_, barCount - 2, wideBarsExamined);
    bool const startWide = amongWidest(bars_, 1, wideBarsExamined);
    if (stopWide == startWide) return false;
    if (startWide) {
        // Read stop pattern first: turning both lists round restores the printed element order.
        std::reverse(bars_.begin(), bars_.end());
        std::reverse(spaces_.begin(), spaces_.end());
    }

    std::string text(static_cast<std::size_t>(2 * pairs), '@');
    bool complete = true;
    for (int p = 0; p < pairs; ++p) {
        int const barDigit = decodeDigit(bars_.data() + startBars + digitElements * p);
        int const spaceDigit = decodeDigit(spaces_.data() + startSpaces + digitElements * p);
        if (barDigit >= 0) text[2 * p] = static_cast<char>('0' + barDigit);
        if (spaceDigit >= 0) text[2 * p + 1] = static_cast<char>('0' + spaceDigit);
        complete = complete && barDigit >= 0 && spaceDigit >= 0;
    }
    out = text;
    checksumValid = complete && gs1CheckDigitHolds(text);
    return complete;
}
