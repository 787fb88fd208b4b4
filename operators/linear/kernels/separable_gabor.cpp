#include "operators/linear/kernels/separable_gabor.h"

#include <cmath>

#include "operators/linear/kernels/gabor_kernels.h"

namespace quorvex {

void fixedGaborSeparable(unsigned char const* in, std::ptrdiff_t stride, int width, int height, unsigned char* out) {
    constexpr int r = FixedGaborTaps::kRadius;
    FixedGaborTaps const taps = fixedGaborTaps();
    std::size_t const size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::fill_n(out, size, static_cast<unsigned char>(0));
    std::vector<float> rows(size, 0.0f), filtered(size, 0.0f);

    // Responses of columns and rows r + 1 .. size - r - 2; each sum runs over the taps in order, so a
    // row of sums grows one tap at a time and the inner loops run along the rows.
    int const inner = width - 2 * (r + 1);
    if (width > 2 * (r + 1)) {
        for (int y = 0; y < height; ++y) {
            unsigned char const* src = in + y * stride + 1;
            float* acc = rows.data() + static_cast<std::size_t>(y) * width + r + 1;
            for (int i = 0; i < FixedGaborTaps::kCount; ++i) {
                float const w = taps.gabor[i];
                unsigned char const* p = src + i;
                for (int o = 0; o < inner; ++o) acc[o] += w * static_cast<float>(p[o]);
            }
        }
        for (int y = r + 1; y < height - r - 1; ++y) {
            float* acc = filtered.data() + static_cast<std::size_t>(y) * width + r + 1;
            for (int i = 0; i < FixedGaborTaps::kCount; ++i) {
                float const w = taps.gauss[i];
                float const* p = rows.data() + static_cast<std::size_t>(y - r + i) * width + r + 1;
                for (int o = 0; o < inner; ++o) acc[o] += w * p[o];
            }
        }
    }

    // The stretch window is one pixel wider on each side than the computed area; its ring holds 0.
    if (width <= 2 * r || height <= 2 * r) return;
    float maximum = -5000.0f, minimum = 5000.0f;
    for (int y = r; y < height - r; ++y)
        for (int x = r; x < width - r; ++x) {
            float const v = filtered[static_cast<std::size_t>(y) * width + x];
            maximum = std::max(maximum, v);
            minimum = std::min(minimum, v);
        }
    if (maximum == minimum) return;
    float const range = maximum - minimum;
    for (int y = r; y < height - r; ++y)
        for (int x = r; x < width - r; ++x) {
            std::size_t const i = static_cast<std::size_t>(y) * width + x;
            out[i] = static_cast<unsigned char>(static_cast<int>((filtered[i] - minimum) * 255.0f / range));
        }
}

}  // namespace quorvex
