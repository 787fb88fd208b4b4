/*
 * Converts real filter kernels to integer weights and the sums used to normalise them. The two
 * quantizers share scaling and rounding but differ in the peak they scale by: the cropped one
 * takes the largest magnitude and trims zero borders, the other takes the largest positive element
 * and keeps the size. The sparse form is built from the cropped one. The input array is
 * overwritten in each case, and the returned arrays come from new[] and belong to the caller.
 */
#include "operators/linear/kernel_quantization.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace quorvex {

namespace {

// The peak element maps to this value, which still fits a signed byte.
constexpr double kScale = 126.0;

// Half away from zero, decided by the sign of the unscaled element.
double roundScaled(double scaled, double element) { return std::trunc(element >= 0 ? scaled + 0.5 : scaled - 0.5); }

// Widening before the multiplication keeps the product from overflowing int.
std::size_t count(int width, int height) { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }

// Non-finite elements carry no usable weight; they count as zero so that every result is defined.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

bool rowIsZero(double const* k, int width, int r) {
    for (int c = 0; c < width; ++c)
        if (k[static_cast<std::size_t>(r) * width + c] != 0.0) return false;
    return true;
}

bool columnIsZero(double const* k, int width, int height, int c) {
    for (int r = 0; r < height; ++r)
        if (k[static_cast<std::size_t>(r) * width + c] != 0.0) return false;
    return true;
}

}  // namespace

void quantizeKernelCropped(double* kernel, int width, int height, int* outWidth, int* outHeight, int* divisor,
                           int** outKernel) {
    std::size_t const n = count(width, height);
    double m = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        kernel[i] = finiteOrZero(kernel[i]);
        m = std::max(m, std::fabs(kernel[i]));
    }
    // A kernel without usable weights becomes a single 0 tap with divisor 0, so callers must test
    // the divisor before dividing.
    if (m == 0.0) {
        for (std::size_t i = 0; i < n; ++i) kernel[i] = 0.0;
        *outWidth = *outHeight = 1;
        *divisor = 0;
        *outKernel = new int[1]{0};
        return;
    }
    // For 0.2, 1.0 and -0.5 the peak is 1.0 and the weights are 25, 126 and -63. An element of
    // 0.003 scales to 0.378 and rounds to 0, so it can be cropped.
    for (std::size_t i = 0; i < n; ++i) kernel[i] = roundScaled(kernel[i] * kScale / m, kernel[i]);

    // The largest element rounds to 126, so at least one row and one column survive the crop.
    int top = 0, bottom = 0, left = 0, right = 0;
    while (rowIsZero(kernel, width, top)) ++top;
    while (rowIsZero(kernel, width, height - 1 - bottom)) ++bottom;
    while (columnIsZero(kernel, width, height, left)) ++left;
    while (columnIsZero(kernel, width, height, width - 1 - right)) ++right;
    int const croppedW = width - left - right, croppedH = height - top - bottom;
    // An odd side gives the kernel a centre tap: a cropped width of 4 becomes 5, with the zero
    // column added on the right.
    int const w = croppedW | 1, h = croppedH | 1;

    auto out = std::make_unique<int[]>(count(w, h));  // zero: the added row and column stay 0
    std::int64_t sum = 0;
    for (int r = 0; r < croppedH; ++r)
        for (int c = 0; c < croppedW; ++c) {
            int const v = static_cast<int>(kernel[static_cast<std::size_t>(top + r) * width + (left + c)]);
            out[static_cast<std::size_t>(r) * w + c] = v;
            // Magnitudes are summed, so weights of 25, 126 and -63 give a divisor of 214.
            sum += std::abs(v);
        }
    *outWidth = w;
    *outHeight = h;
    // Beyond about 4000 x 4000 taps the divisor no longer fits; callers keep their kernels smaller.
    *divisor = static_cast<int>(std::min<std::int64_t>(sum, std::numeric_limits<int>::max()));
    *outKernel = out.release();
}

void quantizeKernel(double* kernel, int width, int height, int* outWidth, int* outHeight, int* sum, int* sumAbs,
                    int** outKernel) {
    std::size_t const n = count(width, height);
    double m = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        kernel[i] = finiteOrZero(kernel[i]);
        // Negative elements do not raise the peak; a kernel with no positive element gets all-zero
        // weights and both sums 0.
        m = std::max(m, kernel[i]);
    }
    auto out = std::make_unique<int[]>(n);
    int total = 0, totalAbs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int weight = 0;
        if (m > 0.0) {
            double const r = roundScaled(kernel[i] * kScale / m, kernel[i]);
            // The low byte of the rounded integer, sign-extended; fmod keeps huge values exact.
            auto const low = static_cast<std::uint8_t>(static_cast<int>(std::fmod(r, 256.0)) & 0xFF);
            // Weights up to the peak pass unchanged, but a negative element larger in magnitude
            // can wrap: for 1.0 and -2.0 the second scales to -252, whose low byte is 4.
            weight = static_cast<std::int8_t>(low);
        }
        kernel[i] = weight;
        out[i] = weight;
        // The signed sum can cancel to 0 for a kernel with zero mean, so the magnitude sum is kept
        // as well for such filters to divide by.
        total += weight;
        totalAbs += std::abs(weight);
    }
    *outWidth = width;
    *outHeight = height;
    *sum = total;
    *sumAbs = totalAbs;
    *outKernel = out.release();
}

// Lists the non-zero taps of the cropped kernel as weights with pointer offsets from the centre
// pixel. An all-zero kernel gives count 0 and divisor 0, with two empty arrays that still have to
// be freed.
void sparseKernel(double* kernel, int width, int height, int rowStride, int* count, int* divisor, int** weights,
                  int** offsets) {
    int w = 0, h = 0;
    int* raw = nullptr;
    quantizeKernelCropped(kernel, width, height, &w, &h, divisor, &raw);
    std::unique_ptr<int[]> dense(raw);

    int nonZero = 0;
    // Counting first lets both arrays be allocated at their exact size.
    for (int i = 0; i < w * h; ++i) nonZero += dense[static_cast<std::size_t>(i)] != 0;
    auto outWeights = std::make_unique<int[]>(static_cast<std::size_t>(nonZero));
    auto outOffsets = std::make_unique<int[]>(static_cast<std::size_t>(nonZero));
    int k = 0;
    // Taps come out column by column, so the offsets are not in ascending order.
    for (int c = 0; c < w; ++c)
        for (int r = 0; r < h; ++r) {
            int const v = dense[static_cast<std::size_t>(r) * w + c];
            if (v == 0) continue;
            outWeights[static_cast<std::size_t>(k)] = v;
            // For a 3 x 3 kernel and a row stride of 100, the top left tap gets -101, the centre 0
            // and the tap below it 100. The offsets hold only for planes with this stride.
            outOffsets[static_cast<std::size_t>(k)] = r * rowStride + c - (h / 2) * rowStride - (w / 2);
            ++k;
        }
    *count = nonZero;
    *weights = outWeights.release();
    *offsets = outOffsets.release();
}

}  // namespace quorvex
