// Runs "Fast Anisotropic Diffusion" with its defaults on an 8-bit BMP, through the plug-in module
// as a host does, and writes the enhanced image and, when named, the input and the background mask:
//   diffusion_demo <in.bmp> <out> [background] [input copy] [module]
//   diffusion_demo --formats      prints the formats it writes
// An output name ending in .png is written as PNG (where zlib was found), any other as BMP. The
// module defaults to the one built beside this program.

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/imaging_operator_default.h"
#include "foundation/lib_manager.h"
#include "imagemodel/image.h"
#include "printmatch/bmp_reader.h"
#include "tools/fpgen_render.h"
#ifndef QV_DEMO_PNG
#define QV_DEMO_PNG 0
#endif
#if QV_DEMO_PNG
#include "tools/png_writer.h"
#endif

using namespace quorvex;

namespace {

bool readGrey(char const* path, Image<unsigned char>& image) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    int const code = readBitmap(f, &px, &w, &h);
    std::fclose(f);
    if (code != BitmapOk) {
        std::fprintf(stderr, "diffusion_demo: %s: %s\n", path, bitmapResultText(code));
        return false;
    }
    image.setGrey(px, w, h);
    delete[] px;
    return true;
}

bool write(char const* path, Image<unsigned char> const& image) {
    std::size_t const n = std::strlen(path);
    bool const png = n > 4 && std::strcmp(path + n - 4, ".png") == 0;
    unsigned char const* px = image.channels[0]->data;
#if QV_DEMO_PNG
    if (png && pngout::writeGreyPng(path, px, image.width(), image.height())) return true;
#else
    if (png) {
        std::fprintf(stderr, "diffusion_demo: built without zlib, no PNG for %s\n", path);
        return false;
    }
#endif
    if (!png && fpgen::writeBmp8(path, px, image.width(), image.height())) return true;
    std::fprintf(stderr, "diffusion_demo: cannot write %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--formats") == 0) {
        std::puts(QV_DEMO_PNG ? "png bmp" : "bmp");
        return 0;
    }
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: diffusion_demo <in.bmp> <out> [background] [input copy] [module]\n");
        return 2;
    }
    Image<unsigned char> input, output, orientation, coherence, background;
    if (!readGrey(argv[1], input)) return 1;
    if (argc > 4 && !write(argv[4], input)) return 1;
    char const* module = argc > 5 ? argv[5] : QV_IMAGING_MODULE;
    ImagingLibrary* lib = LibManager::loadLibrary(module);
    ImagingOperator* op = nullptr;
    if (!lib || !lib->createOperator(&op, "Fast Anisotropic Diffusion")) {
        std::fprintf(stderr, "diffusion_demo: no diffusion pipeline in %s\n", module);
        return 1;
    }
    op->setInput("input image", &input);
    op->setOutput("output image", &output);
    op->setOutput("orientation image", &orientation);
    op->setOutput("coherence image", &coherence);
    op->setOutput("segmentated background", &background);
    int status = 0;
    try {
        op->execute();
        std::printf("%s: %dx%d in %lu ms\n", argv[1], input.width(), input.height(), op->getWatch());
        if (!write(argv[2], output) || (argc > 3 && !write(argv[3], background))) status = 1;
    } catch (ImagingOperator::ExceptionEnum e) {
        std::fprintf(stderr, "diffusion_demo: the pipeline failed with code %d\n", static_cast<int>(e));
        status = 1;
    } catch (int e) {
        std::fprintf(stderr, "diffusion_demo: the image model failed with code %d\n", e);
        status = 1;
    }
    lib->releaseOperator(op);
    lib->release();
    delete lib;
    return status;
}
