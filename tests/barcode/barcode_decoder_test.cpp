/*
 * Feeds ideal, scaled and deliberately damaged element widths straight into the EAN and ITF
 * decoders and checks the outcome. A code is turned into alternating bar and space widths,
 * optionally reversed, then split into the two arrays a decoder reads. The number of digits has to
 * be set before decoding; checksum flag and quality are read afterwards, because they describe the
 * last decode. The factory that hands out decoders by number is checked at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/barcode_symbols.h"
#include "operators/recognition/barcode_decoder_ean.h"
#include "operators/recognition/barcode_decoder_factory.h"
#include "operators/recognition/barcode_decoder_itf.h"

using namespace barcodes;

namespace {

struct Decoded {
    bool ok;
    std::string text;
    bool checked;
    int quality;
};

// The pointers passed to decode carry no size, so the elements must match the length set on the
// decoder beforehand. The text starts empty and stays so unless the decoder writes to it.
Decoded run(BarcodeDecoder& decoder, std::vector<int> const& elements) {
    Widths w = splitElements(elements);
    Decoded d{};
    d.ok = decoder.decode(w.bars.data(), w.spaces.data(), d.text);
    d.checked = decoder.isChecksumValid();
    d.quality = decoder.quality();
    return d;
}

std::string withCheckDigit(std::string const& digits) { return digits + checkDigit(digits); }

// Codes in which every digit appears in every position class: for each leading digit f and digit x,
// f x x ... x plus the check digit. The leading digits select every left-half parity mix.
std::vector<std::string> eanSweep(std::size_t length) {
    std::vector<std::string> codes;
    for (int f = 0; f < 10; ++f)
        for (int x = 0; x < 10; ++x) {
            // For 8 digits the first digit is shifted instead: x = 9 and f = 3 start the code with
            // 2 followed by six nines.
            std::string digits(length - 1, static_cast<char>('0' + x));
            if (length == 13) digits[0] = static_cast<char>('0' + f);
            else digits[0] = static_cast<char>('0' + (x + f) % 10);
            codes.push_back(withCheckDigit(digits));
        }
    for (char const* printed : {"4006381333931", "9780201379624", "5901234123457", "96385074", "40170725"})
        if (std::string(printed).size() == length) codes.push_back(printed);
    return codes;
}

struct Scale {
    int module;
    int spread;  // ink spread: bars wider, spaces narrower by this many pixels
};

// A spread of 1 at module 3 makes one-module bars 4 pixels wide and one-module spaces 2. Module 1
// has no spread, as its narrowest spaces would shrink to 0.
constexpr Scale kScales[] = {{1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, -1}, {4, 1}};

}  // namespace

// EAN-13 has 3 + 24 + 5 + 24 + 3 = 59 elements: guards around six digits of four elements on
// either side of the centre. EAN-8 has four digits a side, so 3 + 16 + 5 + 16 + 3 = 43. Both start
// and end with a bar, which gives one more bar than spaces.
TEST(BarcodeDecoderEAN, LengthsAndElementCounts) {
    BarcodeDecoderEAN decoder;
    EXPECT_EQ(decoder.setLength(13), 59);
    EXPECT_EQ(decoder.numElements(), 59);
    EXPECT_EQ(decoder.numBars(), 30);
    EXPECT_EQ(decoder.setLength(8), 8);
    EXPECT_EQ(decoder.numElements(), 43);
    EXPECT_EQ(decoder.numBars(), 22);
}

TEST(BarcodeDecoderEAN, ReadsEveryDigitOfEveryParityInBothDirections) {
    for (std::size_t length : {std::size_t{8}, std::size_t{13}}) {
        BarcodeDecoderEAN decoder;
        decoder.setLength(static_cast<int>(length));
        for (std::string const& code : eanSweep(length)) {
            for (Scale s : kScales) {
                std::vector<int> const forward = scaled(eanModules(code), s.module, s.spread);
                for (bool backwards : {false, true}) {
                    SCOPED_TRACE(code + " module " + std::to_string(s.module) + " spread " +
                                 std::to_string(s.spread) + (backwards ? " backwards" : " forward"));
                    Decoded const d = run(decoder, backwards ? reversed(forward) : forward);
                    EXPECT_TRUE(d.ok);
                    EXPECT_EQ(d.text, code);
                    EXPECT_TRUE(d.checked);
                    // A complete EAN-8 also reports 13, unlike ITF, whose quality equals the
                    // number of digits.
                    EXPECT_EQ(d.quality, 13);
                }
            }
        }
    }
}

TEST(BarcodeDecoderEAN, WrongCheckDigitReadsAsPrintedButUnchecked) {
    for (std::string code : {std::string("4006381333931"), std::string("96385074")}) {
        code.back() = static_cast<char>('0' + (code.back() - '0' + 1) % 10);
        BarcodeDecoderEAN decoder;
        decoder.setLength(static_cast<int>(code.size()));
        for (bool backwards : {false, true}) {
            std::vector<int> const w = scaled(eanModules(code), 2);
            Decoded const d = run(decoder, backwards ? reversed(w) : w);
            EXPECT_TRUE(d.ok) << code;
            EXPECT_EQ(d.text, code);
            EXPECT_FALSE(d.checked);
            EXPECT_EQ(d.quality, 13);
        }
    }
}

TEST(BarcodeDecoderEAN, DamagedWidths) {
    std::string const code = "4006381333931";
    std::vector<int> const clean = scaled(eanModules(code), 2);
    // Element index of the first element of encoded digit i (the leading digit is not encoded).
    auto digitStart = [](int i) { return i < 6 ? 3 + 4 * i : 8 + 4 * i; };
    struct Case {
        char const* what;
        int element;
        int width;
        bool ok;
        char const* text;
        int quality;
    };
    // Encoded digit 8 is text position 9, because the leading digit comes first in the text.
    // Quality falls by one for each '@', from 13 to 12 and 11. A bad guard refuses the symbol with
    // empty text while quality still reads 13, so quality says nothing unless decode succeeded.
    Case const cases[] = {
        // Similar-edge sums beyond 5.5 modules: that digit only is lost.
        {"right digit", digitStart(8) + 1, 60, true, "400638133@931", 12},
        // A lost left digit also loses its parity letter, so the leading digit cannot be derived.
        {"left digit", digitStart(2) + 2, 60, true, "@00@381333931", 11},
        // Guards: two one-module elements that measure three modules.
        {"start guard", 1, 4, false, "", 13},
        {"end guard", 57, 4, false, "", 13},
        {"centre guard", 29, 5, false, "", 13},
    };
    BarcodeDecoderEAN decoder;
    decoder.setLength(13);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> w = clean;
        w[static_cast<std::size_t>(c.element)] = c.width;
        Decoded const d = run(decoder, w);
        EXPECT_EQ(d.ok, c.ok);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.quality, c.quality);
        if (c.ok) {
            EXPECT_FALSE(d.checked);
        }
    }
}

namespace {

std::vector<std::string> itfSweep(std::size_t length) {
    std::vector<std::string> codes;
    // Consecutive digits alternate between bars and spaces; for x = 7 the code starts 7, 8, 9, 0.
    // Over the ten codes each position before the check digit takes each digit once.
    for (int x = 0; x < 10; ++x) {
        std::string digits;
        for (std::size_t i = 0; i + 1 < length; ++i) digits += static_cast<char>('0' + (x + i) % 10);
        codes.push_back(withCheckDigit(digits));
    }
    return codes;
}

}  // namespace

// Four start elements, ten per digit pair and three stop elements give 4 + 60 + 3 = 67 for 12
// digits and 4 + 70 + 3 = 77 for 14. Quality is already 12 before anything is decoded.
TEST(BarcodeDecoderITF, LengthsAndElementCounts) {
    BarcodeDecoderITF decoder;
    EXPECT_EQ(decoder.setLength(12), 2);
    EXPECT_EQ(decoder.numElements(), 67);
    EXPECT_EQ(decoder.numBars(), 34);
    EXPECT_EQ(decoder.quality(), 12);
    EXPECT_EQ(decoder.setLength(14), 2);
    EXPECT_EQ(decoder.numElements(), 77);
    EXPECT_EQ(decoder.numBars(), 39);
}

TEST(BarcodeDecoderITF, ReadsEveryDigitAsBarAndSpaceInBothDirections) {
    struct Print {
        int narrow;
        int wide;
        int spread;
    };
    Print const prints[] = {{2, 5, 0}, {1, 3, 0}, {3, 7, 1}, {3, 8, -1}, {2, 4, 0}};
    for (std::size_t length : {std::size_t{12}, std::size_t{14}}) {
        BarcodeDecoderITF decoder;
        decoder.setLength(static_cast<int>(length));
        for (std::string const& code : itfSweep(length)) {
            for (Print p : prints) {
                std::vector<int> forward = itfElements(code, p.narrow, p.wide);
                // Element 0 is a bar, so even indices are bars. Print {3, 7, 1} gives bars of 4
                // and 8 but spaces of 2 and 6, which makes a narrow bar twice as wide as a narrow
                // space.
                for (std::size_t j = 0; j < forward.size(); ++j) forward[j] += j % 2 == 0 ? p.spread : -p.spread;
                for (bool backwards : {false, true}) {
                    SCOPED_TRACE(code + " narrow " + std::to_string(p.narrow) + " wide " + std::to_string(p.wide) +
                                 (backwards ? " backwards" : " forward"));
                    Decoded const d = run(decoder, backwards ? reversed(forward) : forward);
                    EXPECT_TRUE(d.ok);
                    EXPECT_EQ(d.text, code);
                    EXPECT_TRUE(d.checked);
                    EXPECT_EQ(d.quality, static_cast<int>(length));
                }
            }
        }
    }
}

TEST(BarcodeDecoderITF, WrongCheckDigitReadsButIsUnchecked) {
    for (std::string code : {std::string("012345678905"), std::string("10012345678902")}) {
        code.back() = code.back() == '9' ? '0' : static_cast<char>(code.back() + 1);
        BarcodeDecoderITF decoder;
        decoder.setLength(static_cast<int>(code.size()));
        std::vector<int> const w = itfElements(code, 2, 5);
        for (bool backwards : {false, true}) {
            Decoded const d = run(decoder, backwards ? reversed(w) : w);
            EXPECT_TRUE(d.ok);
            EXPECT_EQ(d.text, code);
            EXPECT_FALSE(d.checked);
        }
    }
}

TEST(BarcodeDecoderITF, StopBarAmongTheNarrowestWideBarsStillGivesTheDirection) {
    // ITF-14 has 15 wide bars; the stop bar is the narrowest of them.
    std::string const code = "10012345678902";
    std::vector<int> w = itfElements(code, 2, 6);
    // Seven pairs with two wide bars each plus the stop bar make 15. At 5 against 6 the stop bar
    // comes last among them, and leaving it out of the wide ones would lose the direction.
    w[w.size() - 3] = 5;
    BarcodeDecoderITF decoder;
    decoder.setLength(14);
    for (bool backwards : {false, true}) {
        Decoded const d = run(decoder, backwards ? reversed(w) : w);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.text, code);
    }
}

TEST(BarcodeDecoderITF, DamagedWidths) {
    std::string const code = "012345678905";
    std::vector<int> const clean = itfElements(code, 2, 5);
    // Element index of bar k of pair p: 4 + 10p + 2k; its space follows.
    struct Case {
        char const* what;
        std::vector<std::pair<int, int>> changes;  // (element, width)
        bool ok;
        char const* text;
        bool backwards = false;
    };
    // An unreadable ITF digit makes decode fail, unlike EAN, but the partial text with '@' is
    // still written. Without a clear direction the text is not touched. The wide start bar case
    // also narrows element 10, a wide bar of the first digit, so that the count of wide bars stays
    // at 13 with both ends showing one.
    Case const cases[] = {
        {"pair 1 bars all narrow", {{14, 2}, {16, 2}, {18, 2}, {20, 2}, {22, 2}}, false, "01@345678905"},
        {"pair 1 bars all narrow, read backwards", {{14, 2}, {16, 2}, {18, 2}, {20, 2}, {22, 2}}, false,
         "01@345678905", true},
        {"pair 0 bars 5 2 2 5 2", {{4, 5}, {6, 2}, {8, 2}, {10, 5}, {12, 2}}, true, "81" "2345678905"},
        {"three equal widest spaces", {{5, 5}, {7, 5}, {9, 5}}, false, "0@2345678905"},
        // Exactly one of start and stop must show a wide bar among the 13 widest.
        {"wide start bar", {{2, 5}, {10, 2}}, false, "unchanged"},
        {"narrow stop bar", {{64, 2}}, false, "unchanged"},
    };
    BarcodeDecoderITF decoder;
    decoder.setLength(12);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> w = clean;
        for (auto [element, width] : c.changes) w[static_cast<std::size_t>(element)] = width;
        Widths split = splitElements(c.backwards ? reversed(w) : w);
        // The marker tells text that was left alone from text that was cleared, which the empty
        // start in run() could not show.
        std::string text = "unchanged";
        EXPECT_EQ(decoder.decode(split.bars.data(), split.spaces.data(), text), c.ok);
        EXPECT_EQ(text, c.text);
    }
}

TEST(BarcodeDecoderFactory, MakesDecodersByKind) {
    BarcodeDecoderFactory factory;
    BarcodeDecoder* ean = nullptr;
    BarcodeDecoder* itf = nullptr;
    ASSERT_TRUE(factory.create(0, &ean));
    ASSERT_TRUE(factory.create(1, &itf));
    EXPECT_NE(dynamic_cast<BarcodeDecoderEAN*>(ean), nullptr);
    EXPECT_NE(dynamic_cast<BarcodeDecoderITF*>(itf), nullptr);
    // Kind 2 returns true without changing the pointer, so success does not prove that a decoder
    // was made. other is a second name for ean and must not be released as well.
    BarcodeDecoder* other = ean;
    EXPECT_TRUE(factory.create(2, &other));
    EXPECT_EQ(other, ean);
    factory.release(ean);
    factory.release(itf);
    factory.release(nullptr);
}
