#pragma once

// The benchmarks' input images: the shared sample prints as an 8-bit BMP mapped through its palette
// into a one-plane byte image, and synthetic concentric ridges.

#include <cmath>
#include <cstdio>
#include <string>

#include "imagemodel/image.h"
#include "printmatch/bmp_reader.h"

namespace qvbench {

// The print of that name ("101_1") from the shared data, named after it; no planes when it cannot
// be read.
inline quorvex::Image<unsigned char> samplePrint(std::string const& name) {
    quorvex::Image<unsigned char> image;
    std::FILE* f = std::fopen((std::string(QV_DATA_DIR "/fingerprints/") + name + ".bmp").c_str(), "rb");
    if (!f) return image;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    if (readBitmap(f, &px, &w, &h) == BitmapOk) {
        image.setGrey(px, w, h);
        image.setName(quorvex::WString(name.c_str()));
    }
    delete[] px;
    std::fclose(f);
    return image;
}

// Concentric sinusoidal ridges of period 9 on a side x side image: every orientation occurs, with a
// wide range of coherence.
inline quorvex::Image<unsigned char> concentricRidges(int side) {
    quorvex::Image<unsigned char> image(1, side, side, 0);
    double const pi = 4.0 * std::atan(1.0), c = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.channels[0]->data[y * side + x] = static_cast<unsigned char>(
                std::lround(127.5 + 100.0 * std::cos(2.0 * pi * std::hypot(x - c, y - c) / 9.0)));
    return image;
}

// The sample print 101_1, or 640 x 480 synthetic ridges where the shared data is absent, so that a
// benchmark still measures a print-sized image.
inline quorvex::Image<unsigned char> samplePrintOrRidges() {
    quorvex::Image<unsigned char> image = samplePrint("101_1");
    if (image.numChannels() == 0) image = concentricRidges(640).region(0, 0, 640, 480);
    return image;
}

}  // namespace qvbench
