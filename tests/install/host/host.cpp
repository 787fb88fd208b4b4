// Loads the installed module by its path, creates "Gaussian" by name and smooths one bright pixel.

#include <cstdio>

#include "foundation/lib_manager.h"
#include "foundation/operator.h"
#include "imagemodel/image.h"

using namespace quorvex;

// Exit status 0 means the filter ran and the result looked right; a failed load, a missing
// operator, an operator exception or a wrong result gives 1.
int main(int argc, char** argv) {
    char const* module = argc > 1 ? argv[1] : QV_MODULE;
    ImagingLibrary* library = LibManager::loadLibrary(module);
    if (!library) {
        std::fprintf(stderr, "cannot load %s\n", module);
        return 1;
    }
    ImagingOperator* op = nullptr;
    if (!library->createOperator(&op, WString("Gaussian"))) {
        std::fprintf(stderr, "no operator \"Gaussian\"\n");
        return 1;
    }
    Image<unsigned char> input(1, 21, 21, 0), output;
    // Row 10, column 10 is the exact centre. With the default deviations of 2 the kernel is 13 x
    // 13 and reaches 6 pixels, so the pixels compared below do not depend on the border.
    input.channels[0]->data[10 * 21 + 10] = 200;
    input.setName(WString("dot"));
    op->setInput(WString("input image"), &input);
    op->setOutput(WString("output image"), &output);
    int status = 0;
    try {
        op->execute();
        unsigned char const* p = output.channels.at(0)->data;
        // Smoothing spreads the dot symmetrically and keeps its centre brightest.
        bool const spread = p[10 * 21 + 10] > p[10 * 21 + 11] && p[10 * 21 + 11] > 0 && p[10 * 21 + 9] == p[10 * 21 + 11];
        std::printf("%s: %d at the centre, %d beside it, output \"%s\"\n", spread ? "ok" : "wrong", p[10 * 21 + 10],
                    p[10 * 21 + 11], output.name().toUtf8().c_str());
        status = spread ? 0 : 1;
    } catch (ImagingOperator::ExceptionEnum e) {
        std::fprintf(stderr, "execute threw %d\n", static_cast<int>(e));
        status = 1;
    }
    // The operator goes back to the library that created it before that library is released and
    // deleted.
    library->releaseOperator(op);
    library->release();
    delete library;
    return status;
}
