/*
 * Smooths images along a mapped orientation and supplies the port checks and direction table that
 * derived operators reuse. A run starts in readPorts, which validates everything and returns a
 * Run; runPasses then fetches map pixels and table and calls the given pass for each iteration.
 * The table stays in the object between runs, so a run can change state that the next one relies
 * on.
 */
#include "operators/orientation/ddsf.h"

#include "operators/linear/kernels/padded_plane.h"
#include "operators/orientation/kernels/dd_passes.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr int kAllocatorDefault = 5;
constexpr int kDefaultKernelSize = 9;
constexpr int kDefaultIterations = 1;

}  // namespace

template <typename T>
OperatorDDSF<T>::OperatorDDSF(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"), intAllocator_(kAllocatorDefault) {
    installParameter(&intAllocator_, "kernel size", "size of the filter kerne", TypeInt, false);
    installParameter(&intAllocator_, "iterations", "filter iterations", TypeInt, false);
    installInput(&imageAllocator_, "orientation image", "orientation map of the input image", TypeImage, false);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    // During construction this call reaches the version of this class even when a derived operator
    // is being built, so only the ports installed above can be set here.
    setDefaultValues();
}

template <typename T>
OperatorDDSF<T>::~OperatorDDSF() = default;

template <typename T>
void OperatorDDSF<T>::setDefaultValues() {
    kernelSize_.setValue(kDefaultKernelSize);
    iterations_.setValue(kDefaultIterations);
    setParameter("kernel size", &kernelSize_);
    setParameter("iterations", &iterations_);
}

template <typename T>
typename OperatorDDSF<T>::Run OperatorDDSF<T>::readPorts(bool withCoherence) {
    auto* kernelSize = parameterAs<IntValue>("kernel size");
    auto* iterations = parameterAs<IntValue>("iterations");
    if (kernelSize == nullptr || iterations == nullptr) throw ParameterError;
    if (kernelSize->value < 0) throw ParameterError;  // no ring, and no margin, to build
    Run run;
    run.side = DirectionTable::oddSide(kernelSize->value);
    run.iterations = iterations->value;

    run.orientation = inputAs<Image<T>>("orientation image");
    if (run.orientation == nullptr) throw InputError;
    if (withCoherence) {
        run.coherence = inputAs<Image<T>>("coherence image");
        if (run.coherence == nullptr) throw InputError;
    }
    run.input = inputAs<Image<T>>("input image");
    if (run.input == nullptr) throw InputError;
    run.output = outputAs<Image<T>>("output image");
    if (run.output == nullptr) throw OutputError;

    int const width = run.input->width(), height = run.input->height();
    // The coherence entry is null unless it was asked for, and is then skipped.
    for (Image<T> const* map : {run.orientation, run.coherence}) {
        if (map == nullptr) continue;
        // A map without a plane, or with an empty plane slot: the image model's int 0.
        if (map->channel(0) == nullptr) throw 0;
        // The passes step through the maps with the input's width as row stride, so a map of
        // another size would be read at wrong positions or past its end.
        if (map->width() != width || map->height() != height) throw ParameterError;
    }
    // Tested before any pass touches the output. An input without planes needs no padding and
    // passes.
    if (run.input->numChannels() > 0 && !paddedSizeFits(width, height, run.side, run.side)) throw ParameterError;
    return run;
}

template <typename T>
DirectionTable const& OperatorDDSF<T>::directionTable(RingDirection turn, int side, std::ptrdiff_t stride) {
    // The table is built for one padded row stride, so a new image width matters as much as a new
    // kernel size: width 100 with side 9 gives 100 + 2 * 9 = 118. A rebuild overwrites the table
    // behind references returned earlier.
    if (!table_.fits(side, stride, turn)) table_ = buildDirectionTable(side, stride, turn);
    return table_;
}

template <typename T>
T const* OperatorDDSF<T>::mapPixels(Image<T> const& map, Image<T> const& output, int width, int height,
                                    std::vector<T>& copy) {
    T const* pixels = planePixels(map.channel(0), width, height, copy);
    // planePixels may already have returned the buffer of `copy`. Those pixels are separate from
    // the output, and assigning a vector from its own range is not allowed. The returned pointer
    // may lead into `copy`, which must therefore outlive it.
    if (&map == &output && pixels != copy.data()) {
        copy.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        pixels = copy.data();
    }
    return pixels;
}

template <typename T>
void OperatorDDSF<T>::execute() {
    startWatch();
    Run const run = readPorts(false);
    // The unnamed map argument is the coherence, null here because readPorts(false) leaves it
    // unset.
    runPasses(run, RingDirection::Along,
              [](T const* src, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride, int width, int height,
                 T const* orientation, T const*, std::ptrdiff_t mapStride, DirectionTable const& table) {
                  ddsfPass(src, srcStride, dst, dstStride, width, height, orientation, mapStride, table);
              });
}

template class OperatorDDSF<unsigned char>;

}  // namespace quorvex
