// Writes a synthetic fingerprint impression as an 8-bit BMP:
//   fpgen <out.bmp> [finger-seed] [rotation-degrees] [dx] [dy] [noise-seed]
// The same finger seed gives the same ridges; rotation is counter-clockwise on screen.

#include "tools/fpgen_render.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 7) {
        std::fprintf(stderr, "usage: fpgen <out.bmp> [finger-seed] [rotation-degrees] [dx] [dy] [noise-seed]\n");
        return 2;
    }
    auto number = [&](int i, double fallback) {
        if (argc <= i) return fallback;
        char* end = nullptr;
        double const v = std::strtod(argv[i], &end);
        if (end == argv[i] || *end) {
            std::fprintf(stderr, "fpgen: not a number: %s\n", argv[i]);
            std::exit(2);
        }
        return v;
    };
    fpgen::Finger finger;
    finger.seed = unsigned(number(2, 1));
    fpgen::Impression im;
    im.rotationDeg = number(3, 0);
    im.dx = number(4, 0);
    im.dy = number(5, 0);
    im.noiseSeed = unsigned(number(6, finger.seed * 7919u + 1));
    std::vector<float> const ridges = fpgen::growRidges(finger);
    std::vector<unsigned char> const pixels = fpgen::impress(ridges, finger.size, im);
    if (!fpgen::writeBmp8(argv[1], pixels.data(), im.width, im.height)) {
        std::fprintf(stderr, "fpgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
