#include "operators/orientation/diffusion_pipeline.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "foundation/operator_property.h"
#include "operators/orientation/kernels/diffusion_pass.h"
#include "plugin/auto_contrast.h"
#include "plugin/binary_functors.h"
#include "plugin/dyadic_operator.h"
#include "plugin/operator_support.h"
#include "plugin/pixel_operator.h"
#include "plugin/unary_functors.h"

namespace quorvex {

namespace {

using Bytes = Image<unsigned char>;
using Ports = std::initializer_list<std::pair<char const*, Bytes*>>;

// A rise of the mean coherence, in bytes, as percent of the full scale 255.
constexpr double kPercentPerByte = 0.39215686274509803;

// What bounds a run's passes besides the speed rule. On a ridge image the gain per pass shrinks once
// the first few passes have found the flow (the sample prints gain more than on the pass before at
// most 6 passes in a row and end within 41 passes); on noise the passes build the structure they
// then follow, and the gain grows for some 40 passes in a row. So a run ends after a pass whose gain
// was the 10th in a row to exceed the one before, and after 48 passes at the latest.
constexpr int kMaxGrowingGains = 10;
constexpr std::uint64_t kMaxPasses = 48;

// Binds the images of a stage, runs it and unbinds them again, also when it throws.
void runStage(ImagingOperator& stage, Ports inputs, Ports outputs) {
    PortBindings bound(stage);
    for (auto const& [key, image] : inputs) bound.input(key, image);
    for (auto const& [key, image] : outputs) bound.output(key, image);
    stage.execute();
}

// A stage's result is read and written at the run's pixels: another plane count or size would let
// the pass run past it.
void requireGeometry(Bytes const& image, int planes, int width, int height) {
    if (!hasGeometry(image, planes, width, height)) throw ImagingOperator::ParameterError;
}

// The low 8 bits of trunc(cutoff * highest), without converting a value an int cannot hold.
unsigned char maskThreshold(double cutoff, int highest) {
    double const low = std::fmod(std::trunc(cutoff * highest), 256.0);  // exact, in (-256, 256)
    return static_cast<unsigned char>(static_cast<int>(low) & 0xFF);
}

template <typename V>
void setValueInRange(Operator& op, WString const& key, V value) {
    OperatorProperty* p = op.parameter(key);
    if (auto* v = p ? p->objectAs<NumericValue<V, Range<V>>>() : nullptr) v->setValue(value);
}

}  // namespace

void setMemberValue(Operator& op, WString const& key, int value) { setValueInRange(op, key, value); }
void setMemberValue(Operator& op, WString const& key, double value) { setValueInRange(op, key, value); }

DiffusionPipeline::DiffusionPipeline(ImagingLibrary* library, SettledPlanes settled)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"), settled_(settled) {}

void DiffusionPipeline::installPorts() {
    installInt("maximal coherence", "maximal coherence", 254);
    installInt("use enhanced image", "use enhanced image", 1);
    installInt("final binarization", "do final binarization of the output image", 1);
    installReal("background cutoff", "threshold for the background segmentation", 0.3);
    installReal("minimal speed", "minimal speed", 0.05);
    installSelectableParameter(preFilterChoices_, "pre-filter", "pre-filter", TypeOperatorList);
    installSelectableParameter(orientationChoices_, "orientation operator", "orientation estimater", TypeOperatorList);
    installSelectableParameter(smoothingChoices_, "smoothing operator", "smoothing operator", TypeOperatorList);
    installSelectableParameter(equalizerChoices_, "equalizer", "equalizer", TypeOperatorList);
    installSelectableParameter(backgroundChoices_, "background segmentation", "background segmentation",
                               TypeOperatorList);
    installSelectableParameter(binarizationChoices_, "binarization operator", "binarization operator",
                               TypeOperatorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "smoothing image", TypeImage, false);
    installOutput(&imageAllocator_, "orientation image", "orientation map of the input image", TypeImage, false);
    installOutput(&imageAllocator_, "coherence image", "coherence map of the input image", TypeImage, false);
    installOutput(&imageAllocator_, "segmentated background", "background extraction", TypeImage, false);
}

void DiffusionPipeline::selectStages(Stages const& stages) {
    if (OperatorProperty* p = stages.preFilter->parameter(WString("scale space estimator")))
        if (auto* estimator = p->objectAs<ImagingOperator>()) {
            setMemberValue(*estimator, "minimal sigma", 1.8);
            setMemberValue(*estimator, "maximal sigma", 3.5);
        }
    setParameter("smoothing operator", stages.smoothing);
    setParameter("pre-filter", stages.preFilter);
    setParameter("background segmentation", stages.background);
    setParameter("equalizer", stages.equalizer);
    setParameter("orientation operator", stages.orientation);
    setParameter("binarization operator", stages.binarization);
    setMemberValue(*stages.binarization, "kernel size", 11);
}

void DiffusionPipeline::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* cutoff = parameterAs<RealValue>("background cutoff");
    auto* minimalSpeed = parameterAs<RealValue>("minimal speed");
    auto* maximalCoherence = parameterAs<IntValue>("maximal coherence");
    auto* orientation = parameterAs<ImagingOperator>("orientation operator");
    auto* preFilter = parameterAs<ImagingOperator>("pre-filter");
    auto* smoothing = parameterAs<ImagingOperator>("smoothing operator");
    auto* equalizer = parameterAs<ImagingOperator>("equalizer");
    auto* binarization = parameterAs<ImagingOperator>("binarization operator");
    auto* segmentation = parameterAs<ImagingOperator>("background segmentation");
    auto* useEnhanced = parameterAs<IntValue>("use enhanced image");
    auto* finalBinarization = parameterAs<IntValue>("final binarization");
    if (!cutoff || !minimalSpeed || !maximalCoherence || !orientation || !preFilter || !smoothing || !equalizer ||
        !binarization || !segmentation || !useEnhanced || !finalBinarization)
        throw ParameterError;
    // A negative speed threshold could keep the passes going for ever; a cutoff whose product with a
    // grey value is not a finite number has no threshold.
    if (!(minimalSpeed->value >= 0.0) || !std::isfinite(cutoff->value * 255.0)) throw ParameterError;

