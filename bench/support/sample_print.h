#pragma once

// The shared sample prints as the benchmarks read them: an 8-bit BMP mapped through its palette into
// a one-plane byte image.

#include <cstdio>
#include <string>

#include "imagemodel/image.h"
#include "printmatch/bmp_reader.h"

namespace qvbench {

// The print of that name ("101_1") from the shared data; no planes when it cannot be read.
inline quorvex::Image<unsigned char> samplePrint(std::string const& name) {
    quorvex::Image<unsigned char> image;
    std::FILE* f = std::fopen((std::string(QV_DATA_DIR "/fingerprints/") + name + ".bmp").c_str(), "rb");
    if (!f) return image;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    if (readBitmap(f, &px, &w, &h) == BitmapOk) image.setGrey(px, w, h);
    delete[] px;
    std::fclose(f);
    return image;
}

}  // namespace qvbench
