/*
 * Chains an optional median, toggle contrast, two smoothings, opening, closing and squaring into
 * one segmentation image. The constructor installs the ports and binds the default smoothing
 * members; execute checks parameters and images before the first stage runs. Intermediate results
 * travel through local images, and the closing is the first stage handed the output. The smoothing
 * stages are driven through their ports and can be exchanged, while the other stages are operators
 * built anew for each run.
 */
#include "operators/orientation/background_segmentation.h"

#include "operators/linear/median.h"
#include "operators/morphology/closing.h"
#include "operators/morphology/grey_morphology.h"
#include "operators/morphology/morphological_toggle_contrast.h"
#include "operators/morphology/opening.h"
#include "plugin/dyadic_operator.h"

namespace quorvex {

namespace {

// Sets the value object a member's port holds, within that object's range.
void setMemberValue(ImagingOperatorDefault& member, WString const& key, int value) {
    // A port that is unbound or holds another type is skipped without an error.
    if (auto* v = member.parameterAs<IntValue>(key)) v->setValue(value);
}

void setMemberWindow(ImagingOperatorDefault& member, int side) {
    setMemberValue(member, "box width", side);
    setMemberValue(member, "box height", side);
    setMemberValue(member, "iterations", 1);
}

// Runs a chosen smoothing operator through its image ports only; its result must keep the size and
// planes of what it smoothed, else ParameterError.
template <typename T>
void runSmoothing(ImagingOperator& op, Image<T>& in, Image<T>& out) {
    {
        // The block limits the bindings to this one call, because the images bound here include
        // locals of execute that vanish when the run ends.
        PortBindings bind(op);
        bind.input("input image", &in);
        bind.output("output image", &out);
        op.execute();
    }
    // A chosen operator may resize its output, but the difference stage combines the result with
    // the smoothed image pixel by pixel.
    if (!hasGeometry(out, in.numChannels(), in.width(), in.height())) throw ImagingOperator::ParameterError;
}

}  // namespace

template <typename T>
OperatorBackgroundSegmentation<T>::OperatorBackgroundSegmentation(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"), lowPass_(library), postSmoothing_(library) {
    // The lists are filled before installSelectableParameter receives them. They point at members
    // of this object and are valid only as long as it lives.
    lowPassChoices_.push_back(&lowPass_);
    postSmoothingChoices_.push_back(&postSmoothing_);
    installInt("morphological mask", "the size of morphological mask for the object postprocessing", 11);
    installInt("use median", "using median", 1);
    installSelectableParameter(lowPassChoices_, "low-pass operator", "low-pass operator for the building of high-pass",
                               TypeOperatorList);
    installSelectableParameter(postSmoothingChoices_, "post-smoothing operator",
                               "lowpass operator for the smoothing of high-pass", TypeOperatorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "segmentated image", TypeImage, false);
    setDefaultValues();
}

template <typename T>
void OperatorBackgroundSegmentation<T>::setDefaultValues() {
    // A throw skips the steps after it and leaves those before it in force; if binding the mask
    // fails, for example, the windows are not set.
    try {
        mask_.setValue(11);
        setParameter("morphological mask", &mask_);
        setParameter("low-pass operator", &lowPass_);
        setParameter("post-smoothing operator", &postSmoothing_);
        setMemberWindow(lowPass_, 7);
        setMemberWindow(postSmoothing_, 21);
    } catch (...) {
    }
}

template <typename T>
void OperatorBackgroundSegmentation<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* mask = parameterAs<IntValue>("morphological mask");
    auto* useMedian = parameterAs<IntValue>("use median");
    auto* lowPass = parameterAs<ImagingOperator>("low-pass operator");
    auto* postSmoothing = parameterAs<ImagingOperator>("post-smoothing operator");
    if (mask == nullptr || useMedian == nullptr || lowPass == nullptr || postSmoothing == nullptr) throw ParameterError;
    if (mask->value < 1) throw ParameterError;
    auto* input = inputAs<Image<T>>("input image");
    if (input == nullptr) throw InputError;
    auto* output = outputAs<Image<T>>("output image");
    if (output == nullptr) throw OutputError;

    // Copied before any stage writes, since the output may be the input image itself.
    WString const inputName = input->name();
    Image<T> median, toggled, low, high, opened;
    IntValue one(1), three(3);
    Image<T>* source = input;
    if (useMedian->value != 0) {
        OperatorMedian<T> smoothing(nullptr);
        runBoxOperator(smoothing, {&three, &three, &one}, input, &median);
        source = &median;
    }
    // Toggle, opening and closing share the caller's mask object for both sides, which makes the
    // window square, with one iteration each.
    BoxObjects const window{mask, mask, &one};
    OperatorMorphologicalToggleContrast<T> toggle(nullptr);
    runBoxOperator(toggle, window, source, &toggled);

    runSmoothing(*lowPass, toggled, low);
    OperatorDyadicSimple<T> dyadic(nullptr);
    DiffFunctor<T> difference;
    runDyadic(dyadic, &difference, &low, &toggled, &high);
    // `low` can be reused as the target because the difference has already consumed the first
    // low-pass result.
    runSmoothing(*postSmoothing, high, low);

    // The opening removes bright spots too small for the window; the closing then fills dark gaps
    // too small for it.
    OperatorOpening<T> opening(nullptr);
    runBoxOperator(opening, window, &low, &opened);
    OperatorClosing<T> closing(nullptr);
    runBoxOperator(closing, window, &opened, output);
    // Squaring spreads weak and strong responses apart: 5 becomes 25, 15 becomes 225, and from 16
    // on the result stays at 255.
    MultiplyFunctor<T> square;  // min(v * v, 255)
    // Working in place is possible because each result depends on its own pixel alone.
    runDyadic(dyadic, &square, output, output, output);
    finishRun(*this, output, inputName);
}

template class OperatorBackgroundSegmentation<unsigned char>;

}  // namespace quorvex
