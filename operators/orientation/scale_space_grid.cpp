/*
 * Carries the shared work of the grid estimators, from making integer kernels to choosing a winner
 * per cell. Real kernels are quantised, cropped and packed into a bank; gridWinners then
 * correlates the bank with each plane, smooths one response grid per slot and compares the slots.
 * Callers run the parameter checks first, since the grid constructor and the radius computation
 * rely on them. Raw weight arrays have one owner at a time, and the failure paths here release
 * them.
 */
#include "operators/orientation/scale_space_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/lookup_table.h"
#include "operators/linear/kernel_quantization.h"
#include "operators/orientation/kernels/scale_space_kernels.h"

namespace quorvex {

namespace {

constexpr int kLabelPalette = 8;

}  // namespace

// Cropping may shrink the weights, but passing n as the frame keeps the uncropped size on record,
// so kernels of one envelope share a border. The array goes straight to adoptKernel, which also
// rejects a kernel without a divisor, so nothing is freed here.
PackedKernel quantizedPackedKernel(std::vector<double>& real, int n) {
    int w = 0, h = 0, d = 0;
    int* weights = nullptr;
    quantizeKernelCropped(real.data(), n, n, &w, &h, &d, &weights);
    return adoptKernel(weights, w, h, d, n);
}

PackedKernel adoptKernel(int* weights, int width, int height, int divisor, int frame) {
    // Ownership is taken before the checks, so the array is deleted on a refusal as well as on a
    // normal return.
    std::unique_ptr<int[]> owned(weights);
    if (!owned || divisor <= 0 || width < 1 || height < 1 || width % 2 == 0 || height % 2 == 0)
        throw ImagingOperator::ParameterError;
    return packKernel(owned.get(), width, height, divisor, frame, frame);
}

// The input is checked first, so an operator with neither image reports InputError.
EstimatorImages readEstimatorImages(ImagingOperatorDefault& op) {
    EstimatorImages images{op.inputAs<Image<unsigned char>>("input image"), nullptr};
    if (!images.input) throw ImagingOperator::InputError;
    images.output = op.outputAs<Image<unsigned char>>("output image");
    if (!images.output) throw ImagingOperator::OutputError;
    return images;
}

void checkGridAndPeriods(int grid, int minPeriod, int maxPeriod) {
    // Periods 5 to 4 pass as an empty range, 5 to 3 do not. The lower bound on the grid side also
    // protects the divisions in CellGrid.
    if (grid < 1 || minPeriod < 1 || maxPeriod < minPeriod - 1 || maxPeriod > 255) throw ImagingOperator::ParameterError;
}

void checkEnvelope(double rho) {
    // The negated comparison refuses NaN, and the size limit is tested on the real value before
    // any conversion to int. Deviation 616 gives 2063.93 and passes; 617 gives 2067.28 and is
    // refused.
    if (!(rho > 0) || !std::isfinite(rho) || 3.35 * rho + 0.33 >= kMaxBankRadius + 1)
        throw ImagingOperator::ParameterError;
    // A radius of 0 leaves the single centre weight, which a sine or a zero mean makes 0.
    if (envelopeRadius(rho) < 1) throw ImagingOperator::ParameterError;
}

void handOutEstimatorKernel(std::vector<double>& real, int n, int** kernel, int* width, int* height, int* divisor,
                            int* sum, int* offset) {
    int w = 0, h = 0, d = 0;
    int* weights = nullptr;
    quantizeKernelCropped(real.data(), n, n, &w, &h, &d, &weights);
    // Without a divisor the weights are freed here, as the caller's pointers have not been set
    // yet.
    if (d <= 0) {
        delete[] weights;
        throw ImagingOperator::ParameterError;
    }
    int s = 0;
    // The sum is taken over the quantised weights, so rounding can leave it different from 0 even
    // when the real kernel has zero mean.
    for (int i = 0; i < w * h; ++i) s += weights[static_cast<std::size_t>(i)];
    *kernel = weights;
    *width = w;
    *height = h;
    *divisor = d;
    *sum = s;
    *offset = 127;
}

int bankBorder(std::vector<PackedKernel> const& bank) {
    int border = 0;
    // Frame sizes are halved with integer division: a frame of 35 needs 17 pixels on each side. An
    // empty bank needs none.
    for (PackedKernel const& k : bank) border = std::max({border, k.frameWidth / 2, k.frameHeight / 2});
    return border;
}

// Divides before it checks, so the side must already be known to be at least 1. Partial cells are
// dropped: width 66 with side 4 gives 16 cells and leaves the last 2 columns without one.
CellGrid::CellGrid(int width, int height, int side) : cellsX(width / side), cellsY(height / side), grid(side) {
    if (cellsX < 1 || cellsY < 1) throw 1;
}

// Works in three passes: responses for all planes, smoothing for each slot, then the comparison.
// Smoothing must finish before slots are compared, because a neighbour's answers can change which
// slot wins.
std::vector<std::vector<int>> gridWinners(Image<unsigned char> const& input, CellGrid const& cells, int border,
                                          std::vector<PackedKernel> const& bank, KernelArea area, int slots,
                                          int const* first, ImagingOperator& smoothing) {
    int const planes = input.numChannels(), width = input.width(), height = input.height();
    std::vector<Image<int>> grids;
    grids.reserve(static_cast<std::size_t>(slots));
    for (int t = 0; t < slots; ++t) grids.emplace_back(planes, cells.cellsX, cells.cellsY, 0);

    std::vector<int*> out(static_cast<std::size_t>(slots));
    std::vector<unsigned char> zeros;
    for (int c = 0; c < planes; ++c) {
        unsigned char const* pixels = planePixels(input.channels[static_cast<std::size_t>(c)], width, height, zeros);
        WidePlane const plane(pixels, width, height, width, border);
        WindowSums const sums(plane);
        // Points each slot at plane c of its own grid, so one call writes the answers of all slots
        // for this plane.
        for (std::size_t t = 0; t < out.size(); ++t) out[t] = grids[t].channels[static_cast<std::size_t>(c)]->data;
        sampledResponses(plane, sums, cells.cellsX, cells.cellsY, cells.grid, bank, area, slots, first, out.data());
    }

    {
        PortBindings bound(smoothing);
        for (Image<int>& g : grids) {
            // Input and output are the same grid, so the chosen operator has to cope with working
            // in place.
            bound.input("input image", &g);
            bound.output("output image", &g);
            smoothing.execute();
            // The comparison below reads one value per cell without bounds checks, so a grid that
            // came back in another size must stop the run here.
            if (!hasGeometry(g, planes, cells.cellsX, cells.cellsY)) throw ImagingOperator::ParameterError;
        }
    }

    std::vector<std::vector<int>> winners(static_cast<std::size_t>(planes), std::vector<int>(cells.cells(), -1));
    std::vector<int> best(cells.cells());
    for (int c = 0; c < planes; ++c) {
        std::vector<int>& w = winners[static_cast<std::size_t>(c)];
        // The buffer is shared by the planes and starts again at 0 for each, so an answer of 0 or
        // less cannot win.
        std::fill(best.begin(), best.end(), 0);
        for (int t = 0; t < slots; ++t) {
            int const* r = grids[static_cast<std::size_t>(t)].channels[static_cast<std::size_t>(c)]->data;
            // The strict comparison keeps the earlier slot on a tie: answers 7, 12, 12 give slot
            // 1. A cell with no answer above 0 keeps its initial -1.
            for (std::size_t i = 0; i < best.size(); ++i)
                if (r[i] > best[i]) {
                    best[i] = r[i];
                    w[i] = t;
                }
        }
    }
    return winners;
}

// An absent parameter and one of another type both end in ParameterError, so a composite cannot go
// on with a made-up value.
int subOperatorInt(ImagingOperator& op, char const* key) {
    OperatorProperty* p = op.parameter(WString(key));
    auto* v = p ? p->objectAs<IntValue>() : nullptr;
    if (!v) throw ImagingOperator::ParameterError;
    return v->value;
}

double subOperatorReal(ImagingOperator& op, char const* key) {
    OperatorProperty* p = op.parameter(WString(key));
    auto* v = p ? p->objectAs<RealValue>() : nullptr;
    if (!v) throw ImagingOperator::ParameterError;
    return v->value;
}

// The pointer refers to the map's own storage, so the map must outlive its use. The size check
// lets callers index it with the input's width as row length.
unsigned char const* mapPixels(Image<unsigned char> const& map, int width, int height) {
    ImageChannel<unsigned char> const* plane = map.numChannels() > 0 ? map.channels[0] : nullptr;
    if (!plane || !plane->hasPixels() || plane->width != width || plane->height != height)
        throw ImagingOperator::ParameterError;
    return plane->data;
}

void setLabelPalette(Image<unsigned char>& image) {
    LookupTable labels;
    labels.setPredefinedTable(kLabelPalette);
    image.setLookupTable(labels);
}

}  // namespace quorvex
