#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "imagemodel/image.h"
#include "operators/linear/kernels/padded_plane.h"
#include "plugin/operator_support.h"

namespace quorvex {

// Runs a neighbourhood filter over every plane of `in` into `out` (which may be `in`): each plane is
// copied with a mirrored border of rx columns and ry rows, and filter(padded, target) computes on that
// copy and writes the inner result into the output plane `target`. A plane without storage is filtered
// as zeros, as an image copy would hold it. The caller checks the padded size with paddedSizeFits.
template <typename T, typename Filter>
void filterPlanes(Image<T> const& in, Image<T>& out, int rx, int ry, Filter&& filter) {
    int const planes = in.numChannels(), width = in.width(), height = in.height();
    writeResult(out, &out == &in, planes, width, height, [&](Image<T>& result) {
        for (int c = 0; c < planes; ++c) {
            ImageChannel<T> const* source = in.channels[static_cast<std::size_t>(c)];
            bool const usable = source && source->hasPixels() && source->width == width && source->height == height;
            PaddedPlane<T> padded(usable ? source->data : nullptr, width, height, width, rx, ry);
            filter(padded, *result.channels[static_cast<std::size_t>(c)]);
        }
    });
}

// Runs filter(source, target) on every plane of `in` into `out` (which may be `in`, the target then
// being the source plane itself), for filters that imply the mirror border at the plane's edges
// instead of reading a padded copy. source holds the plane's pixels, rows without gaps; a plane without
// storage reads as zeros.
template <typename T, typename Filter>
void filterPlanesUnpadded(Image<T> const& in, Image<T>& out, Filter&& filter) {
    int const planes = in.numChannels(), width = in.width(), height = in.height();
    writeResult(out, &out == &in, planes, width, height, [&](Image<T>& result) {
        std::vector<T> zeros;
        for (int c = 0; c < planes; ++c)
            filter(planePixels(in.channels[static_cast<std::size_t>(c)], width, height, zeros),
                   *result.channels[static_cast<std::size_t>(c)]);
    });
}

// Runs `passes` passes from the padded plane `a` and leaves the inner result in `target`. A pass,
// pass(src, dst, dstStride), reads all of src and writes its inner responses to dst. Every pass reads
// the border mirrored from the input: an intermediate pass writes the inner pixels of a second padded
// buffer that carries that border too, and the buffers swap; the last pass writes the output plane.
template <typename T, typename Pass>
void runInnerPasses(PaddedPlane<T>& a, ImageChannel<T>& target, int passes, Pass&& pass) {
    if (passes <= 0) {
        a.copyInnerTo(target.data, target.width);
        return;
    }
    std::optional<PaddedPlane<T>> b;
    if (passes > 1) b.emplace(a);
    PaddedPlane<T>* src = &a;
    PaddedPlane<T>* dst = b ? &*b : nullptr;
    for (int i = 1; i < passes; ++i) {
        pass(*src, dst->inner(), dst->stride());
        std::swap(src, dst);
    }
    pass(*src, target.data, static_cast<std::ptrdiff_t>(target.width));
}

}  // namespace quorvex
