#pragma once

#include "foundation/rgba.h"

namespace quorvex {

// 256 display colours. The 17 predefined palettes are shared by all live tables.
class LookupTable {
public:
    static constexpr int kPalettes = 17;

    LookupTable();
    LookupTable(LookupTable const& other);
    virtual ~LookupTable();
    LookupTable operator=(LookupTable const& other);

    Rgba const* lut() const;
    void setPredefinedTable(int index);
    void setColor(int index, Rgba const& color);
    Rgba color(int index) const;
    void invert();

private:
    struct Entries;
    Entries* entries_;
};

}  // namespace quorvex
