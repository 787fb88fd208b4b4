#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace quorvex {

// One pass of the [1 2 1] smoother over a padded plane of width x height (one pixel of border), in
// place: first every row (border rows too) gets, at columns 1..width-2, (left + 2 centre + right) >> 2,
// then every column (border columns too) gets the same along it at rows 1..height-2. The shift is
// arithmetic, so negative sums round toward minus infinity. Byte sums stay in 32 bits, wider pixels
// sum in 64 bits so that no sum overflows.
template <typename T>
void binomialPass(T* plane, int width, int height, std::ptrdiff_t stride) {
    using S = std::conditional_t<sizeof(T) == 1, std::int32_t, std::int64_t>;
    if (width < 3 || height < 3) return;
    std::vector<T> buffer(3 * static_cast<std::size_t>(width));
    T* const line = buffer.data();
    for (int y = 0; y < height; ++y) {
        T* row = plane + y * stride;
        for (int x = 1; x < width - 1; ++x)
            line[x] = static_cast<T>((S(row[x - 1]) + 2 * S(row[x]) + S(row[x + 1])) >> 2);
        std::copy(line + 1, line + width - 1, row + 1);
    }
    // Each row is rewritten while the row below still needs its old values: keep the old row above.
    T* above = buffer.data() + width;
    T* current = buffer.data() + 2 * static_cast<std::ptrdiff_t>(width);
    std::copy(plane, plane + width, above);
    for (int y = 1; y < height - 1; ++y) {
        T* row = plane + y * stride;
        T const* below = row + stride;
        std::copy(row, row + width, current);
        for (int x = 0; x < width; ++x) row[x] = static_cast<T>((S(above[x]) + 2 * S(current[x]) + S(below[x])) >> 2);
        std::swap(above, current);
    }
}

}  // namespace quorvex
