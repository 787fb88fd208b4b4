#pragma once

// Per-pixel steps of the morphological composites over byte planes. Every output may be one of its
// inputs: each pixel is read before it is written.

#include <algorithm>
#include <cstddef>

#include "imagemodel/portable_lanes.h"

namespace quorvex {

// min(x + add, 255), the sum formed as an int.
inline void addSaturated(unsigned char const* x, unsigned char const* add, unsigned char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        int const s = x[i] + add[i];
        out[i] = static_cast<unsigned char>(s < 255 ? s : 255);
    }
}

// |x - r|, as the larger less the smaller (which stays in bytes), for a byte or a vector of them.
template <typename V>
inline V byteDistance(V x, V r) {
    return static_cast<V>((x < r ? r : x) - (x < r ? x : r));
}

// out[i] = f(x[i], r[i]), sixteen at a time in the baseline's vectors and the rest one at a time:
// the compiler's own vectorising of the plain loop takes twice the instructions, with checks that
// the rows may overlap.
template <typename F>
inline void mapBytePairs(unsigned char const* x, unsigned char const* r, unsigned char* out, std::size_t n, F f) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        lanes::store(out + i, f(lanes::load<lanes::U8x16>(x + i), lanes::load<lanes::U8x16>(r + i)));
    for (; i < n; ++i) out[i] = f(x[i], r[i]);
}

// |x - r|: the white top hat from the opening. With an even window side the erosion and the
// dilation are not centred alike, so the opening may lie above x.
inline void absoluteDifference(unsigned char const* x, unsigned char const* r, unsigned char* out, std::size_t n) {
    mapBytePairs(x, r, out, n, [](auto a, auto b) { return byteDistance(a, b); });
}

// 255 - |x - r|: the black top hat from the closing, inverted.
inline void invertedAbsoluteDifference(unsigned char const* x, unsigned char const* r, unsigned char* out,
                                       std::size_t n) {
    mapBytePairs(x, r, out, n, [](auto a, auto b) { return static_cast<decltype(a)>(~byteDistance(a, b)); });
}

// The opening where it lies farther below x than the closing lies above, else the closing (a tie
// takes the closing): the value farther from x, not the nearer.
inline void toggleContrast(unsigned char const* x, unsigned char const* opening, unsigned char const* closing,
                           unsigned char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        int const v = x[i], o = opening[i], k = closing[i];
        out[i] = static_cast<unsigned char>(v - o > k - v ? o : k);
    }
}

// Stretches x from the local minimum lo by the factor Z = trunc(255 / (hi - lo)), kept as a byte
// (1 for a flat neighbourhood). A factor of 0 or 1, that is a range of 128 or more or none, keeps x.
// lo <= x <= hi, so (x - lo) Z never exceeds 255; the low eight bits are stored all the same.
inline void contrastStretch(unsigned char const* x, unsigned char const* lo, unsigned char const* hi,
                            unsigned char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        auto const d = static_cast<unsigned char>(hi[i] - lo[i]);
        auto const z = static_cast<unsigned char>(d == 0 ? 1 : 255 / d);
        out[i] = z <= 1 ? x[i] : static_cast<unsigned char>((x[i] - lo[i]) * z);
    }
}

}  // namespace quorvex
