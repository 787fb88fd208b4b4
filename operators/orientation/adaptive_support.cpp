/*
 * Shared groundwork for filters steered by an orientation map: it installs and reads their ports,
 * checks settings, copies the maps and fills kernel banks. The kernel helpers fit together by
 * index. coherenceDeviations yields one deviation per coherence level, addOrientedKernels appends
 * `bins` kernels for a deviation, and coherenceLevels sends each coherence byte to a level that
 * was built.
 */
#include "operators/orientation/adaptive_support.h"

namespace quorvex {

template <typename T>
FilterKernelChoices<T>::FilterKernelChoices(ImagingLibrary* library)
    : gauss(library), log(library), derivative(library), gabor(library) {
    // These three get deviations and angle as arguments of integerKernel, so they need no ports of
    // their own. The Gabor filter also depends on its frequence, which is no argument there and
    // has to stay a parameter.
    gauss.deinstallAllProperties();
    log.deinstallAllProperties();
    derivative.deinstallAllProperties();
    keepOnlyFrequence(gabor);
}

template struct FilterKernelChoices<unsigned char>;

// The operator receives the addresses of this object's members, so the object must stay in place
// while the operator uses them. The keys have to match those of installSteeringParameters.
void SteeringValues::attachTo(ImagingOperatorDefault& op) {
    op.setParameter("sigma1", &sigma1);
    op.setParameter("sigma2", &sigma2);
    op.setParameter("iterations", &iterations);
    op.setParameter("number of orientations", &orientations);
}

void installSteeringParameters(ImagingOperatorDefault& op, ObjectAllocator* reals, ObjectAllocator* integers) {
    op.installParameter(reals, "sigma1", "sigma1", TypeReal, false);
    op.installParameter(reals, "sigma2", "sigma2", TypeReal, false);
    op.installParameter(integers, "iterations", "number of iterations", TypeInt, false);
    op.installParameter(integers, "number of orientations", "angle resolution of the orientation image", TypeInt,
                        false);
}

void installSteeredImages(ImagingOperatorDefault& op, ObjectAllocator* images, bool withCoherence) {
    op.installInput(images, "orientation image", "orientation map of the input image", TypeImage, false);
    if (withCoherence)
        op.installInput(images, "coherence image", "coherence map of the input image", TypeImage, false);
    op.installInput(images, "input image", "input image", TypeImage, false);
    op.installOutput(images, "output image", "output image", TypeImage, false);
}

AdaptiveSettings readAdaptiveSettings(ImagingOperatorDefault& op) {
    auto* sigma1 = op.parameterAs<RealValue>("sigma1");
    auto* sigma2 = op.parameterAs<RealValue>("sigma2");
    auto* iterations = op.parameterAs<IntValue>("iterations");
    auto* orientations = op.parameterAs<IntValue>("number of orientations");
    if (!sigma1 || !sigma2 || !iterations || !orientations) throw ImagingOperator::ParameterError;
    return {sigma1->value, sigma2->value, iterations->value, orientations->value};
}

// The iteration count is not checked here: filterAdaptive copies the planes unfiltered when it is
// 0 or less.
void checkAdaptiveSettings(AdaptiveSettings const& s) {
    // Called only for the exception it may throw; the result is dropped.
    checkedGaussRadius(s.sigma1, s.sigma2);
    if (s.orientations < 1 || s.orientations > 255) throw ImagingOperator::ParameterError;
}

SteeredImages readSteeredImages(ImagingOperatorDefault& op, bool withCoherence) {
    SteeredImages images;
    images.orientation = op.inputAs<Image<unsigned char>>("orientation image");
    images.coherence = withCoherence ? op.inputAs<Image<unsigned char>>("coherence image") : nullptr;
    images.input = op.inputAs<Image<unsigned char>>("input image");
    if (!images.orientation || (withCoherence && !images.coherence) || !images.input)
        throw ImagingOperator::InputError;
    images.output = op.outputAs<Image<unsigned char>>("output image");
    if (!images.output) throw ImagingOperator::OutputError;
    return images;
}

namespace {

std::vector<unsigned char> mapPlane(Image<unsigned char> const& map, int width, int height) {
    ImageChannel<unsigned char> const* plane = map.channel(0);
    if (plane == nullptr) throw 0;  // an empty plane slot: the image model's plane error
    if (map.width() != width || map.height() != height) throw ImagingOperator::ParameterError;
    // planePixels may return this buffer instead of the plane's own pixels, so it has to live
    // until the copy below is made.
    std::vector<unsigned char> zeros;
    unsigned char const* pixels = planePixels(plane, width, height, zeros);
    return std::vector<unsigned char>(pixels, pixels + static_cast<std::size_t>(width) * height);
}

}  // namespace

// The choice points into the vectors of the same SteeringMaps. Returning or moving the struct
// keeps these pointers valid because the vectors hand over their buffers, but a copy would still
// point into the original.
SteeringMaps steeringMaps(SteeredImages const& images, int bins) {
    int const width = images.input->width(), height = images.input->height();
    SteeringMaps maps;
    maps.orientation = mapPlane(*images.orientation, width, height);
    if (images.coherence) maps.coherence = mapPlane(*images.coherence, width, height);
    maps.choice.orientation = maps.orientation.data();
    maps.choice.orientationStride = width;
    // Null tells the reader of the choice that there is no coherence map; data() of an empty
    // vector need not be null.
    maps.choice.coherence = images.coherence ? maps.coherence.data() : nullptr;
    maps.choice.coherenceStride = width;
    maps.choice.bins = bins;
    return maps;
}

std::vector<double> coherenceDeviations(UnaryTransformFunctor<double> const& f, double sigma1, double sigma2) {
    std::vector<double> deviations;
    for (int c = 0; c < 256; ++c) {
        double const s = f.apply(c * (1.0 / 255)) * (sigma2 - sigma1) + sigma1;
        // With sigma1 = 1 and sigma2 = 3, an f value of 0.25 gives 0.25 * 2 + 1 = 1.5, which is
        // kept, while 1.5 gives 4 and ends the list. Stopping at the first excess, rather than
        // skipping it, keeps list index and coherence value equal.
        if (s > sigma2) break;
        deviations.push_back(s);
    }
    return deviations;
}

std::array<int, 256> coherenceLevels(int builtLevels) {
    std::array<int, 256> levels{};
    // With 100 built levels, coherence 40 keeps level 40 and 200 falls back to 99; with none
    // built, min(c, -1) is -1 throughout.
    for (int c = 0; c < 256; ++c) levels[static_cast<std::size_t>(c)] = std::min(c, builtLevels - 1);
    return levels;
}

template <typename T>
int addOrientedKernels(KernelBank& bank, OperatorGaussBase<T>& filter, double sigma1, double sigma2, int bins) {
    // Orientations repeat after a half turn, so 180 degrees itself gets no kernel: 4 bins give 0,
    // 45, 90 and 135.
    double const step = 180.0 / bins;
    int offset = 0;
    for (int k = 0; k < bins; ++k) {
        IntegerKernel const kernel = filter.integerKernel(sigma1, sigma2, k * step);
        // An even side has no centre pixel to place on the filtered one. Kernels of earlier bins
        // are already in the bank when this throws.
        if (kernel.divisor <= 0 || kernel.width < 1 || kernel.height < 1 || kernel.width % 2 == 0 ||
            kernel.height % 2 == 0)
            throw ImagingOperator::ParameterError;
        bank.add(kernel.weights.data(), kernel.width, kernel.height, kernel.divisor);
        // The caller gets one offset for all bins, that of the last one, or 0 when there are no
        // bins.
        offset = kernel.offset;
    }
    return offset;
}

template int addOrientedKernels<unsigned char>(KernelBank&, OperatorGaussBase<unsigned char>&, double, double, int);

}  // namespace quorvex
