#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "imagemodel/histogram.h"

namespace quorvex {

namespace detail {

// Extrema of d[from..to-1] appended to out as (position, kind), kind 1 a minimum, 2 a maximum. The
// first and last samples never count. A plateau is reported once, at its middle, when it is entered
// and left in opposite directions and its scan stops before `plateauEnd`.
template <typename T>
void findExtrema(T const* d, int from, int to, int plateauEnd, std::vector<std::pair<int, int>>& out) {
    for (int i = from + 1; i <= to - 2; ++i) {
        T const c = d[i];
        T const prev = d[i - 1];
        // Every rule needs a step from the previous sample; plateau interiors are passed quickly.
        if (c == prev) continue;
        T const next = d[i + 1];
        bool const down = c < prev;
        if (c != next) {
            if (down == (c < next)) out.emplace_back(i, down ? 1 : 2);
            continue;
        }
        int p = i + 1;
        bool spoilt = false;
        for (; p < plateauEnd; ++p) {
            if (down ? d[p] > c : d[p] < c) break;
            if (d[p] != c) {
                spoilt = true;
                break;
            }
        }
        if (!spoilt && p > i + 1 && p < plateauEnd) out.emplace_back((i + p) / 2, down ? 1 : 2);
    }
}

}  // namespace detail

// Copies length samples into out and flattens the extrema whose contrast against their neighbouring
// opposite extrema stays below threshold, pass after pass until nothing changes. Failures are
// reported on standard output and leave out empty.
void extremeSmooth(std::vector<unsigned char>& out, unsigned char const* data, unsigned length,
                   unsigned char threshold);

// One-dimensional samples in line order: scan-line profiles and edge positions.
template <typename T>
class Data1D : public std::vector<T> {
public:
    Data1D() = default;
    Data1D(Data1D const&) = default;
    Data1D(Data1D&&) = default;
    Data1D& operator=(Data1D const&) = default;
    Data1D& operator=(Data1D&&) = default;
    virtual ~Data1D() = default;

    // A scan-line profile: the samples, smoothed with `extremeSmooth`.
    Data1D(unsigned char const& threshold, unsigned char const* data, unsigned length)
        requires std::is_same_v<T, unsigned char>
    {
        extremeSmooth(*this, data, length, threshold);
    }

    // Extrema of samples from..to-1 in increasing position; empty for a range outside the samples.
    std::vector<std::pair<int, int>> extrema(int from, int to) const {
        std::vector<std::pair<int, int>> out;
        int const n = static_cast<int>(this->size());
        if (n == 0 || from < 0 || from >= n || to <= 0 || to > n) return out;
        detail::findExtrema(this->data(), from, to, to, out);
        return out;
    }

    Histogram<T> histogram;  // kept empty
};

}  // namespace quorvex
