// Draws an EAN-13 symbol into a grey scene, writes the scene and reads it back with "Barcode
// Recognition" through the plug-in module, as a host does:
//   barcode_demo <scene.png|scene.bmp> [13 digits] [module]
// Prints what it drew and every code the operator found; the status is 0 when the drawn code was
// read. The module defaults to the one built beside this program.

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "foundation/lib_manager.h"
#include "foundation/overlay_painter.h"
#include "imagemodel/image.h"
#include "tools/barcode_render.h"
#include "tools/demo_images.h"

using namespace quorvex;

namespace {

// A symbol of 3 pixels per module with a quiet zone of 12 modules on every side.
Image<unsigned char> scene(std::string const& code) {
    barcodes::Symbol s;
    s.code = code;
    s.module = 3;
    s.height = 40 * s.module;
    int const margin = static_cast<int>(12 * s.module);
    barcodes::Plane plane = barcodes::blankPlane(static_cast<int>(barcodes::symbolLength(s)) + 2 * margin,
                                                 static_cast<int>(s.height) + 2 * margin);
    s.cx = plane.width / 2.0;
    s.cy = plane.height / 2.0;
    barcodes::drawSymbol(plane, s);
    Image<unsigned char> image;
    image.setGrey(plane.pixels.data(), plane.width, plane.height);
    image.setName(WString("EAN-13 scene"));
    return image;
}

bool validEan13(std::string const& code) {
    if (code.size() != 13 || code.find_first_not_of("0123456789") != std::string::npos) return false;
    return barcodes::checkDigit(code.substr(0, 12)) == code[12];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: barcode_demo <scene.png|scene.bmp> [13 digits] [module]\n");
        return 2;
    }
    std::string const code = argc > 2 ? argv[2] : "4006381333931";
    if (!validEan13(code)) {
        std::fprintf(stderr, "barcode_demo: %s is no EAN-13 code (13 digits, the last the check digit)\n",
                     code.c_str());
        return 2;
    }
    Image<unsigned char> image = scene(code);
    if (!demo::write("barcode_demo", argv[1], image)) return 1;
    std::printf("drew EAN-13 %s, 3 pixels per module, into %s (%d x %d)\n", code.c_str(), argv[1], image.width(),
                image.height());

    char const* module = argc > 3 ? argv[3] : QV_IMAGING_MODULE;
    ImagingLibrary* lib = LibManager::loadLibrary(module);
    ImagingOperator* op = nullptr;
    if (!lib || !lib->createOperator(&op, WString("Barcode Recognition"))) {
        std::fprintf(stderr, "barcode_demo: no \"Barcode Recognition\" in %s\n", module);
        return 1;
    }
    OverlayPainter found;
    op->setInput(WString("input image"), &image);
    op->setOutput(WString("barcode string"), &found);
    int status = 1;
    try {
        op->execute();
        // Each code found is a rectangle around the symbol followed by its text.
        std::vector<OverlayPrimitive> const& drawn = found.painter()->primitives;
        int codes = 0;
        for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
            OverlayPrimitive const& box = drawn[i];
            if (box.kind != OverlayPrimitive::Rectangle || drawn[i + 1].kind != OverlayPrimitive::Text) continue;
            std::string const text = drawn[i + 1].text.toUtf8();
            std::printf("\"Barcode Recognition\" read %s in the box (%d, %d) - (%d, %d)\n", text.c_str(), box.x1,
                        box.y1, box.x2, box.y2);
            ++codes;
            if (text == code) status = 0;
        }
        if (codes == 0) std::printf("\"Barcode Recognition\" read no code\n");
        std::printf("%s in %lu ms\n", status == 0 ? "the drawn code was read" : "the drawn code was NOT read",
                    op->getWatch());
    } catch (ImagingOperator::ExceptionEnum e) {
        std::fprintf(stderr, "barcode_demo: the reader failed with code %d\n", static_cast<int>(e));
    } catch (int e) {
        std::fprintf(stderr, "barcode_demo: the image model failed with code %d\n", e);
    }
    op->setInput(WString("input image"), nullptr);
    op->setOutput(WString("barcode string"), nullptr);
    lib->releaseOperator(op);
    lib->release();
    delete lib;
    return status;
}
