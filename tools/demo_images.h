#pragma once

// Grey image files of the demos: 8-bit BMPs read through printmatch's reader, and pictures written
// as PNG (where the build found zlib) or as 8-bit palette BMP.

#include <cstdio>
#include <cstring>

#include "imagemodel/image.h"
#include "printmatch/bmp_reader.h"
#include "tools/fpgen_render.h"
#ifndef QV_DEMO_PNG
#define QV_DEMO_PNG 0
#endif
#if QV_DEMO_PNG
#include "tools/png_writer.h"
#endif

namespace demo {

// The formats `write` can produce, best first.
inline char const* formats() { return QV_DEMO_PNG ? "png bmp" : "bmp"; }

// A one-plane byte image from an 8-bit BMP; false, said on standard error, when it cannot be read.
inline bool readGrey(char const* tool, char const* path, quorvex::Image<unsigned char>& image) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot open %s\n", tool, path);
        return false;
    }
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    int const code = readBitmap(f, &px, &w, &h);
    std::fclose(f);
    if (code != BitmapOk) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, path, bitmapResultText(code));
        return false;
    }
    image.setGrey(px, w, h);
    delete[] px;
    return true;
}

// Plane 0 of `image`: PNG when the name ends in .png, else BMP; false, said on standard error, on failure.
inline bool write(char const* tool, char const* path, quorvex::Image<unsigned char> const& image) {
    std::size_t const n = std::strlen(path);
    bool const png = n > 4 && std::strcmp(path + n - 4, ".png") == 0;
    unsigned char const* px = image.channels[0]->data;
#if QV_DEMO_PNG
    if (png && pngout::writeGreyPng(path, px, image.width(), image.height())) return true;
#else
    if (png) {
        std::fprintf(stderr, "%s: built without zlib, no PNG for %s\n", tool, path);
        return false;
    }
#endif
    if (!png && fpgen::writeBmp8(path, px, image.width(), image.height())) return true;
    std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
    return false;
}

}  // namespace demo
