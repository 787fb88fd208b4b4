#pragma once

// The benchmarks' input images: the sample prints as 8-bit BMPs mapped through their palette into
// one-plane byte images, and synthetic concentric ridges. The prints are looked for in one place:
// $QV_SAMPLE_PRINTS when it is set, else the shared data beside the checkout
// (../shared/data/fingerprints). Where they are missing, standard error says so once, and a row
// either is skipped or names the input it used instead.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imagemodel/image.h"
#include "printmatch/bmp_reader.h"

namespace qvbench {

inline std::string samplePrintDir() {
    char const* dir = std::getenv("QV_SAMPLE_PRINTS");
    return dir && *dir ? dir : QV_DATA_DIR "/fingerprints";
}

// The file of the print of that name ("101_1").
inline std::string samplePrintPath(std::string const& name) { return samplePrintDir() + "/" + name + ".bmp"; }

// Says, the first time only, that a print could not be read.
inline void reportMissingPrint(std::string const& path) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr,
                 "sample print %s cannot be read: rows on the sample prints are skipped or name their synthetic "
                 "input instead (set QV_SAMPLE_PRINTS to the folder of the prints)\n",
                 path.c_str());
}

// Reads the print of that name; false, said once, when it cannot be read. The pixels are the
// caller's to delete[].
inline bool readSamplePrint(std::string const& name, unsigned char** pixels, int* width, int* height) {
    std::string const path = samplePrintPath(name);
    bool read = false;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        read = readBitmap(f, pixels, width, height) == BitmapOk;
        std::fclose(f);
    }
    if (read) return true;
    delete[] *pixels;
    *pixels = nullptr;
    reportMissingPrint(path);
    return false;
}

// The print of that name, named after it; no planes when it cannot be read.
inline quorvex::Image<unsigned char> samplePrint(std::string const& name) {
    quorvex::Image<unsigned char> image;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    if (readSamplePrint(name, &px, &w, &h)) {
        image.setGrey(px, w, h);
        image.setName(quorvex::WString(name.c_str()));
    }
    delete[] px;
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

// A print-sized input and the name a row gives it.
struct PrintInput {
    quorvex::Image<unsigned char> image;
    std::string label;
};

// The sample print 101_1, or 640 x 480 synthetic ridges where it is missing, so that a benchmark
// still measures a print-sized image and says which one it measured.
inline PrintInput const& samplePrintOrRidges() {
    static PrintInput const input = [] {
        PrintInput in{samplePrint("101_1"), "print 101_1"};
        if (in.image.numChannels() == 0) in = {concentricRidges(640).region(0, 0, 640, 480), "ridges"};
        in.label += ' ' + std::to_string(in.image.width()) + 'x' + std::to_string(in.image.height());
        return in;
    }();
    return input;
}

}  // namespace qvbench
