#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quorvex {

namespace detail {

// The body of binomialPass, inlined where it is used so that a vector build of it can be made.
template <typename T>
[[gnu::always_inline]] inline void binomialSweep(T* plane, int width, int height, std::ptrdiff_t stride, T* target,
                                                 std::ptrdiff_t targetStride) {
    using S = std::conditional_t<sizeof(T) == 1, std::uint16_t, std::int64_t>;
    if (width < 3 || height < 3) return;
    bool const inPlace = target == nullptr;
    int const first = inPlace ? 0 : 1, count = inPlace ? width : width - 2;
    std::size_t const rowBytes = static_cast<std::size_t>(width) * sizeof(T);
    std::vector<T> buffer(3 * static_cast<std::size_t>(width));
    T* const line = buffer.data();
    T* above = line + width;  // in place: the row above as its horizontal half left it
    T* current = above + width;
    for (int t = 0; t < height; ++t) {
        T* row = plane + t * stride;
        for (int x = 1; x < width - 1; ++x)
            line[x] = static_cast<T>(static_cast<S>(S(row[x - 1]) + S(2 * S(row[x])) + S(row[x + 1])) >> 2);
        std::memcpy(row + 1, line + 1, rowBytes - 2 * sizeof(T));
        if (t == 0) {
            if (inPlace) std::memcpy(above, row, rowBytes);
            continue;
        }
        if (t == 1) continue;
        T* mid = plane + (t - 1) * stride;
        if (inPlace) std::memcpy(current, mid, rowBytes);
        T const* up = (inPlace ? above : plane + (t - 2) * stride) + first;
        T const* centre = (inPlace ? current : mid) + first;
        T const* down = row + first;
        T* out = inPlace ? mid : target + (t - 2) * targetStride;
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<T>(static_cast<S>(S(up[i]) + S(2 * S(centre[i])) + S(down[i])) >> 2);
        if (inPlace) std::swap(above, current);
    }
}

// The sweep for bytes built for AVX2 where simdLevel() allows it; false (nothing done) otherwise.
bool binomialBytesVector(unsigned char* plane, int width, int height, std::ptrdiff_t stride, unsigned char* target,
                         std::ptrdiff_t targetStride);

}  // namespace detail

// One pass of the [1 2 1] smoother over a padded plane of width x height (one pixel of border): every
// row (border rows too) gets, at columns 1..width-2, (left + 2 centre + right) >> 2, then every column
// (border columns too) gets the same along it at rows 1..height-2, from the rows as the first half left
// them. The shift is arithmetic, so negative sums round toward minus infinity. Byte sums stay in 16
// bits; wider pixels sum in 64 bits so that no sum overflows.
// With target null the pass works in place; otherwise the inner (width - 2) x (height - 2) result goes
// to target (row r at target + r * targetStride) and the plane is left in between. One sweep from the
// top: a row's vertical half follows as soon as the row below it has had its horizontal half.
template <typename T>
void binomialPass(T* plane, int width, int height, std::ptrdiff_t stride, T* target = nullptr,
                  std::ptrdiff_t targetStride = 0) {
    if constexpr (sizeof(T) == 1) {
        if (detail::binomialBytesVector(plane, width, height, stride, target, targetStride)) return;
    }
    detail::binomialSweep(plane, width, height, stride, target, targetStride);
}

}  // namespace quorvex
