#pragma once

// Element widths of printed symbols, built from the published encoding tables, for the decoder and
// reader tests and the demo. Widths alternate bar, space, bar, ... starting with the first bar.

#include <string>
#include <vector>

namespace barcodes {

// Odd-parity (L) digit patterns in modules, space first; the right-hand (R) set has the same widths
// bar first, and the even-parity (G) set is the L set reversed.
inline char const* const kEanL[10] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
// Left-half parities selected by the leading digit of EAN-13.
inline char const* const kEanFirst[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                          "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
// Interleaved 2 of 5: narrow/wide pattern of each digit.
inline char const* const kItf[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                     "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// The mod-10 check digit completing `digits`, weights 3, 1, ... from the right.
inline char checkDigit(std::string const& digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += weight * (*it - '0');
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Module widths of an EAN-8 or EAN-13 symbol (8 or 13 digits, the check digit included).
inline std::vector<int> eanModules(std::string const& code) {
    bool const ean13 = code.size() == 13;
    std::string const digits = ean13 ? code.substr(1) : code;
    std::string const parity = ean13 ? kEanFirst[code[0] - '0'] : std::string(4, 'L');
    std::size_t const half = digits.size() / 2;
    std::vector<int> m{1, 1, 1};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i == half)
            for (int k = 0; k < 5; ++k) m.push_back(1);
        std::string pattern = kEanL[digits[i] - '0'];
        if (i < half && parity[i] == 'G') pattern = std::string(pattern.rbegin(), pattern.rend());
        for (char c : pattern) m.push_back(c - '0');
    }
    for (int k = 0; k < 3; ++k) m.push_back(1);
    return m;
}

// Module widths of an ITF symbol with narrow 1 and wide `wide` (times 1 for narrow).
inline std::vector<int> itfElements(std::string const& code, int narrow, int wide) {
    std::vector<int> e{narrow, narrow, narrow, narrow};
    for (std::size_t p = 0; p + 1 < code.size(); p += 2) {
        char const* bars = kItf[code[p] - '0'];
        char const* spaces = kItf[code[p + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            e.push_back(bars[k] == 'W' ? wide : narrow);
            e.push_back(spaces[k] == 'W' ? wide : narrow);
        }
    }
    e.push_back(wide);
    e.push_back(narrow);
    e.push_back(narrow);
    return e;
}

// Bar and space arrays as a reader hands them over: n elements give (n + 1) / 2 bars and the
// spaces, each array zero-padded to n + 1 places.
struct Widths {
    std::vector<int> bars;
    std::vector<int> spaces;
};

inline Widths splitElements(std::vector<int> const& elements) {
    Widths w;
    for (std::size_t j = 0; j < elements.size(); ++j) (j % 2 == 0 ? w.bars : w.spaces).push_back(elements[j]);
    w.bars.resize(elements.size() + 1, 0);
    w.spaces.resize(elements.size() + 1, 0);
    return w;
}

// Pixel widths: `module` pixels per module, bars widened and spaces narrowed by `spread`.
inline std::vector<int> scaled(std::vector<int> const& modules, int module, int spread = 0) {
    std::vector<int> px;
    for (std::size_t j = 0; j < modules.size(); ++j) px.push_back(modules[j] * module + (j % 2 == 0 ? spread : -spread));
    return px;
}

inline std::vector<int> reversed(std::vector<int> v) { return {v.rbegin(), v.rend()}; }

}  // namespace barcodes
