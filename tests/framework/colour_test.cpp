/*
 * Checks colour packing, conversion to and from HSV, and the 256-entry lookup tables built from
 * numbered palettes. Expected values are written out as numbers, so rounding, channel order and
 * the handling of values outside the range are fixed along with the formulas. The table tests
 * select a palette and then read single entries, and the last one checks that tables do not affect
 * each other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/lookup_table.h"
#include "foundation/rgba.h"

using quorvex::Hsv;
using quorvex::LookupTable;
using quorvex::Rgba;

TEST(Rgba, PacksChannelsIntoOneWord) {
    Rgba c(1, 2, 3, 4);
    // Alpha is the top byte, followed by red, green and blue.
    EXPECT_EQ(c.word(), 0x04010203u);
    // Only the low eight bits of a channel are kept: 300 - 256 = 44.
    EXPECT_EQ(Rgba(300, 0, 0, 0).red(), 44);
    Rgba d;
    d.setRgb(1, 2, 3);
    EXPECT_EQ(d.alpha(), 255);
    Rgba e(240, 0, 0, 0);
    // 240 is 0xF0 and 15 is 0x0F, so the OR gives 0xFF; a replacement would read back 15.
    e.setRed(15);  // OR-ed, not replaced
    EXPECT_EQ(e.red(), 255);
}

// Hue is in degrees, with 0 and 360 both red; saturation and value run from 0 to 1.
struct HsvCase {
    float h, s, v;
    int r, g, b;
};

class RgbaFromHsv : public testing::TestWithParam<HsvCase> {};

TEST_P(RgbaFromHsv, MapsToTheExpectedColour) {
    HsvCase const c = GetParam();
    // The odd starting colour shows when a rejected input leaves the channels alone, and that
    // alpha survives a conversion.
    Rgba x(9, 9, 9, 77);
    x.fromHSV(c.h, c.s, c.v);
    EXPECT_EQ(x.red(), c.r);
    EXPECT_EQ(x.green(), c.g);
    EXPECT_EQ(x.blue(), c.b);
    EXPECT_EQ(x.alpha(), 77);
}

// Fractions are dropped: hue 330 lies halfway between magenta and red, so blue is 127.5 and
// becomes 127. With saturation 0 the hue has no effect.
INSTANTIATE_TEST_SUITE_P(Cases, RgbaFromHsv,
                         testing::Values(HsvCase{0, 1, 1, 255, 0, 0}, HsvCase{360, 1, 1, 255, 0, 0},
                                         HsvCase{120, 1, 1, 0, 255, 0}, HsvCase{240, 1, 1, 0, 0, 255},
                                         HsvCase{330, 1, 1, 255, 0, 127}, HsvCase{10, 0, 0.5f, 127, 127, 127},
                                         // outside the domain: unchanged
                                         HsvCase{400, 1, 1, 9, 9, 9}, HsvCase{0, 1.5f, 1, 9, 9, 9},
                                         HsvCase{-1, 1, 1, 9, 9, 9}));

TEST(Hsv, FromRgbGivesHueAsFractionOfATurn) {
    Hsv h;
    h.fromRgb(255, 0, 0);
    EXPECT_FLOAT_EQ(h.h(), 0.0f);
    EXPECT_FLOAT_EQ(h.s(), 1.0f);
    EXPECT_FLOAT_EQ(h.v(), 1.0f);
    h.fromRgb(0, 255, 0);
    // A third of a turn is 120 degrees; fromHSV takes degrees, so a hue from here does not fit it
    // unscaled.
    EXPECT_NEAR(h.h(), 1.0 / 3.0, 1e-6);
    h.fromRgb(0, 0, 255);
    EXPECT_NEAR(h.h(), 2.0 / 3.0, 1e-6);
    h.fromRgb(128, 128, 128);
    EXPECT_FLOAT_EQ(h.h(), 0.0f);
    EXPECT_FLOAT_EQ(h.s(), 0.0f);
    EXPECT_FLOAT_EQ(h.v(), 128.0f / 255.0f);
}

static bool isGrey(Rgba c, int g) { return c.red() == g && c.green() == g && c.blue() == g && c.alpha() == 0; }

TEST(LookupTable, StartsAsGreyRampAndInvertsAndSelectsPalettes) {
    LookupTable t;
    EXPECT_TRUE(isGrey(t.color(200), 200));
    t.invert();
    EXPECT_TRUE(isGrey(t.color(0), 255));
    t.setPredefinedTable(1);
    // The table was inverted before, so 255 - 200 = 55 shows that a palette replaces the entries
    // rather than building on them.
    EXPECT_TRUE(isGrey(t.color(200), 55));
    // Numbers that name no palette leave the table as it was.
    t.setPredefinedTable(17);
    t.setPredefinedTable(-1);
    EXPECT_TRUE(isGrey(t.color(200), 55));
    // Reading outside 0 to 255 gives a middle grey, while writing there is ignored and must not
    // spill into the last entry.
    EXPECT_EQ(t.color(256).word(), Rgba(128, 128, 128, 0).word());
    EXPECT_EQ(t.color(-1).word(), Rgba(128, 128, 128, 0).word());
    Rgba const before = t.color(255);
    t.setColor(256, Rgba(1, 2, 3, 4));
    EXPECT_EQ(t.color(255).word(), before.word());
}

TEST(LookupTable, PredefinedPalettesHoldTheirFormulas) {
    LookupTable t;
    struct Case {
        int palette, entry, grey;
    };
    for (Case c : {Case{9, 64, 127}, Case{10, 128, 64}, Case{13, 0, 255}, Case{12, 0, 0}, Case{12, 255, 255},
                   Case{8, 17, 17}, Case{16, 0, 255}}) {
        t.setPredefinedTable(c.palette);
        EXPECT_TRUE(isGrey(t.color(c.entry), c.grey)) << "palette " << c.palette << " entry " << c.entry;
    }
    // Palette 8 has colours of its own at low entries, yet entry 17 is the plain grey ramp again.
    t.setPredefinedTable(8);
    EXPECT_EQ(t.color(7).word(), Rgba(192, 0, 192, 0).word());
    EXPECT_EQ(t.color(14).word(), Rgba(164, 164, 164, 0).word());
    t.setPredefinedTable(7);
    EXPECT_EQ(t.color(100).word(), Rgba(100, 0, 100, 0).word());
}

// Every palette at its ends and at inner entries: the ramps by which channels carry i, the curves
// by their values written out (fraction dropped), so a wrong exponent or a swapped channel shows.
TEST(LookupTable, EveryPaletteAtInnerEntries) {
    int const entries[] = {0, 1, 37, 100, 128, 200, 254, 255};
    struct Ramp {
        int palette, red, green, blue;  // entry i is (red * i, green * i, blue * i)
    };
    for (Ramp r : {Ramp{0, 1, 1, 1}, Ramp{2, 1, 0, 0}, Ramp{3, 0, 1, 0}, Ramp{4, 0, 0, 1}, Ramp{5, 1, 1, 0},
                   Ramp{6, 0, 1, 1}, Ramp{7, 1, 0, 1}}) {
        LookupTable t;
        // A fresh table is already the grey ramp, so without this step palette 0 would pass even
        // if selecting it did nothing.
        t.invert();
        t.setPredefinedTable(r.palette);
        for (int i : entries)
            EXPECT_EQ(t.color(i).word(), Rgba(r.red * i, r.green * i, r.blue * i, 0).word())
                << "palette " << r.palette << " entry " << i;
    }
    struct Curve {
        int palette;
        int grey[8];  // at the entries above
    };
    // Palettes 13 to 16 mirror 9 to 12, subtracting from 255 before the fraction is dropped.
    // Palette 9 at entry 128 is the square root of 128 x 255, 180.67, so 180; palette 13 has 255 -
    // 180.67 = 74.33 there, so 74.
    for (Curve c : {Curve{1, {255, 254, 218, 155, 127, 55, 1, 0}}, Curve{9, {0, 15, 97, 159, 180, 225, 254, 255}},
                    Curve{10, {0, 0, 5, 39, 64, 156, 253, 255}}, Curve{11, {0, 0, 0, 15, 32, 123, 252, 255}},
                    Curve{12, {0, 0, 23, 71, 96, 176, 253, 255}}, Curve{13, {255, 239, 157, 95, 74, 29, 0, 0}},
                    Curve{14, {255, 254, 249, 215, 190, 98, 1, 0}}, Curve{15, {255, 254, 254, 239, 222, 131, 2, 0}},
                    Curve{16, {255, 254, 231, 183, 158, 78, 1, 0}}}) {
        LookupTable t;
        t.setPredefinedTable(c.palette);
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(isGrey(t.color(entries[k]), c.grey[k]))
                << "palette " << c.palette << " entry " << entries[k] << ": " << t.color(entries[k]).red();
    }
}

TEST(LookupTable, PalettesSurviveTheLastTableAndCopiesAreIndependent) {
    {
        LookupTable a;
        a.setPredefinedTable(8);
        LookupTable b(a);
        // Changing the source after the copy would show through b if the two shared their entries.
        a.invert();
        EXPECT_EQ(b.color(2).word(), Rgba(255, 0, 0, 0).word());
        b = b;
        EXPECT_EQ(b.color(2).word(), Rgba(255, 0, 0, 0).word());
    }
    LookupTable fresh;  // rebuilt after every table was destroyed
    fresh.setPredefinedTable(8);
    EXPECT_EQ(fresh.color(2).word(), Rgba(255, 0, 0, 0).word());
    EXPECT_TRUE(isGrey(fresh.color(17), 17));
}
