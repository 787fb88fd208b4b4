/*
 * Sharpens an image in repeated passes built from two chosen smoothers. In each pass the first
 * operator smooths the current result, the second smooths that output again, and unsharpCombine
 * merges the two planes into the result for the next pass. The work happens in a local copy, and
 * execute assigns the output image only after the last pass.
 */
#include "operators/linear/frequence_equalizer.h"

#include <utility>

#include "operators/linear/kernels/unsharp.h"
#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
OperatorFrequenceEqualizer<T>::OperatorFrequenceEqualizer(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      preAverage_(library),
      preBinomial_(library),
      lowAverage_(library),
      lowBinomial_(library),
      preChoices_{&preAverage_, &preBinomial_},
      lowChoices_{&lowAverage_, &lowBinomial_} {
    // The lists point at operators that are members of this object, an average and a binomial for
    // each role.
    installSelectableParameter(preChoices_, "pre-smoothing operator", "presmoothing operator", TypeOperatorList);
    installSelectableParameter(lowChoices_, "low-pass operator", "low frequence operator", TypeOperatorList);
    installInt("iterations", "iterations", 1);
    installInput(&imageAllocator_, "input image", "input image for this operator", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image that will be produced from this operator", TypeImage,
                  false);
}

template <typename T>
void OperatorFrequenceEqualizer<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* iterations = parameterAs<IntValue>("iterations");
    auto* pre = parameterAs<ImagingOperator>("pre-smoothing operator");
    auto* low = parameterAs<ImagingOperator>("low-pass operator");
    if (iterations == nullptr || pre == nullptr || low == nullptr) throw ParameterError;
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    // The result starts as a copy of the input and carries its name; each pass smooths the last result.
    Image<T> result(*in);
    int const planes = result.numChannels(), width = result.width(), height = result.height();
    // The limits of the pixel type, handed to unsharpCombine: 0 and 255 for unsigned char.
    Range<T> const bounds;
    Image<T> smooth, lowPass;
    // With a count of zero or less the loop is skipped and the output is a plain copy of the
    // input. With 2, the second pass starts from the sharpened image of the first.
    for (int pass = 0; pass < iterations->value; ++pass) {
        runInto(*pre, &result, smooth, planes, width, height);
        runInto(*low, &smooth, lowPass, planes, width, height);
        // A host's operator might even have changed its input.
        if (!hasGeometry(result, planes, width, height)) throw ParameterError;
        // The plane count was taken before the first pass, so indexing the channels of result
        // relies on the geometry check just above.
        for (int p = 0; p < planes; ++p) {
            auto const c = static_cast<std::size_t>(p);
            unsharpCombine(smooth.channels[c]->data, lowPass.channels[c]->data, result.channels[c]->data,
                           static_cast<std::size_t>(result.channels[c]->size), bounds.lower, bounds.upper);
        }
    }
    *out = std::move(result);
    stopWatch();
}

template class OperatorFrequenceEqualizer<unsigned char>;
template class OperatorFrequenceEqualizer<int>;

}  // namespace quorvex
