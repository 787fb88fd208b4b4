#pragma once

// What the grid estimators share ("Orientation And Frequency Estimator" and the three scale-space
// estimators): a bank of integer kernels answers at one sample point per grid cell, the answers are
// smoothed on the cell grid by a chosen operator, and each cell keeps the first slot with the
// strongest answer.

#include <cstddef>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/orientation/kernels/sampled_correlation.h"
#include "operators/orientation/structure_tensor.h"
#include "plugin/operator_support.h"

namespace quorvex {

// The largest kernel radius a bank may use: beyond it 126 (2R + 1)^2, the largest possible divisor, no
// longer fits an int.
constexpr int kMaxBankRadius = 2063;

// A real square kernel of side n, quantised with its zero border cropped and packed in the n x n
// frame, which every kernel of one envelope shares. ParameterError when every weight rounds to zero:
// such a kernel has no divisor.
PackedKernel quantizedPackedKernel(std::vector<double>& real, int n);

// Takes over the new[] weights a createKernel call handed out, packed in a frame of their own size;
// ParameterError when the divisor is not positive or the sizes are not odd.
PackedKernel adoptKernel(int* weights, int width, int height, int divisor, int frame = 0);

// Hands a real square kernel of side n out as the estimators' createKernel does: quantised with its
// zero border cropped into new[] weights (the caller deletes them), odd sizes, divisor, signed sum of
// the weights and offset 127. ParameterError when no weight is left (no divisor).
void handOutEstimatorKernel(std::vector<double>& real, int n, int** kernel, int* width, int* height, int* divisor,
                            int* sum, int* offset);

// The border that covers every kernel of a bank: the largest half frame width or height.
int bankBorder(std::vector<PackedKernel> const& bank);

// The kernels of the deviations sigma0 + 0.5 k, k = 0 .. count - 1, each from make(sigma).
template <typename Make>
std::vector<PackedKernel> deviationSeries(double sigma0, int count, Make&& make) {
    std::vector<PackedKernel> kernels;
    for (int k = 0; k < count; ++k) kernels.push_back(make(sigma0 + 0.5 * k));
    return kernels;
}

// The cell grid of a width x height input with cells of side `grid`. An input smaller than one cell
// has no cell: the image model's size error (int 1), as an empty grid image reports it.
struct CellGrid {
    int cellsX;
    int cellsY;
    int grid;
    CellGrid(int width, int height, int side);
    std::size_t cells() const { return static_cast<std::size_t>(cellsX) * static_cast<std::size_t>(cellsY); }
};

// The image ports of every grid estimator: "input image" (else InputError) and "output image" (else
// OutputError), both 8-bit.
struct EstimatorImages {
    Image<unsigned char>* input;
    Image<unsigned char>* output;
};
EstimatorImages readEstimatorImages(ImagingOperatorDefault& op);

// ParameterError unless a grid side, a period range and (where a kernel needs it) a deviation lie in
// the domain every grid estimator shares: periods are stored as bytes, kernels stay below the largest
// bank radius and have a radius of at least 1, so that some weight is not 0. An empty period range
// (the longest period one below the shortest) is in the domain: no kernel responds anywhere.
void checkGridAndPeriods(int grid, int minPeriod, int maxPeriod);
void checkEnvelope(double rho);

// For every plane of `input` (a plane without storage reads as zeros), the winning slot of every cell:
// `slots` kernels answer per cell from first[cell] on (0 when first is null; a negative entry answers 0),
// every slot's response grid (the input's plane count, cellsX x cellsY) is smoothed in place through
// `smoothing`, in slot order, and the first slot with the greatest response above 0 wins; -1 when none
// does. `border` must cover every kernel of the bank. A smoothing operator that hands back a grid of
// another geometry: ParameterError.
std::vector<std::vector<int>> gridWinners(Image<unsigned char> const& input, CellGrid const& cells, int border,
                                          std::vector<PackedKernel> const& bank, KernelArea area, int slots,
                                          int const* first, ImagingOperator& smoothing);

// The result of a grid estimator: one plane per input plane, of the input's size, each cell's
// code(winner) (0 where no slot won) filling its grid x grid block and 0 right of and below the last
// whole cell. The output ends with an empty name.
template <typename Code>
void writeCellCodes(Image<unsigned char>& out, int width, int height, CellGrid const& cells,
                    std::vector<std::vector<int>> const& winners, Code&& code) {
    int const planes = static_cast<int>(winners.size());
    std::vector<unsigned char> values(cells.cells());
    writeResult(out, false, planes, width, height, [&](Image<unsigned char>& result) {
        for (int c = 0; c < planes; ++c) {
            std::vector<int> const& w = winners[static_cast<std::size_t>(c)];
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = w[i] < 0 ? 0 : code(w[i]);
            expandCells(values.data(), cells.cellsX, cells.cellsY, cells.cellsX, cells.grid,
                        result.channels[static_cast<std::size_t>(c)]->data, width, height, width);
        }
    });
    out.setName(WString());
}

// What a composite reads of a sub-operator after its run: a numeric parameter (ParameterError when
// absent or of another kind) and plane 0 of a map that must have the size of the composite's input
// (ParameterError otherwise).
int subOperatorInt(ImagingOperator& op, char const* key);
double subOperatorReal(ImagingOperator& op, char const* key);
unsigned char const* mapPixels(Image<unsigned char> const& map, int width, int height);

// Sets the predefined label palette on an estimator's output.
void setLabelPalette(Image<unsigned char>& image);

}  // namespace quorvex
