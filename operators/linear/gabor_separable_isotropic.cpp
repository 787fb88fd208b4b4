#include "operators/linear/gabor_separable_isotropic.h"

#include <cstring>
#include <memory>
#include <optional>

#include "operators/linear/gabor.h"
#include "operators/linear/kernel_quantization.h"
#include "operators/linear/kernels/gabor_kernels.h"
#include "operators/linear/kernels/separable_gabor.h"
#include "operators/linear/plane_filter.h"

namespace quorvex {

namespace {

// quantizeKernel of a one-row kernel as a vector, with its sum and magnitude sum.
struct QuantizedTaps {
    std::vector<int> weights;
    int sum = 0;
    int sumAbs = 0;
};

QuantizedTaps quantizedTaps(std::vector<double> real) {
    QuantizedTaps q;
    int w = 0, h = 0;
    int* out = nullptr;
    quantizeKernel(real.data(), static_cast<int>(real.size()), 1, &w, &h, &q.sum, &q.sumAbs, &out);
    std::unique_ptr<int[]> owned(out);
    q.weights.assign(out, out + w);
    return q;
}

// Copies columns x0..x1-1 of rows y0..y1-1 from one padded plane to another of the same layout.
template <typename T>
void copyBlock(PaddedPlane<T> const& from, PaddedPlane<T>& to, int x0, int x1, int y0, int y1) {
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y)
        std::memcpy(to.data() + y * to.stride() + x0, from.data() + y * from.stride() + x0,
                    static_cast<std::size_t>(x1 - x0) * sizeof(T));
}

}  // namespace

template <typename T, typename K>
OperatorGaborSeparableIsotropic<T, K>::OperatorGaborSeparableIsotropic(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    installReal("sigma", "sigma", 2.0);
    installInt("iterations", "number of iterations", 1);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    installReal("frequence", "frequence", 0.125);
}

template <typename T, typename K>
void OperatorGaborSeparableIsotropic<T, K>::execute() {
    startWatch();
    auto* sigma = parameterAs<RealValue>("sigma");
    auto* iterations = parameterAs<IntValue>("iterations");
    if (sigma == nullptr || iterations == nullptr) throw ParameterError;
    auto* in = inputAs<Image<T>>("input image");
    if (in == nullptr) throw InputError;
    double const f = gaborFrequence(*this);
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    int const radius = separableGaborRadius(f);
    GaborTaps const taps = separableGaborTaps(radius, f);
    QuantizedTaps const gauss = quantizedTaps(taps.gauss);
    QuantizedTaps const gabor = quantizedTaps(taps.gabor);
    // A Gabor profile that rounds to nothing (a frequency above 6 leaves one tap, zero after the mean).
    if (gauss.sum == 0 || gabor.sumAbs == 0) throw ParameterError;
    if (in->numChannels() > 0 && !paddedSizeFits(std::max(in->width(), 1), std::max(in->height(), 1), radius, radius))
        throw ParameterError;
    int const passes = iterations->value;
    WString const inputName = in->name();

    filterPlanes(*in, *out, radius, radius, [&](PaddedPlane<T>& a, ImageChannel<T>& target) {
        if (passes > 0) {
            // Each half pass writes its part of b from all of a, then that part goes back into a, so
            // the next half pass reads the whole result of this one, border ring included.
            PaddedPlane<T> b(a);
            int const w = a.width(), h = a.height();
            for (int i = 0; i < passes; ++i) {
                separableRowPass<T, K>(a.data(), b.data(), a.stride(), w, h, gauss.weights.data(), radius,
                                       K(gauss.sum), K(0));
                copyBlock(b, a, radius, w - radius, 0, h);
                separableColumnPass<T, K>(a.data(), b.data(), a.stride(), w, h, gabor.weights.data(), radius,
                                          K(gabor.sumAbs), K(127));
                copyBlock(b, a, 0, w, radius, h - radius);
            }
        }
        a.copyInnerTo(target.data, target.width);
    });
    setOutputName(out, createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorGaborSeparableIsotropic<unsigned char, int>;

}  // namespace quorvex
