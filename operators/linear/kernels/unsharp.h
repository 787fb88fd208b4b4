#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quorvex {

// Unsharp masking from two smoothing stages: out = 2 smooth - lowPass, clamped to [lo, hi]. The
// difference is formed in 64 bits, so int pixels at either end of their range clamp instead of
// wrapping.
template <typename T>
void unsharpCombine(T const* smooth, T const* lowPass, T* out, std::size_t n, T lo, T hi) {
    std::int64_t const low = lo, high = hi;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t const v = 2 * std::int64_t{smooth[i]} - std::int64_t{lowPass[i]};
        out[i] = static_cast<T>(std::clamp(v, low, high));
    }
}

}  // namespace quorvex
