#include "plugin/scale2.h"

#include <cstdint>
#include <vector>

#include "plugin/kernels/scale2.h"
#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
OperatorScale2<T>::OperatorScale2(ImagingLibrary* library) : ImagingOperatorDefault(library, nullptr, "OperatorScale") {
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
void OperatorScale2<T>::execute() {
    startWatch();
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    int const planes = in->numChannels(), width = in->width(), height = in->height();
    // The doubled plane must still be one the image model can hold.
    if (planes > 0) detail::planeSize(2 * std::int64_t{width}, 2 * std::int64_t{height});
    WString const inputName = in->name();
    // The input is only read, so the output may be the input itself: the result is then built apart.
    writeResult(*out, out == in, planes, 2 * width, 2 * height, [&](Image<T>& result) {
        std::vector<T> zeros;
        for (int p = 0; p < planes; ++p) {
            ImageChannel<T>& target = *result.channels[static_cast<std::size_t>(p)];
            scaleTwo(planePixels(in->channels[static_cast<std::size_t>(p)], width, height, zeros), width, height,
                     width, target.data, target.width);
        }
    });
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorScale2<unsigned char>;

}  // namespace quorvex
