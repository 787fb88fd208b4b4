#pragma once

#include <utility>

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

// Runs `passes` passes of pass(src, dst) from the padded plane `a` and writes the inner result into
// `target`. A pass reads all of src and writes only the inner pixels of dst, so both buffers keep the
// border mirrored from the input and every pass reads that border: swapping the buffers after a pass
// is the plane assignment. No pass leaves a copy of the input.
template <typename T, typename Pass>
void runInnerPasses(PaddedPlane<T>& a, ImageChannel<T>& target, int passes, Pass&& pass) {
    if (passes <= 0) {
        a.copyInnerTo(target.data, target.width);
        return;
    }
    PaddedPlane<T> b(a);
    PaddedPlane<T>* src = &a;
    PaddedPlane<T>* dst = &b;
    for (int i = 0; i < passes; ++i) {
        pass(*src, *dst);
        std::swap(src, dst);
    }
    src->copyInnerTo(target.data, target.width);
}

}  // namespace quorvex
