/*
 * Finds the best matching Laplacian of Gaussian kernel for each grid cell and writes its number as
 * a byte code over the cell. execute checks the parameters before it reads the images, gets the
 * kernels from bank and leaves the choice per cell to gridWinners, which also receives the
 * smoothing operator. bank makes its kernels through createKernel and keeps them in bank_ until
 * the smallest deviation or the count changes.
 */
#include "operators/orientation/scale_space_estimator.h"

#include <algorithm>
#include <cmath>

#include "operators/linear/kernels/padded_plane.h"
#include "operators/orientation/kernels/scale_space_kernels.h"
#include "operators/orientation/scale_space_grid.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr int kSmoothingBox = 21;
constexpr int kMaxSlots = 255;  // codes are bytes

}  // namespace

template <typename T>
OperatorScaleSpaceEstimator<T>::OperatorScaleSpaceEstimator(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      average_(library),
      gauss_(library),
      smoothingChoices_{&average_, &gauss_} {
    installReal("minimal sigma", "smallest scale (given as sigma of the gaussian function)", 1.8);
    installReal("maximal sigma", "greatest scale (given as sigma of the gaussian function)", 3.5);
    installInt("discretization", "discretization", 4);
    installSelectableParameter(smoothingChoices_, "smoothing operator", "internal smoothing operator",
                               TypeOperatorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    setDefaultValues();
}

template <typename T>
void OperatorScaleSpaceEstimator<T>::setDefaultValues() {
    setParameter("smoothing operator", &average_);
    // The selection is read back with its concrete type; if that yields nothing, the box sizes
    // stay as they are.
    auto* selected = parameterAs<OperatorAverage<int>>("smoothing operator");
    if (!selected) return;
    for (char const* key : {"box width", "box height"})
        if (auto* v = selected->template parameterAs<IntValue>(key)) v->setValue(kSmoothingBox);
}

template <typename T>
void OperatorScaleSpaceEstimator<T>::createKernel(double sigma1, double sigma2, double, int** kernel, int* width,
                                                  int* height, int* divisor, int* sum, int* offset) {
    double const larger = std::max(sigma1, sigma2);
    // Written as negated comparisons so that NaN is refused as well.
    if (!(sigma1 > 0) || !(sigma2 > 0) || !std::isfinite(larger)) throw ParameterError;
    checkEnvelope(larger);
    int const r = envelopeRadius(larger);
    // sigma2 affects only the size: deviations 2 and 3 give the weights of 2 on a support wide
    // enough for 3.
    std::vector<double> real = scaleSpaceLoGKernel(sigma1, r);
    handOutEstimatorKernel(real, 2 * r + 1, kernel, width, height, divisor, sum, offset);
}

template <typename T>
typename OperatorScaleSpaceEstimator<T>::Bank const& OperatorScaleSpaceEstimator<T>::bank(double minSigma,
                                                                                          int count) {
    // Exact comparison is enough, because the same parameter value yields the same double on each
    // run. The reference returned here is valid until a call with other arguments replaces the
    // bank.
    if (bank_.count == count && bank_.minSigma == minSigma) return bank_;
    Bank fresh;
    fresh.minSigma = minSigma;
    fresh.count = count;
    fresh.kernels = deviationSeries(minSigma, count, [this](double sigma) {
        int* weights = nullptr;
        int w = 0, h = 0, d = 0, s = 0, offset = 0;
        createKernel(sigma, sigma, 0.0, &weights, &w, &h, &d, &s, &offset);
        return adoptKernel(weights, w, h, d);
    });
    fresh.border = bankBorder(fresh.kernels);
    bank_ = std::move(fresh);
    return bank_;
}

template <typename T>
void OperatorScaleSpaceEstimator<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* minSigma = parameterAs<RealValue>("minimal sigma");
    auto* maxSigma = parameterAs<RealValue>("maximal sigma");
    auto* grid = parameterAs<IntValue>("discretization");
    auto* smoothing = parameterAs<ImagingOperator>("smoothing operator");
    if (!minSigma || !maxSigma || !grid || !smoothing) throw ParameterError;
    double const lo = minSigma->value, hi = maxSigma->value;
    // The kernel count trunc(2 (hi - lo + 1)) must be 0 .. 255; every deviation must give a kernel.
    double const span = std::trunc(2 * (hi - lo + 1));
    // The grid side must be at least 1 before CellGrid is built from it. A span of 0 passes and
    // leads to an empty bank.
    if (grid->value < 1 || !(lo > 0) || !std::isfinite(hi) || !(span >= 0) || span > kMaxSlots)
        throw ParameterError;
    int const count = static_cast<int>(span);
    if (count > 0) {
        // Deviations rise in steps of 0.5, so testing both ends covers the series. Limits of 1.8
        // and 3.5 give trunc(5.4) = 5 kernels from 1.8 to 3.8; the last one can exceed the maximal
        // sigma, so it is computed from the count.
        checkEnvelope(lo);
        checkEnvelope(lo + 0.5 * (count - 1));
    }
    auto [input, output] = readEstimatorImages(*this);

    int const width = input->width(), height = input->height();
    CellGrid const cells(width, height, grid->value);
    // The bank comes before the size check because the padding depends on its border.
    Bank const& b = bank(lo, count);
    if (!paddedSizeFits(width, height, b.border, b.border)) throw ParameterError;
    std::vector<std::vector<int>> const winners =
        gridWinners(*input, cells, b.border, b.kernels, KernelArea::WidthSquared, count, nullptr, *smoothing);
    // Slot 0 becomes code 1, so a reader must subtract 1 to get the kernel. With at most 255 slots
    // the highest code is 255 and still fits a byte.
    writeCellCodes(*output, width, height, cells, winners, [](int slot) { return static_cast<unsigned char>(slot + 1); });
    setLabelPalette(*output);
    stopWatch();
}

template class OperatorScaleSpaceEstimator<unsigned char>;

}  // namespace quorvex
