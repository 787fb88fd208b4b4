#pragma once

// Integer kernels correlated with a byte plane at chosen points: the responses the grid estimators
// take once per cell, and the per-pixel sums of the scale-adaptive filters. Plain functions over
// planes; the vector path is chosen at run time and gives the same integers as the plain one.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvex {

// An integer kernel of odd width x height centred on (width/2, height/2), kept for dot products in a
// frame of odd frameWidth x frameHeight around the same centre (at least its own size, zero outside
// it, so that kernels of one bank can share a frame): 16-bit weights, every frame row padded with
// zeros to a multiple of 8, so that vector loops need no tail. A kernel that is even or odd about its
// centre (k(-i, -j) = +-k(i, j), as every Gabor and Laplacian kernel is) also keeps the lower half of
// its frame: the centre row right of the centre and the rows below it, each of which meets the pixel
// pairs the kernel weighs alike.
struct PackedKernel {
    int width = 1;
    int height = 1;
    int divisor = 0;  // sum of the weight magnitudes
    int sum = 0;      // signed sum of the weights
    int frameWidth = 1;
    int frameHeight = 1;
    int rowLength = 8;
    std::vector<std::int16_t> weights;  // frameHeight rows of rowLength
    int symmetry = 0;                   // +1 even, -1 odd, 0 neither
    int centre = 0;                     // the centre weight
    std::vector<std::int16_t> half;     // frameHeight / 2 + 1 rows of rowLength; centre row left of centre 0

    // Whether every window sum over bytes fits 32 bits, as the vector path keeps it.
    bool sumsFitInt32() const { return std::int64_t{255} * divisor <= INT32_MAX; }
};

// Packs row-major width x height weights (each of magnitude at most 32767; odd sizes) into a frame of
// at least that size (odd; 0 for the kernel's own size).
PackedKernel packKernel(int const* weights, int width, int height, int divisor, int frameWidth = 0,
                        int frameHeight = 0);

// A byte plane widened to 16 bits with a mirrored border of `border` pixels on each side, and the same
// padded pixels in reverse order, where the point reflection of a window about its centre reads
// forwards. Zeroed tails after both let padded kernel rows read past the last pixel.
class WidePlane {
public:
    // src null (a plane without storage) gives zeros.
    WidePlane(unsigned char const* src, int width, int height, std::ptrdiff_t stride, int border);
    // A plane that is already padded: (width + 2 border) x (height + 2 border) bytes, rows packed.
    static WidePlane fromPadded(unsigned char const* padded, int width, int height, int border);

    int width() const { return width_; }
    int height() const { return height_; }
    int border() const { return border_; }
    std::ptrdiff_t stride() const { return stride_; }
    std::ptrdiff_t paddedHeight() const { return static_cast<std::ptrdiff_t>(height_) + 2 * border_; }
    std::ptrdiff_t paddedSize() const { return stride_ * paddedHeight(); }
    // The position of pixel (x, y) of the unpadded plane; -border <= x < width + border, likewise y.
    std::ptrdiff_t index(int x, int y) const {
        return (static_cast<std::ptrdiff_t>(y) + border_) * stride_ + (x + border_);
    }
    std::int16_t const* at(int x, int y) const { return pixels_.data() + index(x, y); }
    std::int16_t const* pixels() const { return pixels_.data(); }
    // reversed()[paddedSize() - 1 - i] is pixels()[i].
    std::int16_t const* reversed() const { return reversed_.data(); }

private:
    WidePlane(int width, int height, int border);
    void reverse();

    int width_, height_, border_;
    std::ptrdiff_t stride_;
    std::vector<std::int16_t> pixels_;
    std::vector<std::int16_t> reversed_;
};

// Exact sums of the pixels of rectangular windows of a wide plane, border included (a summed-area
// table, so any window costs four reads).
class WindowSums {
public:
    explicit WindowSums(WidePlane const& plane);
    // Sum of the w x h pixels whose top-left pixel is (x, y) of the unpadded plane (may lie in the border).
    std::int64_t sum(int x, int y, int w, int h) const {
        std::ptrdiff_t const x0 = static_cast<std::ptrdiff_t>(x) + border_, y0 = static_cast<std::ptrdiff_t>(y) + border_;
        std::int64_t const* top = sums_.data() + y0 * columns_;
        std::int64_t const* bottom = top + h * columns_;
        return bottom[x0 + w] - bottom[x0] - top[x0 + w] + top[x0];
    }

private:
    int border_;
    std::ptrdiff_t columns_;
    std::vector<std::int64_t> sums_;  // a zero first row and column
};

// The response of a kernel whose correlation with a window is f and whose window holds the pixel sum s:
// 0 when s = 0, else trunc(|(f / s * a * b - sum) / divisor| * 100000), computed in double and kept
// at most INT32_MAX. a * b is the kernel's element count as the estimator counts it.
inline int normalisedResponse(std::int64_t f, std::int64_t s, double a, double b, int sum, int divisor) {
    if (s == 0) return 0;
    double const v = std::fabs((static_cast<double>(f) / static_cast<double>(s) * a * b - sum) / divisor) * 100000;
    // The conversion truncates toward zero, as trunc would.
    return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

// How an estimator counts the elements of a kernel: width * height, or width * width for the square
// Laplacian kernels.
enum class KernelArea { WidthTimesHeight, WidthSquared };

// Responses of `bank` at the sample points (K * grid, J * grid) of a cellsX x cellsY grid over `plane`
// (whose border must cover every kernel's frame) and its window sums. Cell (K, J) evaluates `slots` consecutive kernels starting
// at first[J * cellsX + K] (at 0 for every cell when first is null; a negative entry gives 0 in every
// slot) and writes slot t to out[t][J * cellsX + K].
void sampledResponses(WidePlane const& plane, WindowSums const& sums, int cellsX, int cellsY, int grid, std::vector<PackedKernel> const& bank,
                      KernelArea area, int slots, int const* first, int* const* out);

// For every pixel (x, y) of the plane with index[y * width + x] >= 0: out[y * width + x] = the
// correlation of table[index] with the window centred there, divided by the kernel's divisor and
// truncated toward zero (divisors must be positive). Other pixels of out are not written.
void adaptiveQuotients(WidePlane const& plane, int const* index, std::vector<PackedKernel const*> const& table,
                       int* out);

}  // namespace quorvex
