#pragma once

// A quick synthetic print for the dialogue tests: a 256 x 256 impression of the finger `seed`,
// grown in few iterations, written as an 8-bit palette BMP.

#include <string>
#include <vector>

#include "tools/fpgen_render.h"

namespace qvtest {

inline bool writeSmallPrint(std::string const& path, unsigned seed) {
    fpgen::Finger f;
    f.size = 256;
    f.iterations = 8;
    f.seed = seed;
    fpgen::Impression im;
    im.width = im.height = 256;
    std::vector<unsigned char> const px = fpgen::impress(fpgen::growRidges(f), f.size, im);
    return fpgen::writeBmp8(path.c_str(), px.data(), im.width, im.height);
}

}  // namespace qvtest
