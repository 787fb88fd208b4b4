/*
 * Turns two deviations and an angle into an integer kernel and convolves each image plane with it.
 * execute reads the ports, obtains the kernel through the derived class's createKernel, checks it
 * against the image size and only then starts filtering, so a rejected parameter leaves the output
 * image untouched. The handOut helpers serve derived createKernel implementations and pass
 * ownership of the weights to the caller.
 */
#include "operators/linear/operator_gauss_base.h"

#include <cmath>
#include <memory>

#include "operators/linear/kernel_quantization.h"
#include "operators/linear/plane_filter.h"

namespace quorvex {

namespace {

// Beyond this radius 126 (2R + 1)^2, the largest possible divisor, no longer fits an int.
constexpr int kMaxRadius = 2063;

}  // namespace

int checkedGaussRadius(double sigma1, double sigma2) {
    // Written as !(sigma > 0) so that NaN is refused along with zero and negative values.
    if (!(sigma1 > 0) || !(sigma2 > 0) || !std::isfinite(sigma1) || !std::isfinite(sigma2))
        throw ImagingOperator::ParameterError;
    // Compared as a double, before gaussRadius converts to int, because converting an out-of-range
    // value is undefined. Truncation keeps 2063.9 at R = 2063, where 126 * 4127^2 = 2146048254
    // still fits; R = 2064 would give 2148128766.
    if (3.35 * std::max(sigma1, sigma2) + 0.33 >= kMaxRadius + 1) throw ImagingOperator::ParameterError;
    return gaussRadius(sigma1, sigma2);
}

template <typename T>
OperatorGaussBase<T>::OperatorGaussBase(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installReal("sigma1", "sigma1", 2.0);
    installReal("sigma2", "sigma2", 2.0);
    installInt("angle", "angle of the filter", 45);
    installInt("iterations", "number of iterations", 1);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
void OperatorGaussBase<T>::handOutKernel(std::vector<double>& real, int n, int offset, int** kernel, int* width,
                                         int* height, int* divisor, int* offsetOut) {
    int w = 0, h = 0, d = 0;
    int* weights = nullptr;
    quantizeKernelCropped(real.data(), n, n, &w, &h, &d, &weights);
    // The weights are still owned here, so they are freed before the throw, and the caller's
    // output arguments stay unwritten.
    if (d <= 0) {
        delete[] weights;
        throw ParameterError;
    }
    *kernel = weights;
    *width = w;
    *height = h;
    *divisor = d;
    *offsetOut = offset;
}

template <typename T>
void OperatorGaussBase<T>::handOutRotatedKernel(GaussProfile profile, int offset, double sigma1, double sigma2,
                                                double angle, int** kernel, int* width, int* height, int* divisor,
                                                int* offsetOut) {
    int const n = 2 * checkedRadius(sigma1, sigma2) + 1;
    std::vector<double> real = rotatedGaussKernel(sigma1, sigma2, angle, profile);
    handOutKernel(real, n, offset, kernel, width, height, divisor, offsetOut);
}

template <typename T>
IntegerKernel OperatorGaussBase<T>::integerKernel(double sigma1, double sigma2, double angle) {
    int* weights = nullptr;
    IntegerKernel k;
    createKernel(sigma1, sigma2, angle, &weights, &k.width, &k.height, &k.divisor, &k.offset);
    // Takes ownership at once, so the array is released even if the copy into k.weights throws.
    std::unique_ptr<int[]> owned(weights);
    k.weights.assign(owned.get(), owned.get() + static_cast<std::size_t>(k.width) * k.height);
    return k;
}

template <typename T>
void OperatorGaussBase<T>::execute() {
    auto* sigma1 = parameterAs<RealValue>("sigma1");
    auto* sigma2 = parameterAs<RealValue>("sigma2");
    auto* iterations = parameterAs<IntValue>("iterations");
    auto* angle = parameterAs<IntValue>("angle");
    auto* in = inputAs<Image<T>>("input image");
    auto* out = outputAs<Image<T>>("output image");
    if (!sigma1 || !sigma2 || !iterations || !angle) throw ParameterError;
    if (!in) throw InputError;
    if (!out) throw OutputError;

    IntegerKernel const k = integerKernel(sigma1->value, sigma2->value, static_cast<double>(angle->value));
    int const rx = k.rx(), ry = k.ry();
    // createKernel is virtual, so its result is checked here: an even side would have no centre
    // pixel.
    if (k.divisor <= 0 || k.width < 1 || k.height < 1 || k.width % 2 == 0 || k.height % 2 == 0) throw ParameterError;
    // paddedSizeFits refuses sides below 1; raising them to 1 lets an empty image through this
    // check.
    if (in->numChannels() > 0 && !paddedSizeFits(std::max(in->width(), 1), std::max(in->height(), 1), rx, ry))
        throw ParameterError;
    int const passes = iterations->value;
    WString const inputName = in->name();

    startWatch();
    // In place, the target is the source plane itself, and later pixels would read results already
    // written; that case takes the padded copy. So do several passes, and a count of zero or less,
    // which just copies the input.
    if (passes == 1 && out != in) {
        // One pass into another image reads each plane itself, mirrored at its edges, with no padded copy.
        int const width = in->width(), height = in->height();
        filterPlanesUnpadded(*in, *out, [&](T const* src, ImageChannel<T>& target) {
            convolveMirrored(src, width, width, height, target.data, target.width, k);
        });
    } else {
        filterPlanes(*in, *out, rx, ry, [&](PaddedPlane<T>& plane, ImageChannel<T>& target) {
            runInnerPasses(plane, target, passes, [&](PaddedPlane<T> const& src, T* dst, std::ptrdiff_t dstStride) {
                convolve(src.data(), src.stride(), src.width(), src.height(), dst, dstStride, k);
            });
        });
    }
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorGaussBase<unsigned char>;
template class OperatorGaussBase<int>;

}  // namespace quorvex
