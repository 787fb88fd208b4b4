#pragma once

// The pixel step of a diffusion pass: where a pass's smoothed result is kept, and the tally of the
// foreground's coherence from which the pipeline decides whether to go on.

#include <cstddef>
#include <cstdint>

namespace quorvex {

// Sum and count of the coherence bytes over the foreground pixels of a pass (64 bits: a sum of bytes
// over every pixel of several planes).
struct CoherenceTally {
    std::uint64_t sum = 0;
    std::uint64_t count = 0;

    CoherenceTally& operator+=(CoherenceTally const& other) {
        sum += other.sum;
        count += other.count;
        return *this;
    }
};

// One plane of n pixels: `result` (the pass's smoothed plane) takes `previous` (the plane the pass
// started from) wherever `mask` is 0 (background) and, with `freeze`, wherever the coherence is at
// least `maxCoherence`; the coherence of every foreground pixel is summed and counted.
template <typename T>
CoherenceTally settlePlane(T const* previous, T* result, unsigned char const* mask, unsigned char const* coherence,
                           std::size_t n, bool freeze, int maxCoherence) {
    std::uint64_t sum = 0, count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bool const foreground = mask[i] != 0;
        unsigned const c = coherence[i];
        sum += foreground ? c : 0u;
        count += foreground ? 1u : 0u;
        if (!foreground || (freeze && static_cast<int>(c) >= maxCoherence)) result[i] = previous[i];
    }
    return CoherenceTally{sum, count};
}

}  // namespace quorvex
