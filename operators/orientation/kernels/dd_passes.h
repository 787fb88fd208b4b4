#pragma once

// Pixel loops of the directional filters. Each pass reads a source plane that carries a mirrored
// margin wide enough for the outermost ring (the table's offsets are in its row stride), and writes
// every pixel of a width x height destination: pixels whose orientation names no angle (0, or a value
// beyond the table) copy the source, the others get the filter's result at their own position.
// Orientation and coherence maps are unpadded planes of the same width and height.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "operators/orientation/kernels/dd_kernel.h"

namespace quorvex {

// The angle index an orientation value names, or a value of kAngles or more when it names none:
// 0 is "no orientation", and a value v names the angle v - 1.
inline unsigned directionAngle(unsigned orientation) { return orientation - 1u; }

// Calls f with the ring count as a compile-time constant for the common kernel sizes (3 to 17), so
// that the ring loop unrolls, and as a plain int otherwise.
template <typename F>
void withRingCount(int rings, F&& f) {
    switch (rings) {
        case 0: return f(std::integral_constant<int, 0>{});
        case 1: return f(std::integral_constant<int, 1>{});
        case 2: return f(std::integral_constant<int, 2>{});
        case 3: return f(std::integral_constant<int, 3>{});
        case 4: return f(std::integral_constant<int, 4>{});
        case 5: return f(std::integral_constant<int, 5>{});
        case 6: return f(std::integral_constant<int, 6>{});
        case 7: return f(std::integral_constant<int, 7>{});
        case 8: return f(std::integral_constant<int, 8>{});
        default: return f(rings);
    }
}

// The walk shared by every pass. pixel(p, offsets, angle, at, rings) computes an oriented pixel from
// its position p in the source, the ring offsets of its angle (outermost first), its index in the
// maps and the ring count.
template <typename T, typename M, typename Pixel>
void orientedPass(T const* src, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride, int width, int height,
                  M const* orientation, std::ptrdiff_t mapStride, DirectionTable const& table, Pixel&& pixel) {
    std::ptrdiff_t const* const offsets = table.offsets.data();
    withRingCount(table.rings, [&](auto rings) {
        for (int y = 0; y < height; ++y) {
            T const* s = src + y * srcStride;
            T* out = dst + y * dstStride;
            M const* o = orientation + y * mapStride;
            for (int x = 0; x < width; ++x) {
                unsigned const d = directionAngle(static_cast<unsigned>(o[x]));
                if (d >= static_cast<unsigned>(DirectionTable::kAngles)) {
                    out[x] = s[x];
                    continue;
                }
                out[x] = pixel(s + x, offsets + static_cast<std::ptrdiff_t>(d) * rings, d, y * mapStride + x, rings);
            }
        }
    });
}

// Smoothing along the orientation: the pixel and its ring partners weighted exp(-r^2 / 2), the
// weighted sum and the weights each accumulated in double from the outermost ring inwards,
// truncated. A pixel whose every partner pair averages to the pixel itself keeps its value: the
// weighted mean is then exactly that value, which the rounded quotient can miss by one ulp and
// truncate one grey level too low (flat areas and linear ramps).
template <typename T, typename M>
void ddsfPass(T const* src, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride, int width, int height,
              M const* orientation, std::ptrdiff_t mapStride, DirectionTable const& table) {
    static_assert(std::is_integral_v<T>, "pair sums are exact integers");
    double const* const weights = table.weights.data();
    double const* const denominators = table.denominators.data();
    orientedPass(src, srcStride, dst, dstStride, width, height, orientation, mapStride, table,
                 [=](T const* p, std::ptrdiff_t const* off, unsigned d, std::ptrdiff_t, auto rings) {
                     T const c = *p;
                     double const* w = weights + static_cast<std::ptrdiff_t>(d) * rings;
                     std::int64_t const twice = 2 * std::int64_t{c};
                     std::int64_t mismatch = 0;
                     double sum = static_cast<double>(c);
                     for (int k = 0; k < rings; ++k) {
                         std::int64_t const pair = std::int64_t{p[off[k]]} + std::int64_t{p[-off[k]]};
                         mismatch |= pair ^ twice;
                         sum += w[k] * static_cast<double>(pair);
                     }
                     return mismatch == 0 ? c : static_cast<T>(sum / denominators[d]);
                 });
}

// The plain mean across the orientation: the pixel and its partners on every ring, a quarter turn
// from the orientation, summed exactly and divided by their count with truncation. formula(c, m, at)
// gives the result from the pixel, the mean and the pixel's index in the maps (at = y * mapStride + x).
template <typename T, typename M, typename Formula>
void crossMeanPass(T const* src, std::ptrdiff_t srcStride, T* dst, std::ptrdiff_t dstStride, int width, int height,
                   M const* orientation, std::ptrdiff_t mapStride, DirectionTable const& table, Formula&& formula) {
    static_assert(std::is_integral_v<T>, "the mean is an exact integer quotient");
    std::int64_t const count = 2 * std::int64_t{table.rings} + 1;
    orientedPass(src, srcStride, dst, dstStride, width, height, orientation, mapStride, table,
                 [&](T const* p, std::ptrdiff_t const* off, unsigned, std::ptrdiff_t at, auto rings) {
                     int const c = *p;
                     std::int64_t sum = c;
                     for (int k = 0; k < rings; ++k) sum += std::int64_t{p[off[k]]} + std::int64_t{p[-off[k]]};
                     // An exact integer quotient: the same truncation as the division in double, for
                     // any sum below 2^53.
                     auto const m = static_cast<int>(sum / count);
                     return static_cast<T>(formula(c, m, at));
                 });
}

inline int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Unsharp masking across the ridges: twice the pixel minus its cross mean, clamped to 0..255.
struct FrequenceEqualizerFormula {
    int operator()(int c, int m, std::ptrdiff_t) const { return clampByte(2 * c - m); }
};

// The sharpened value blended with the unchanged pixel by the fifth power of the coherence.
// A mean of 0 leaves the pixel as it is; so does a mean equal to the pixel, whose blend is exactly the
// pixel (the rounded blend can fall just short of it and truncate one level lower).
template <typename C>
struct BlendedEqualizerFormula {
    C const* coherence;
    double const* weightOfCoherence;  // [0..255]: pow(C / 255.0, 5)

    int operator()(int c, int m, std::ptrdiff_t at) const {
        if (m == 0 || m == c) return c;
        double const w = weightOfCoherence[static_cast<unsigned char>(coherence[at])];
        return clampByte(static_cast<int>(w * (2 * c - m) + (1 - w) * c));
    }
};

// A local threshold across the ridges: 255 where the pixel is brighter than its cross mean, else 0.
struct BinarizationFormula {
    int operator()(int c, int m, std::ptrdiff_t) const { return c > m ? 255 : 0; }
};

// pow(C / 255.0, 5) for every coherence byte.
double const* coherenceWeights();

}  // namespace quorvex
