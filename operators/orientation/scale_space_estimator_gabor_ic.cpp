/*
 * Labels each grid cell with the period of the isotropic kernel that answers best, without an
 * orientation map: every cell is tried against the whole bank. Execute collects the kernels in
 * order of growing period, so a winning slot converts to a period by adding the shortest one.
 * Kernels come from a cache keyed by period, which fills through the virtual createKernel and is
 * never emptied here.
 */
#include "operators/orientation/scale_space_estimator_gabor_ic.h"

#include <cmath>

#include "operators/linear/kernels/padded_plane.h"
#include "operators/orientation/kernels/scale_space_kernels.h"
#include "operators/orientation/scale_space_grid.h"
#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
OperatorScaleSpaceEstimatorGaborIC<T>::OperatorScaleSpaceEstimatorGaborIC(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      average_(library),
      gauss_(library),
      smoothingChoices_{&average_, &gauss_} {
    // Despite the names, both values are periods in pixels; kernel() turns each into the frequency
    // 1 / period.
    installInt("minimal frequence", "minimal frequence", 5);
    installInt("maximal frequence", "maximal frequence", 15);
    installReal("radius", "radius", 5.0);
    installInt("discretization", "discretization", 4);
    installSelectableParameter(smoothingChoices_, "smoothing operator", "smoothing operator", TypeOperatorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

// The output pointers are written only after quantisation has succeeded, so a caller that gets
// ParameterError has nothing to delete. The negated comparison also refuses NaN.
template <typename T>
void OperatorScaleSpaceEstimatorGaborIC<T>::createKernel(double, double, double, double frequency, int** kernel,
                                                         int* width, int* height, int* divisor, int* sum,
                                                         int* offset) {
    // R = trunc(3 / f + 0.5) must stay below the largest bank radius.
    if (!(frequency > 0) || !std::isfinite(frequency) || 3 / frequency + 0.5 >= kMaxBankRadius + 1)
        throw ParameterError;
    // The radius comes back from the kernel maker and fixes the side: frequency 0.2 gives R =
    // trunc(15.5) = 15 and a side of 31.
    int r = 0;
    std::vector<double> real = isotropicGaborKernel(frequency, &r);
    handOutEstimatorKernel(real, 2 * r + 1, kernel, width, height, divisor, sum, offset);
}

// Needs a period of at least 1, which execute has checked. The longest allowed period, 255, gives
// a radius of 765, well inside the bank limit. References into the map stay valid when further
// periods are added.
template <typename T>
PackedKernel const& OperatorScaleSpaceEstimatorGaborIC<T>::kernel(int period) {
    auto it = kernels_.find(period);
    if (it != kernels_.end()) return it->second;
    int* weights = nullptr;
    int w = 0, h = 0, d = 0, s = 0, offset = 0;
    // adoptKernel takes over the weights and frees them even when it refuses the kernel. The entry
    // is added last, so a failed period leaves nothing in the cache.
    createKernel(0.0, 0.0, 0.0, 1.0 / period, &weights, &w, &h, &d, &s, &offset);
    return kernels_.emplace(period, adoptKernel(weights, w, h, d)).first->second;
}

template <typename T>
void OperatorScaleSpaceEstimatorGaborIC<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* minPeriod = parameterAs<IntValue>("minimal frequence");
    auto* maxPeriod = parameterAs<IntValue>("maximal frequence");
    auto* radius = parameterAs<RealValue>("radius");
    auto* grid = parameterAs<IntValue>("discretization");
    auto* smoothing = parameterAs<ImagingOperator>("smoothing operator");
    if (!minPeriod || !maxPeriod || !radius || !grid || !smoothing) throw ParameterError;
    int const lmin = minPeriod->value, lmax = maxPeriod->value;
    checkGridAndPeriods(grid->value, lmin, lmax);
    auto [input, output] = readEstimatorImages(*this);
    // Copied before anything is written, because writeCellCodes empties the output's name and the
    // input's would go with it if both ports hold the same image.
    WString const inputName = input->name();

    int const width = input->width(), height = input->height();
    CellGrid const cells(width, height, grid->value);
    std::vector<PackedKernel> bank;
    // An empty period range leaves the bank empty; the border is then 0, no slot exists and every
    // cell is written as 0.
    for (int period = lmin; period <= lmax; ++period) bank.push_back(kernel(period));
    // These kernels are packed in frames of their own size, which differ with the period, so the
    // largest one decides the border.
    int const border = bankBorder(bank);
    if (!paddedSizeFits(width, height, border, border)) throw ParameterError;
    // The null start table makes each cell begin at kernel 0, and the slot count equals the bank
    // size, so slot and bank index are the same.
    std::vector<std::vector<int>> const winners =
        gridWinners(*input, cells, border, bank, KernelArea::WidthTimesHeight, static_cast<int>(bank.size()), nullptr,
                    *smoothing);
    writeCellCodes(*output, width, height, cells, winners,
                   [&](int slot) { return static_cast<unsigned char>(lmin + slot); });
    // Has to follow writeCellCodes, which leaves the output with an empty name.
    setOutputName(output, WString("[scale space]@") + createOutputPrefix(nullptr), inputName);
    stopWatch();
}

template class OperatorScaleSpaceEstimatorGaborIC<unsigned char>;

}  // namespace quorvex
