#pragma once

#include <cstddef>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "imagemodel/pixel_traits.h"
#include "operators/linear/plane_filter.h"
#include "operators/orientation/kernels/dd_kernel.h"
#include "operators/orientation/kernels/dd_passes.h"

namespace quorvex {

// "DDSF-Operator": smoothing along the line direction that an orientation map names, over the pairs
// of opposite points on the concentric square rings of the kernel. It is also the frame of the
// adaptive frequency equalizers and the directional binarization, which keep its ports, defaults,
// rings and pass loop and change only the direction and the per-pixel formula.
template <typename T>
class OperatorDDSF : public ImagingOperatorDefault {
public:
    explicit OperatorDDSF(ImagingLibrary* library);
    ~OperatorDDSF() override;

    WString displayName() override { return "DDSF-Operator"; }
    int category() override { return CategoryAdaptive; }
    void execute() override;
    // "kernel size" 9 and "iterations" 1, each where its value object's range admits it, and the
    // operator's own value objects bound to both parameters.
    void setDefaultValues() override;
    virtual WString pixelTypeName() { return PixelTraits<T>::name; }

protected:
    // The ports of one run.
    struct Run {
        int side = 0;  // the kernel size made odd: the outermost ring and the mirrored margin
        int iterations = 0;
        Image<T>* orientation = nullptr;
        Image<T>* coherence = nullptr;  // only when the run reads one
        Image<T>* input = nullptr;
        Image<T>* output = nullptr;
    };

    // A missing or mistyped parameter, or a negative kernel size: ParameterError; then a missing input
    // (the coherence image only when asked for): InputError; then a missing output: OutputError.
    // A map without a plane (or with an empty slot for it) throws the image model's int 0; a map of another size than the input, or a
    // padded plane too large for the image model: ParameterError.
    Run readPorts(bool withCoherence);

    // Runs "iterations" passes over every plane of the input, each plane padded by a mirrored margin of
    // the kernel size, every pass reading the previous pass's result and the margin mirrored from the
    // input. pass(src, srcStride, dst, dstStride, width, height, orientation, coherence, mapStride, table)
    // writes one pass. Names the output after the input and stops the stop-watch.
    template <typename Pass>
    void runPasses(Run const& run, RingDirection turn, Pass&& pass);

    // The mean across the orientation on every pass, with the per-pixel formula(c, m, at) that
    // makeFormula(coherence pixels, null without a coherence image) returns.
    template <typename MakeFormula>
    void runCrossMean(Run const& run, MakeFormula&& makeFormula) {
        runPasses(run, RingDirection::Across,
                  [&](T const* src, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride, int width, int height,
                      T const* orientation, T const* coherence, std::ptrdiff_t mapStride, DirectionTable const& table) {
                      crossMeanPass(src, srcStride, dst, dstStride, width, height, orientation, mapStride, table,
                                    makeFormula(coherence));
                  });
    }

    // The allocator of every image port, for ports a derived operator adds.
    GenericAllocator<Image<T>>* imageAllocator() { return &imageAllocator_; }

private:
    // Kept from run to run: rebuilt only when the kernel size, the padded row stride or the turn changes.
    DirectionTable const& directionTable(RingDirection turn, int side, std::ptrdiff_t stride);

    // The pixels of plane 0 of a map; a copy when the map is also the output, which the run rewrites.
    static T const* mapPixels(Image<T> const& map, Image<T> const& output, int width, int height,
                              std::vector<T>& copy);

    typename IntValue::Allocator intAllocator_;
    GenericAllocator<Image<T>> imageAllocator_;
    IntValue kernelSize_;
    IntValue iterations_;
    DirectionTable table_;
};

template <typename T>
template <typename Pass>
void OperatorDDSF<T>::runPasses(Run const& run, RingDirection turn, Pass&& pass) {
    Image<T>& input = *run.input;
    Image<T>& output = *run.output;
    int const width = input.width(), height = input.height(), margin = run.side;
    std::vector<T> orientationCopy, coherenceCopy;
    T const* orientation = mapPixels(*run.orientation, output, width, height, orientationCopy);
    T const* coherence = run.coherence ? mapPixels(*run.coherence, output, width, height, coherenceCopy) : nullptr;
    DirectionTable const& table = directionTable(turn, run.side, std::ptrdiff_t{width} + 2 * std::ptrdiff_t{margin});
    WString const inputName = input.name();
    filterPlanes(input, output, margin, margin, [&](PaddedPlane<T>& plane, ImageChannel<T>& target) {
        runInnerPasses(plane, target, run.iterations, [&](PaddedPlane<T>& src, T* dst, std::ptrdiff_t dstStride) {
            pass(static_cast<T const*>(src.inner()), src.stride(), dst, dstStride, width, height, orientation,
                 coherence, std::ptrdiff_t{width}, table);
        });
    });
    setOutputName(&output, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

extern template class OperatorDDSF<unsigned char>;

}  // namespace quorvex
