/*
 * Turns each plane of an image into a Hough accumulator of 180 columns and derives a byte view
 * from it. execute() sizes the accumulator from HoughGeometry, lets houghVote fill acc, has
 * houghView read acc for the view, and finally moves acc into the matrix output. That order
 * matters, because the view cannot be made once acc has been moved away.
 */
#include "plugin/hough.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "plugin/kernels/hough.h"
#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
OperatorHough<T>::OperatorHough(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installInt("threshold", "The hough transformation is applied only to the pixels which exceed this threshold", 128);
    installInput(&imageAllocator_, "input image", "input image for this operator", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "visualization image", TypeImage, false);
    installOutput(&matrixAllocator_, "hough matrix", "hough matrix", TypeImage, false);
}

template <typename T>
void OperatorHough<T>::execute() {
    startWatch();
    auto* threshold = parameterAs<IntValue>("threshold");
    if (threshold == nullptr) throw ParameterError;
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    auto* view = outputAs<Image<T>>("output image");
    auto* matrix = outputAs<Image<int>>("hough matrix");
    if (view == nullptr || matrix == nullptr) throw OutputError;

    int const planes = in->numChannels(), width = in->width(), height = in->height();
    // The row count is the rounded diagonal: 640 x 480 gives 800 rows, and the pixel at (320, 240)
    // votes in row 400 at every angle.
    HoughGeometry const geometry(width, height);
    constexpr int kAngles = HoughGeometry::kAngles;
    // An accumulator the image model cannot hold is its own error, before any vote.
    if (geometry.rows > std::numeric_limits<int>::max()) throw 1;
    // The check above keeps this cast within the range of int.
    int const rows = static_cast<int>(geometry.rows);
    if (planes > 0) detail::planeSize(kAngles, rows);

    // Every vote is cast before an output changes, so "output image" may be the input.
    Image<int> acc(planes, kAngles, rows, 0);
    std::vector<T> zeros;
    // Votes are added to the zeros acc starts with. The threshold is exclusive: at 128, a pixel of
    // 128 casts no vote and one of 129 does.
    for (int p = 0; p < planes; ++p)
        houghVote(planePixels(in->channels[static_cast<std::size_t>(p)], width, height, zeros), width, height, width,
                  threshold->value, geometry, acc.channels[static_cast<std::size_t>(p)]->data);

    // The flag is false even if the view is the input image, since the lambda reads only acc.
    writeResult(*view, false, planes, kAngles, rows, [&](Image<T>& result) {
        for (int p = 0; p < planes; ++p)
            houghView(acc.channels[static_cast<std::size_t>(p)]->data, static_cast<std::size_t>(kAngles) * rows,
                      result.channels[static_cast<std::size_t>(p)]->data);
    });
    // The move assignment replaces the matrix image as a whole, so its name is kept aside and set
    // again.
    WString const matrixName = matrix->name();
    *matrix = std::move(acc);
    matrix->setName(matrixName);
    stopWatch();
}

template class OperatorHough<unsigned char>;

}  // namespace quorvex
