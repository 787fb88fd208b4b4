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
#include "tools/demo_images.h"

using namespace quorvex;

namespace {

bool write(char const* path, Image<unsigned char> const& image) { return demo::write("diffusion_demo", path, image); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--formats") == 0) {
        std::puts(demo::formats());
        return 0;
    }
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: diffusion_demo <in.bmp> <out> [background] [input copy] [module]\n");
        return 2;
    }
    Image<unsigned char> input, output, orientation, coherence, background;
    if (!demo::readGrey("diffusion_demo", argv[1], input)) return 1;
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
        std::size_t print = 0;
        std::size_t const n = std::size_t(background.width()) * std::size_t(background.height());
        for (std::size_t i = 0; i < n; ++i) print += background.channels[0]->data[i] != 0;
        std::printf("%s: %dx%d in %lu ms; the mask holds %.0f%% of the image as print, the rest as background\n",
                    argv[1], input.width(), input.height(), op->getWatch(), n ? 100.0 * double(print) / double(n) : 0.0);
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
