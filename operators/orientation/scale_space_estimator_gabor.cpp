/*
 * Labels each grid cell with the period of the Gabor kernel that answers best along the cell's own
 * direction. Control runs in a fixed order: the orientation sub-operator fills a direction map,
 * the map picks a stretch of the kernel bank for each cell, gridWinners correlates and smooths,
 * and the winning slot plus the shortest period is written out. The bank survives between runs, so
 * bank() has to come first to match it to the current parameters, and makeDirection must fill a
 * direction before gridWinners reads its kernels.
 */
#include "operators/orientation/scale_space_estimator_gabor.h"

#include <cstdint>
#include <limits>

#include "operators/linear/kernels/padded_plane.h"
#include "operators/orientation/kernels/scale_space_kernels.h"
#include "operators/orientation/scale_space_grid.h"
#include "plugin/operator_support.h"

namespace quorvex {

// Members are initialised in declaration order, so orientationChoices_ takes the address of
// orientation_ before that member is constructed. This works because just the address is stored;
// the object is first used in the body, when every member exists.
template <typename T>
OperatorScaleSpaceEstimatorGabor<T>::OperatorScaleSpaceEstimatorGabor(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      average_(library),
      gauss_(library),
      smoothingChoices_{&average_, &gauss_},
      orientationChoices_{&orientation_},
      orientation_(library) {
    installInt("minimal frequence", "minimal frequence ( given in pixels )", 5);
    installInt("maximal frequence", "maximal frequence ( given in pixels )", 15);
    installReal("radius", "effective radius of the gaussian envelope", 5.0);
    installInt("discretization", "discretization", 4);
    installSelectableParameter(orientationChoices_, "orientation estimator", "orientation estimator",
                               TypeOperatorList);
    installSelectableParameter(smoothingChoices_, "smoothing operator", "internal smoothing operator",
                               TypeOperatorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    // The selections come after the installs, since the parameters they set are created there.
    // Execute throws ParameterError if either selection is missing.
    setParameter("orientation estimator", &orientation_);
    setParameter("smoothing operator", &average_);
}

// Returns the kept bank when all four values match exactly, otherwise replaces it by one with no
// direction made. The reference points at the member bank_, so a later call with other values
// changes what it refers to.
template <typename T>
typename OperatorScaleSpaceEstimatorGabor<T>::Bank& OperatorScaleSpaceEstimatorGabor<T>::bank(int orientations,
                                                                                               int minPeriod,
                                                                                               int maxPeriod,
                                                                                               double radius) {
    if (bank_.orientations == orientations && bank_.minPeriod == minPeriod && bank_.maxPeriod == maxPeriod &&
        bank_.radius == radius)
        return bank_;
    // Built aside and moved in at the end: if the envelope or an allocation throws, the old bank
    // stays whole and still matches its own key.
    Bank fresh;
    fresh.orientations = orientations;
    fresh.minPeriod = minPeriod;
    fresh.maxPeriod = maxPeriod;
    fresh.radius = radius;
    // Every kernel fits the envelope's square, so its radius borders the plane for all of them.
    fresh.border = envelopeRadius(radius);
    fresh.envelope = gaussEnvelope(radius, fresh.border);
    // One empty place per direction and period: 4 directions with periods 5 to 15 give 4 * 11 =
    // 44. The longest period may be one below the shortest, which gives a size of 0, but not less;
    // checkGridAndPeriods ensures that.
    fresh.kernels.resize(static_cast<std::size_t>(orientations) * static_cast<std::size_t>(maxPeriod + 1 - minPeriod));
    fresh.made.assign(static_cast<std::size_t>(orientations), false);
    bank_ = std::move(fresh);
    return bank_;
}

// Fills the stretch of the bank that belongs to one direction, counted from 0, in order of growing
// period. Execute relies on this layout when it computes a cell's first kernel.
template <typename T>
void OperatorScaleSpaceEstimatorGabor<T>::makeDirection(Bank& bank, int direction) {
    int const periods = bank.maxPeriod + 1 - bank.minPeriod;
    int const r = bank.border;
    // The directions divide a half turn evenly: with 8 of them, direction 3 lies at 3 * 180 / 8 =
    // 67.5 degrees.
    double const theta = direction * 180.0 / bank.orientations;
    for (int k = 0; k < periods; ++k) {
        std::vector<double> real = oddGaborKernel(bank.envelope, r, theta, bank.minPeriod + k);
        bank.kernels[static_cast<std::size_t>(direction) * static_cast<std::size_t>(periods) +
                     static_cast<std::size_t>(k)] = quantizedPackedKernel(real, 2 * r + 1);
    }
    // Marked last, so a direction whose kernels failed with an exception is made again on the next
    // request instead of being used half filled.
    bank.made[static_cast<std::size_t>(direction)] = true;
}

template <typename T>
void OperatorScaleSpaceEstimatorGabor<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    auto* minPeriod = parameterAs<IntValue>("minimal frequence");
    auto* maxPeriod = parameterAs<IntValue>("maximal frequence");
    auto* radius = parameterAs<RealValue>("radius");
    auto* grid = parameterAs<IntValue>("discretization");
    auto* estimator = parameterAs<ImagingOperator>("orientation estimator");
    auto* smoothing = parameterAs<ImagingOperator>("smoothing operator");
    if (!minPeriod || !maxPeriod || !radius || !grid || !estimator || !smoothing) throw ParameterError;
    int const lmin = minPeriod->value, lmax = maxPeriod->value;
    double const rho = radius->value;
    // These checks must precede the arithmetic below: CellGrid divides by the grid side, and
    // envelopeRadius needs a finite deviation whose radius fits the bank.
    checkGridAndPeriods(grid->value, lmin, lmax);
    checkEnvelope(rho);
    auto [input, output] = readEstimatorImages(*this);

    int const width = input->width(), height = input->height();
    CellGrid const cells(width, height, grid->value);
    Image<unsigned char> orientation, coherence;
    {
        // The bindings last just for this block, so they end before the maps are read.
        PortBindings bound(*estimator);
        bound.input("input image", input);
        bound.output("orientation image", &orientation);
        bound.output("coherence image", &coherence);
        estimator->execute();
    }
    int const no = subOperatorInt(*estimator, "number of orientations");
    // The map holds a direction as a byte from 1 up, with 0 for none, so no more than 255
    // directions can be told apart.
    if (no < 1 || no > 255) throw ParameterError;
    unsigned char const* map = mapPixels(orientation, width, height);
    int const periods = lmax + 1 - lmin;
    // The weights of the whole bank must be countable in an int. Radius 5 gives an envelope radius
    // of 17 and a side of 35, so 4 directions and 11 periods need 35 * 35 * 44 = 53900. The
    // product is formed in 64 bits because large settings exceed an int before the comparison.
    std::int64_t const side = 2 * std::int64_t{envelopeRadius(rho)} + 1;
    if (side * side * no * periods > std::numeric_limits<int>::max()) throw ParameterError;
    if (!paddedSizeFits(width, height, envelopeRadius(rho), envelopeRadius(rho))) throw ParameterError;

    // Each cell answers with the kernels of its own direction; a cell without one, or with a bin
    // beyond the bank, answers 0 and gets no code.
    Bank& b = bank(no, lmin, lmax, rho);
    std::vector<int> first(cells.cells(), -1);
    for (int J = 0; J < cells.cellsY; ++J)
        for (int K = 0; K < cells.cellsX; ++K) {
            // A cell takes the direction at its upper left pixel, not an average over its block.
            // In a map 64 wide with cells of side 4, row 2 and column 3 read index 2 * 4 * 64 + 3
            // * 4 = 524. Whole cells keep the index inside the map.
            int const o = map[static_cast<std::size_t>(J) * cells.grid * width +
                                    static_cast<std::size_t>(K) * cells.grid];
            if (o == 0 || o > no) continue;
            if (!b.made[static_cast<std::size_t>(o - 1)]) makeDirection(b, o - 1);
            // Map values count from 1 and bank directions from 0. With 11 periods, value 3 starts
            // at kernel 22 and the cell answers with kernels 22 to 32.
            first[static_cast<std::size_t>(J) * cells.cellsX + K] = (o - 1) * periods;
        }
    std::vector<std::vector<int>> winners = gridWinners(*input, cells, b.border, b.kernels,
                                                        KernelArea::WidthTimesHeight, periods, first.data(), *smoothing);
    // The smoothing carries oriented neighbours' answers into such a cell, but without a direction
    // it has no period.
    for (std::vector<int>& w : winners)
        for (std::size_t i = 0; i < w.size(); ++i)
            if (first[i] < 0) w[i] = -1;
    // Slots count from the shortest period: with 5 as the shortest, slot 3 writes 8. The sum stays
    // within a byte because the longest period is at most 255, and it never collides with the 0 of
    // an empty cell because periods start at 1.
    writeCellCodes(*output, width, height, cells, winners,
                   [&](int slot) { return static_cast<unsigned char>(lmin + slot); });
    setLabelPalette(*output);
    stopWatch();
}

// The member definitions are visible only here and the header declares this instantiation extern,
// so a further pixel type needs its own line.
template class OperatorScaleSpaceEstimatorGabor<unsigned char>;

}  // namespace quorvex
