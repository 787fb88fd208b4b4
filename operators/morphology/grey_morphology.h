#pragma once

// What the grey-level morphology operators share: the extremum over every plane, the binding of a
// sub-operator's window, and the end of a run.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/morphology/kernels/box_extremum.h"
#include "plugin/operator_support.h"

namespace quorvex {

// Erosion or dilation of every plane of `in` into `out`, which may be `in`. A plane without storage
// is filtered as zeros, as an image copy would hold it.
template <typename T>
void applyBoxExtremum(Image<T> const& in, Image<T>& out, int boxWidth, int boxHeight, Extremum kind) {
    int const planes = in.numChannels(), width = in.width(), height = in.height();
    writeResult(out, &out == &in, planes, width, height, [&](Image<T>& result) {
        std::vector<T> zeros;
        for (int c = 0; c < planes; ++c) {
            T const* src = planePixels(in.channels[static_cast<std::size_t>(c)], width, height, zeros);
            boxExtremum(src, width, width, height, result.channels[static_cast<std::size_t>(c)]->data, width, boxWidth,
                        boxHeight, kind);
        }
    });
}

// The opening (first Minimum, then Maximum) or the closing (the other way round) of every plane of
// `in` into `out`, which may be `in` (see boxExtremumPair).
// With a step, every pixel of the result becomes step(x, r, out, n) of the input's pixel x and the
// result's r, taken as soon as each row of the result is final, while it is still in cache; the
// result then stays apart from the input, which the step still reads. A plane without storage is
// filtered as zeros.
// Planes up to this size stay in the last-level cache between two whole passes (the source and the
// intermediate together take 16 MiB, what one cluster of cores commonly shares): two whole passes
// then beat, by some 15 %, passes stepping together. Those pay where the intermediate would go out
// to memory. Measured on both paths, the two break even here.
constexpr std::size_t kPairedPlaneBytes = std::size_t{8} << 20;

template <typename T, typename Step = std::nullptr_t>
void applyBoxPair(Image<T> const& in, Image<T>& out, int boxWidth, int boxHeight, Extremum first,
                  Step step = nullptr) {
    constexpr bool stepped = !std::is_same_v<Step, std::nullptr_t>;
    int const planes = in.numChannels(), width = in.width(), height = in.height();
    std::size_t const n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bool const paired = n * sizeof(T) > kPairedPlaneBytes;
    writeResult(out, &out == &in, planes, width, height, [&](Image<T>& result) {
        std::vector<T> zeros, apart;
        for (int c = 0; c < planes; ++c) {
            T const* src = planePixels(in.channels[static_cast<std::size_t>(c)], width, height, zeros);
            T* dst = result.channels[static_cast<std::size_t>(c)]->data;
            T* mid = dst;
            if (stepped && dst == src) {
                apart.resize(n);
                mid = apart.data();
            }
            // The step takes each row of the result as soon as it is final, while it is in cache.
            struct Rows {
                T const* x;
                T* out;
                std::ptrdiff_t width, height;
                Step& step;
            } rows{src, dst, width, height, step};
            RowFinish<T> finish;
            if constexpr (stepped) {
                finish.apply = [](void* context, std::int64_t y, T* row) {
                    Rows& r = *static_cast<Rows*>(context);
                    if (y + 1 < r.height)
                        detail::prefetchRow(r.x + (y + 1) * r.width, static_cast<std::size_t>(r.width) * sizeof(T));
                    r.step(r.x + y * r.width, row, r.out + y * r.width, static_cast<std::size_t>(r.width));
                };
                finish.context = &rows;
            }
            if (paired) {
                boxExtremumPair(src, width, height, mid, boxWidth, boxHeight, first, finish);
            } else {
                boxExtremum(src, width, width, height, mid, width, boxWidth, boxHeight, first);
                boxExtremum(mid, width, width, height, mid, width, boxWidth, boxHeight, opposite(first), finish);
            }
        }
    });
}

// Every plane of `out` becomes f(a, others..., out, n) over the same planes of images of a's size;
// out takes a's geometry and may be any of them. A plane without storage reads as zeros.
template <typename T, typename Combine, typename... Others>
void combinePlanes(Image<T>& out, Combine&& f, Image<T> const& a, Others const&... others) {
    int const planes = a.numChannels(), width = a.width(), height = a.height();
    std::size_t const n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bool const aliased = &out == &a || ((&out == &others) || ...);
    writeResult(out, aliased, planes, width, height, [&](Image<T>& result) {
        for (int c = 0; c < planes; ++c) {
            auto const p = static_cast<std::size_t>(c);
            std::vector<std::vector<T>> zeros;  // a buffer of its own for each plane read as zeros
            auto plane = [&](Image<T> const& image) {
                zeros.emplace_back();
                return planePixels(p < image.channels.size() ? image.channels[p] : nullptr, width, height,
                                   zeros.back());
            };
            f(plane(a), plane(others)..., result.channels[p]->data, n);
        }
    });
}

// The window and iterations objects a composite hands to a box sub-operator.
struct BoxObjects {
    IntValue* width;
    IntValue* height;
    IntValue* iterations;
};

// The "box width", "box height" and "iterations" objects of op (null where a port has none).
inline BoxObjects boxObjectsOf(ImagingOperatorDefault& op) {
    return {op.parameterAs<IntValue>("box width"), op.parameterAs<IntValue>("box height"),
            op.parameterAs<IntValue>("iterations")};
}

// Runs a box operator from `in` into `out` (which may be `in`) with the given window and iterations,
// bound by key as a host binds them; all five ports are unbound again afterwards, also on an exception,
// or given back what they held before where `afterwards` says so.
inline void runBoxOperator(ImagingOperator& op, BoxObjects const& box, Object* in, Object* out,
                           PortBindings::Afterwards afterwards = PortBindings::Afterwards::Unbound) {
    PortBindings bind(op, afterwards);
    bind.parameter("box width", box.width);
    bind.parameter("box height", box.height);
    bind.parameter("iterations", box.iterations);
    bind.input("input image", in);
    bind.output("output image", out);
    op.execute();
}

// Runs First, then Second (local operators without a library) from `in` with op's window objects,
// and combines the input with their results pixel by pixel: out = combine(x, second, first, out, n).
template <typename First, typename Second, typename T, typename Combine>
void combineWithBoxPair(ImagingOperatorDefault& op, Image<T>& in, Image<T>& out, Combine&& combine) {
    BoxObjects const box = boxObjectsOf(op);
    Image<T> firstResult, secondResult;
    First first(nullptr);
    runBoxOperator(first, box, &in, &firstResult);
    Second second(nullptr);
    runBoxOperator(second, box, &in, &secondResult);
    combinePlanes(out, combine, in, secondResult, firstResult);
}

// Runs a two-image operator with `functor` on first and second into out; unbound afterwards.
inline void runDyadic(ImagingOperator& dyadic, Object* functor, Object* first, Object* second, Object* out) {
    PortBindings bind(dyadic);
    bind.parameter("dyadic functor", functor);
    bind.input("first input image", first);
    bind.input("second input image", second);
    bind.output("output image", out);
    dyadic.execute();
}

// The end of a run: the output is named with the operator's prefix and the input's name as it was
// when the run began (a sub-operator may have renamed the input object meanwhile), and the watch stops.
inline void finishRun(ImagingOperatorDefault& op, Object* out, WString const& inputName) {
    op.setOutputName(out, op.createOutputPrefix(nullptr), inputName);
    op.stopWatch();
}

}  // namespace quorvex
