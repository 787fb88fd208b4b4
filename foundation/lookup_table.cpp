/*
 * Gives each table its own 256 colours, filled by copying from a shared set of predefined
 * palettes. The shared set exists while at least one table lives: constructors raise a count, the
 * destructor lowers it, and the last one frees the set. Editing a table therefore never changes a
 * palette or another table.
 */
#include "foundation/lookup_table.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quorvex {

struct LookupTable::Entries {
    Rgba c[256];
};

namespace {

// Built by the first live table, freed with the last one. Tables are made and destroyed on any
// thread (every image holds one), so the count and the list change under one lock; a live table
// keeps the list alive, so reading it needs no lock.
Rgba (*gPalettes)[256] = nullptr;
int gLiveTables = 0;
std::mutex gPaletteLock;

// The cast drops the fraction: palette 10 at i = 128 gives 255 * u * u = 64.25, stored as 64.
Rgba grey(double g) {
    int const v = static_cast<int>(g);
    return Rgba(v, v, v, 0);
}

// Shifted and scaled so that 0 maps to 0 and 1 to 1; in between it stays below the straight line,
// with 0.5 giving about 0.378.
double normalisedExp(double u) { return (std::exp(u - 1.0) - std::exp(-1.0)) / (1.0 - std::exp(-1.0)); }

void buildPalettes() {
    static constexpr unsigned char kLabels[17][3] = {
        {0, 0, 0},     {128, 0, 0},   {255, 0, 0},     {0, 0, 128},     {0, 0, 255},     {0, 128, 0},
        {0, 255, 0},   {192, 0, 192}, {255, 0, 255},   {0, 255, 255},   {0, 192, 192},   {192, 192, 0},
        {255, 255, 0}, {128, 128, 128}, {164, 164, 164}, {192, 192, 192}, {255, 255, 255}};
    gPalettes = new Rgba[LookupTable::kPalettes][256];
    for (int i = 0; i < 256; ++i) {
        double const u = i / 255.0;
        auto at = [&](int palette) -> Rgba& { return gPalettes[palette][i]; };
        at(0) = grey(i);
        at(1) = grey(255 - i);
        at(2) = Rgba(i, 0, 0, 0);
        at(3) = Rgba(0, i, 0, 0);
        at(4) = Rgba(0, 0, i, 0);
        at(5) = Rgba(i, i, 0, 0);
        at(6) = Rgba(0, i, i, 0);
        at(7) = Rgba(i, 0, i, 0);
        // The first 17 entries are distinct label colours; from 17 on the palette continues as
        // plain grey.
        at(8) = i < 17 ? Rgba(kLabels[i][0], kLabels[i][1], kLabels[i][2], 0) : grey(i);
        at(9) = grey(255.0 * std::sqrt(u));
        at(10) = grey(255.0 * u * u);
        at(11) = grey(255.0 * u * u * u);
        at(12) = grey(255.0 * normalisedExp(u));
        // Palettes 13 to 16 are the falling counterparts of 9 to 12, running from white to black.
        at(13) = grey(255.0 * (1.0 - std::sqrt(u)));
        at(14) = grey(255.0 * (1.0 - u * u));
        at(15) = grey(255.0 * (1.0 - u * u * u));
        at(16) = grey(255.0 * (1.0 - normalisedExp(u)));
    }
}

void acquirePalettes() {
    std::lock_guard<std::mutex> const lock(gPaletteLock);
    if (gLiveTables == 0) buildPalettes();
    ++gLiveTables;  // after the build, so a failed build leaves no count behind
}

void releasePalettes() {
    std::lock_guard<std::mutex> const lock(gPaletteLock);
    // A table made after this point builds the palettes anew.
    if (--gLiveTables == 0) {
        delete[] gPalettes;
        gPalettes = nullptr;
    }
}

}  // namespace

LookupTable::LookupTable() : entries_(new Entries) {
    // Must come before the copy, since the palettes may not exist until this call.
    acquirePalettes();
    std::copy_n(gPalettes[0], 256, entries_->c);
}

// The copy counts as a live table too, because its destructor will lower the count.
LookupTable::LookupTable(LookupTable const& other) : entries_(new Entries(*other.entries_)) { acquirePalettes(); }

LookupTable::~LookupTable() {
    delete entries_;
    releasePalettes();
}

LookupTable LookupTable::operator=(LookupTable const& other) {
    *entries_ = *other.entries_;
    return *this;
}

Rgba const* LookupTable::lut() const { return entries_->c; }

// An index outside 0 to 16 leaves the current colours as they are.
void LookupTable::setPredefinedTable(int index) {
    if (index >= 0 && index < kPalettes) std::copy_n(gPalettes[index], 256, entries_->c);
}

void LookupTable::setColor(int index, Rgba const& color) {
    if (index >= 0 && index <= 255) entries_->c[index] = color;
}

// Outside 0 to 255 the answer is a mid grey instead of an error.
Rgba LookupTable::color(int index) const {
    if (index < 0 || index > 255) return Rgba(128, 128, 128, 0);
    return entries_->c[index];
}

// Reverses the order of the entries, not the colours themselves: entry 0 swaps with 255, and a
// second call restores the table.
void LookupTable::invert() { std::reverse(entries_->c, entries_->c + 256); }

}  // namespace quorvex