    auto* input = inputAs<Bytes>("input image");
    if (input == nullptr || input->numChannels() == 0) throw InputError;
    auto* output = outputAs<Bytes>("output image");
    auto* orientationOut = outputAs<Bytes>("orientation image");
    auto* coherenceOut = outputAs<Bytes>("coherence image");
    auto* backgroundOut = outputAs<Bytes>("segmentated background");
    if (!output || !orientationOut || !coherenceOut || !backgroundOut) throw OutputError;
    int const planes = input->numChannels(), width = input->width(), height = input->height();
    if (width <= 0 || height <= 0) throw 1;  // the image model's size error for an input without pixels
    lastPasses_ = 0;

    // The run's temporaries: W (work, the input's name and pixels), B (mask), O, C and S (smooth).
    // The outputs are assigned only at the end, so an output may share the input's object.
    Bytes work(*input), mask, orient, coherence, smooth;
    // The mask stands for the host's background image: a stage that names nothing leaves it that name.
    mask.setName(backgroundOut->name());
    OperatorDyadicSimple<unsigned char> dyadic(nullptr);
    MinFunctor<unsigned char> minimum;
    PortBindings dyadicFunctor(dyadic);
    dyadicFunctor.parameter("dyadic functor", &minimum);
    auto keepMinimum = [&](Bytes& first, Bytes& second) {
        runStage(dyadic, {{"first input image", &first}, {"second input image", &second}}, {{"output image", &first}});
    };

    runStage(*preFilter, {{"input image", input}}, {{"output image", &work}});
    requireGeometry(work, planes, width, height);
    OperatorAutoContrast<unsigned char> contrast(nullptr);
    runStage(contrast, {{"input image", &work}}, {{"output image", &work}});
    runStage(*segmentation, {{"input image", &work}}, {{"output image", &mask}});
    if (mask.numChannels() == 0) throw 0;  // the image model's plane error: no plane to threshold
    requireGeometry(mask, mask.numChannels(), width, height);

    {
        ThresholdFunctor<unsigned char> threshold;
        ByteValue level(maskThreshold(cutoff->value, mask.channels[0]->histogram().maxValue));
        threshold.setParameter("threshold", &level);
        ImagingPixelOperator<unsigned char> transformer(nullptr);
        PortBindings functor(transformer);
        functor.parameter("transform functor", &threshold);
        runStage(transformer, {{"input image", &mask}}, {{"output image", &mask}});
    }

    if (useEnhanced->value == 0) work = *input;  // the passes start from the input; the mask stays

    std::size_t const pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    int const settledPlanes = settled_ == SettledPlanes::All ? planes : 1;
    double previousMean = 0.0, speed = 0.0, previousSpeed = 0.0;
    int growingGains = 0;
    do {
        runStage(*orientation, {{"input image", &work}},
                 {{"orientation image", &orient}, {"coherence image", &coherence}});
        requireGeometry(orient, 1, width, height);
        requireGeometry(coherence, 1, width, height);
        keepMinimum(coherence, mask);  // no coherence in the background
        runStage(*smoothing, {{"input image", &work}, {"orientation image", &orient}, {"coherence image", &coherence}},
                 {{"output image", &smooth}});
        requireGeometry(smooth, planes, width, height);
        runStage(*equalizer, {{"input image", &smooth}, {"orientation image", &orient}, {"coherence image", &coherence}},
                 {{"output image", &smooth}});
        requireGeometry(smooth, planes, width, height);
        // The stages were given these images to read; the pass reads them again.
        requireGeometry(work, planes, width, height);
        requireGeometry(coherence, 1, width, height);

        CoherenceTally tally;
        for (int p = 0; p < settledPlanes; ++p) {
            auto const c = static_cast<std::size_t>(p);
            tally += settlePlane(work.channels[c]->data, smooth.channels[c]->data, mask.channels[0]->data,
                                 coherence.channels[0]->data, pixels, lastPasses_ > 0, maximalCoherence->value);
        }
        ++lastPasses_;

        speed = 0.0;
        if (tally.count > 0) {
            double const mean = static_cast<double>(tally.sum) / static_cast<double>(tally.count);
            speed = (mean - previousMean) * kPercentPerByte;
            previousMean = mean;
            if (speed < 0.0) {
                smooth = work;  // the falling pass is discarded: the result of the one before stands
                break;
            }
        }
        // The first pass's speed is its whole mean; gains are compared from the third pass on.
        growingGains = lastPasses_ > 2 && speed > previousSpeed ? growingGains + 1 : 0;
        previousSpeed = speed;
        work = smooth;
    } while (speed > minimalSpeed->value && growingGains < kMaxGrowingGains && lastPasses_ < kMaxPasses);

    if (finalBinarization->value != 0) {
        runStage(*binarization, {{"input image", &smooth}, {"orientation image", &orient}}, {{"output image", &smooth}});
        requireGeometry(smooth, planes, width, height);
        keepMinimum(smooth, mask);
    }

    *backgroundOut = std::move(mask);
    *orientationOut = std::move(orient);
    *coherenceOut = std::move(coherence);
    *output = std::move(smooth);
    stopWatch();
}

}  // namespace quorvex
