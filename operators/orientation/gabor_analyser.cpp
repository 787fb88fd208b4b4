/*
 * Estimates ridge direction and ridge period per grid cell by correlating the image with a bank of
 * odd Gabor kernels. execute checks the parameters, gets the bank from the cache or has it
 * rebuilt, and lets gridWinners smooth the answers and name one winning kernel per cell. That
 * single slot number is then decoded twice, once into the period image and once into the
 * orientation image, so the kernel order in the bank and the decoding must stay in step.
 */
#include "operators/orientation/gabor_analyser.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "operators/linear/kernels/padded_plane.h"
#include "operators/orientation/kernels/scale_space_kernels.h"
#include "operators/orientation/scale_space_grid.h"
#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
OperatorGaborAnalyser<T>::OperatorGaborAnalyser(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      average_(library),
      gauss_(library),
      smoothingChoices_{&average_, &gauss_} {
    installInt("minimal frequence", "minimal frequence", 7);
    installInt("maximal frequence", "maximal frequence", 14);
    installReal("radius", "radius", 5.0);
    installInt("number of orientations", "number of orientations", 8);
    installInt("discretization", "discretization", 4);
    installSelectableParameter(smoothingChoices_, "smoothing operator", "smoothing operator", TypeOperatorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    installOutput(&imageAllocator_, "orientation image", "output image", TypeImage, false);
    setParameter("smoothing operator", &average_);
}

template <typename T>
typename OperatorGaborAnalyser<T>::Bank const& OperatorGaborAnalyser<T>::bank(int minPeriod, int maxPeriod,
                                                                              double radius, int orientations) {
    // The empty test covers the first run, when there are no kernels to reuse. The grid spacing is
    // no part of the key, since the kernels do not depend on it.
    if (!bank_.kernels.empty() && bank_.minPeriod == minPeriod && bank_.maxPeriod == maxPeriod &&
        bank_.radius == radius && bank_.orientations == orientations)
        return bank_;
    Bank fresh;
    fresh.minPeriod = minPeriod;
    fresh.maxPeriod = maxPeriod;
    fresh.radius = radius;
    fresh.orientations = orientations;
    int const r = envelopeRadius(radius);
    int const n = 2 * r + 1;
    std::vector<double> const envelope = gaussEnvelope(radius, r);
    int const periods = maxPeriod + 1 - minPeriod;
    fresh.kernels.reserve(static_cast<std::size_t>(orientations) * static_cast<std::size_t>(periods));
    // Directions run outside and periods inside, which puts direction d and period index k at slot
    // d * periods + k. The angles stop short of 180 degrees, where the line direction of 0 would
    // come again: 8 directions give 0 to 157.5 in steps of 22.5. The real 180.0 keeps the step
    // exact for counts such as 7, where integer division would give 25.
    for (int d = 0; d < orientations; ++d)
        for (int k = 0; k < periods; ++k) {
            std::vector<double> real = oddGaborKernel(envelope, r, d * (180.0 / orientations), minPeriod + k);
            fresh.kernels.push_back(quantizedPackedKernel(real, n));
        }
    fresh.border = bankBorder(fresh.kernels);
    // The cache is replaced only once the new bank is complete, so an exception while building
    // leaves the previous bank usable. The returned reference shows new contents after the next
    // rebuild.
    bank_ = std::move(fresh);
    return bank_;
}

template <typename T>
void OperatorGaborAnalyser<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* minPeriod = parameterAs<IntValue>("minimal frequence");
    auto* maxPeriod = parameterAs<IntValue>("maximal frequence");
    auto* grid = parameterAs<IntValue>("discretization");
    auto* orientations = parameterAs<IntValue>("number of orientations");
    auto* radius = parameterAs<RealValue>("radius");
    auto* smoothing = parameterAs<ImagingOperator>("smoothing operator");
    if (!minPeriod || !maxPeriod || !grid || !orientations || !radius || !smoothing) throw ParameterError;
    // Directions are stored as bytes; the bank's size must still fit an int.
    int const lmin = minPeriod->value, lmax = maxPeriod->value, no = orientations->value, g = grid->value;
    double const rho = radius->value;
    checkGridAndPeriods(g, lmin, lmax);
    checkEnvelope(rho);
    if (no < 1 || no > 255) throw ParameterError;
    // Starting in 64 bits keeps the product below from overflowing before it is compared. With an
    // envelope radius of 10 the side is 21, and 8 directions with periods 7 to 14 give 21 * 21 * 8
    // * 8 = 28224 coefficients.
    std::int64_t const side = 2 * std::int64_t{envelopeRadius(rho)} + 1;
    if (side * side * no * (lmax + 1 - lmin) > std::numeric_limits<int>::max()) throw ParameterError;

    auto [input, periodOut] = readEstimatorImages(*this);
    auto* orientationOut = outputAs<Image<unsigned char>>("orientation image");
    if (!orientationOut) throw OutputError;

    int const width = input->width(), height = input->height();
    CellGrid const cells(width, height, g);
    Bank const& b = bank(lmin, lmax, rho, no);
    // The border comes from the finished kernels, so this check has to follow the bank.
    if (!paddedSizeFits(width, height, b.border, b.border)) throw ParameterError;
    int const periods = lmax + 1 - lmin;
    int const slots = static_cast<int>(b.kernels.size());
    std::vector<std::vector<int>> const winners =
        gridWinners(*input, cells, b.border, b.kernels, KernelArea::WidthTimesHeight, slots, nullptr, *smoothing);

    // The remainder is the period index: with periods 7 to 14 there are 8 per direction, so slot
    // 19 gives 7 + 3 = 10.
    writeCellCodes(*periodOut, width, height, cells, winners,
                   [&](int slot) { return static_cast<unsigned char>(lmin + slot % periods); });
    // The quotient is the direction, stored from 1 upwards, which is why at most 255 directions
    // are accepted. Slot 19 gives 19 / 8 + 1 = 3, the kernel at 45 degrees when there are 8
    // directions.
    writeCellCodes(*orientationOut, width, height, cells, winners,
                   [&](int slot) { return static_cast<unsigned char>(slot / periods + 1); });
    setLabelPalette(*periodOut);
    setLabelPalette(*orientationOut);
    stopWatch();
}

template class OperatorGaborAnalyser<unsigned char>;

}  // namespace quorvex
