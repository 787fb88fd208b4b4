#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "imagemodel/pixel_traits.h"
#include "imagemodel/port_values.h"

namespace quorvex {

// Counts of the values of a plane and statistics over values and counts. Bin i counts the value
// range.lower + i. Byte histograms always cover 0..255; the wider types start with a single bin and
// Matrix<T>::histogram() sizes them by the range of the data (never by the range of the type).
template <typename T>
class Histogram {
public:
    // Beyond this many bins a histogram of a wider type is refused (int 1), like a failed allocation.
    static constexpr std::int64_t kMaxBins = std::int64_t{1} << 24;

    double meanValue = 0;
    double medianValue = 0;
    double variance = 0;
    double deviation = 0;
    std::uint32_t total = 0;
    int minValue = 0;
    int maxValue = 0;
    double meanCount = 0;
    double medianCount = 0;
    double countDeviation = 0;
    int numOccupied = 0;
    std::uint32_t maxCount = 0;
    std::uint32_t minCount = 0;
    std::uint32_t* bins = nullptr;
    Range<T> range;

    Histogram() {
        if constexpr (!std::is_same_v<T, unsigned char>) range.upper = range.lower = T(0);
        allocateBins();
    }

    Histogram(Histogram const& other) : range(other.range) {
        allocateBins();
        copyValues(other);
    }

    ~Histogram() {
        delete[] bins;
        bins = nullptr;
        clearStatistics();
    }

    Histogram& operator=(Histogram const& other) {
        if (this == &other) return *this;
        allocateBins();
        copyValues(other);
        return *this;
    }

    std::int64_t numBins() const {
        if constexpr (PixelTraits<T>::isInteger) return std::int64_t{range.upper} - std::int64_t{range.lower} + 1;
        else return static_cast<std::int64_t>(double(range.upper) - double(range.lower)) + 1;
    }

    // Fresh zeroed bins for the current range; statistics cleared. Throws int 1 when they cannot be had.
    void allocateBins() {
        delete[] bins;
        bins = nullptr;
        clearStatistics();
        std::int64_t const n = numBins();
        if (n < 1 || n > kMaxBins) throw 1;
        bins = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)]();
        if (!bins) throw 1;
    }

    void clearStatistics() {
        meanValue = medianValue = variance = deviation = 0;
        total = 0;
        minValue = maxValue = 0;
        meanCount = medianCount = countDeviation = 0;
        numOccupied = 0;
        maxCount = minCount = 0;
    }

    // Counts and statistics of other. Byte histograms share one range; a wider histogram takes the
    // other's range first so that the counts always fit.
    void copyValues(Histogram const& other) {
        if (this == &other) return;
        if (range.lower != other.range.lower || range.upper != other.range.upper || !bins) {
            range = other.range;
            allocateBins();
        }
        if (other.bins) std::memcpy(bins, other.bins, static_cast<std::size_t>(numBins()) * sizeof(std::uint32_t));
        meanValue = other.meanValue;
        medianValue = other.medianValue;
        variance = other.variance;
        deviation = other.deviation;
        total = other.total;
        minValue = other.minValue;
        maxValue = other.maxValue;
        meanCount = other.meanCount;
        medianCount = other.medianCount;
        countDeviation = other.countDeviation;
        numOccupied = other.numOccupied;
        maxCount = other.maxCount;
        minCount = other.minCount;
    }

    // Statistics of the bins. The value median is the middle one of the distinct occupied values (the
    // upper middle for an even count), not the pixel-weighted median. All zero for empty bins.
    void computeStatistics() {
        using Acc = typename PixelTraits<T>::Accumulator;
        clearStatistics();
        if (!bins) return;
        std::int64_t const n = numBins();
        std::uint64_t sum = 0;
        Acc weighted = 0;
        std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t highest = 0;
        double countSum = 0;
        std::vector<std::uint32_t> counts;
        std::vector<int> values;
        for (std::int64_t i = 0; i < n; ++i) {
            std::uint32_t const h = bins[i];
            sum += h;
            weighted += static_cast<Acc>(valueOf(i)) * static_cast<Acc>(h);
            countSum += h;
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
            if (h != 0) {
                counts.push_back(h);
                values.push_back(valueOf(i));
            }
        }
        if (sum == 0) return;
        total = static_cast<std::uint32_t>(sum);
        numOccupied = static_cast<int>(counts.size());
        minCount = lowest;
        maxCount = highest;
        meanValue = static_cast<double>(weighted) / static_cast<double>(sum);
        meanCount = countSum / static_cast<double>(n);

        std::size_t const mid = counts.size() / 2;
        medianValue = values[mid];
        minValue = values.front();
        maxValue = values.back();
        double squares = 0;
        for (std::uint32_t h : counts) squares += (h - meanCount) * (h - meanCount);
        countDeviation = std::sqrt(squares) / numOccupied;
        std::nth_element(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(mid), counts.end());
        medianCount = counts[mid];

        double spread = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            double const d = valueOf(i) - meanValue;
            spread += bins[i] * (d * d) / static_cast<double>(sum);
        }
        variance = spread;
        deviation = std::sqrt(variance);
    }

    int valueOf(std::int64_t bin) const { return static_cast<int>(static_cast<std::int64_t>(range.lower) + bin); }
};

}  // namespace quorvex
