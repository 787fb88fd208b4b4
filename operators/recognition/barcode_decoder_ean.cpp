#include "operators/recognition/barcode_decoder_ean.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// (k1, k2) of every digit pattern: entries 0-9 the even-parity set, 10-19 the odd-parity set; k1 is
// the sum of the first two module widths, k2 of the middle two. A left digit read from its right
// end, or a right digit read from its left, lands on these pairs.
constexpr std::array<std::pair<int, int>, 20> similarEdgeTable{{
    {2, 3}, {3, 4}, {4, 3}, {2, 5}, {5, 4}, {4, 5}, {5, 2}, {3, 4}, {4, 3}, {3, 2},
    {5, 3}, {4, 4}, {3, 3}, {5, 5}, {2, 4}, {3, 5}, {2, 2}, {4, 4}, {3, 3}, {4, 2},
}};

// Parities of the six left digits for the leading digits 0-9 (A odd, B even).
constexpr std::array<char const*, 10> firstDigitParities{
    "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB", "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA",
};

// Module edges at 1.5 ... 5.5 modules of a digit that is `total` pixels (7 modules) wide.
struct ModuleEdges {
    double e[5];
    explicit ModuleEdges(double total) {
        for (int j = 0; j < 5; ++j) e[j] = total * (1.5 + j) / 7.0;
    }
    // Width in whole modules (2 to 5), or 0 when outside [1.5, 5.5).
    int modules(double width) const {
        for (int j = 2; j <= 5; ++j)
            if (e[j - 2] <= width && width < e[j - 1]) return j;
        return 0;
    }
    bool isTwoModules(double width) const { return e[0] <= width && width < e[1]; }
};

// The digits 1/7 and 2/8 share their similar-edge pairs within a parity set; their bar widths tell
// them apart.
bool refused(int entry, double barModules) {
    switch (entry) {
    case 1: case 2: return barModules > 4;
    case 7: case 8: return barModules <= 4;
    case 11: case 12: return barModules <= 3;
    case 17: case 18: return barModules > 3;
    default: return false;
    }
}

}  // namespace

int BarcodeDecoderEAN::setLength(int digits) {
    length = digits;
    elements = digits == 13 ? 59 : 4 * digits + 11;
    return digits == 13 ? 59 : digits;
}

int BarcodeDecoderEAN::numElements() const { return elements; }

int BarcodeDecoderEAN::numBars() const { return (elements + 1) / 2; }

bool BarcodeDecoderEAN::isChecksumValid() const { return checksumValid; }

int BarcodeDecoderEAN::quality() const {
    return 13 - static_cast<int>(std::count(code.begin(), code.end(), '@'));
}

bool BarcodeDecoderEAN::decode(int const* bars, int const* spaces, std::string& out) {
    code.clear();
    parities.clear();
    checksumValid = false;

    int const digits = (elements - 11) / 4;  // encoded digits: 12 for EAN-13, 8 for EAN-8
    if (!bars || !spaces || elements < 19 || (elements - 11) % 4 != 0 || digits % 2 != 0) {
        out = code;
        return false;
    }
    int const half = digits / 2;
    int const numB = (elements + 1) / 2;
    int const numS = elements - numB;

    std::string text;
    text.reserve(digits + 1);
    bool startGood = false;
    bool endGood = false;
    double leftTotal = 0;
    double rightTotal = 0;

    for (int i = 0; i < digits; ++i) {
        int u, m, v, o;
        double t1, t2;
        if (i < half) {
            u = spaces[1 + 2 * i], m = bars[2 + 2 * i], v = spaces[2 + 2 * i], o = bars[3 + 2 * i];
            t1 = v + o, t2 = m + v;  // read from the digit's right end
        } else {
            m = bars[4 + 2 * i], u = spaces[4 + 2 * i], o = bars[5 + 2 * i], v = spaces[5 + 2 * i];
            t1 = m + u, t2 = u + o;
        }
        double const total = u + m + v + o;
        ModuleEdges const edges(total);
        if (i == 0) startGood = edges.isTwoModules(spaces[0] + bars[1]);
        if (i == digits - 1) endGood = edges.isTwoModules(bars[numB - 2] + spaces[numS - 1]);
        if (i == half - 1) leftTotal = total;
        if (i == half + 1) rightTotal = total;

        int const k1 = edges.modules(t1);
        int const k2 = edges.modules(t2);
        if (k1 == 0 || k2 == 0) {
            text += '@';
            continue;
        }
        double const barModules = (m + o) * 7.0 / total;
        int entry = -1;
        for (int j = 0; j < 20; ++j) {
            if (similarEdgeTable[j] == std::pair{k1, k2} && !refused(j, barModules)) {
                entry = j;
                break;
            }
        }
        if (entry < 0) {
            text += '@';
            continue;
        }
        text += static_cast<char>('0' + entry % 10);
        parities += entry < 10 ? 'A' : 'C';
    }

    // A symbol read backwards shows only even-parity letters on its (reading) left half.
    int const leftLetters = std::min<int>(half, static_cast<int>(parities.size()));
    int const cL = static_cast<int>(std::count(parities.begin(), parities.begin() + leftLetters, 'C'));
    int const nL = leftLetters - cL;
    int const nR = static_cast<int>(std::count_if(parities.begin() + leftLetters, parities.end(),
                                                  [](char c) { return c != 'C'; }));
    bool const backwards = length == 13 ? cL == 6 : (cL == half || nR > nL);
    if (backwards) {
        std::reverse(text.begin(), text.end());
        std::reverse(parities.begin(), parities.end());
    }

    if (length == 13) {
        std::string pattern = parities.substr(0, 6);
        std::replace(pattern.begin(), pattern.end(), 'C', 'B');
        char first = '@';
        for (int digit = 0; digit < 10 && first == '@'; ++digit)
            if (pattern == firstDigitParities[digit]) first = static_cast<char>('0' + digit);
        text.insert(text.begin(), first);
    }

    if (text.find('@') == std::string::npos) checksumValid = gs1CheckDigitHolds(text);

    // Centre guard: five one-module elements, so every neighbouring pair spans two modules.
    int const s1 = spaces[1 + 2 * half], b1 = bars[2 + 2 * half], s2 = spaces[2 + 2 * half];
    int const b2 = bars[3 + 2 * half], s3 = spaces[3 + 2 * half];
    ModuleEdges const left(leftTotal), right(rightTotal);
    bool const centreGood = left.isTwoModules(s1 + b1) && left.isTwoModules(b1 + s2) &&
                            left.isTwoModules(s2 + b2) && right.isTwoModules(b1 + s2) &&
                            right.isTwoModules(s2 + b2) && right.isTwoModules(b2 + s3);

    bool const good = startGood && endGood && centreGood;
    if (good) code = text;
    out = code;
    return good;
}
