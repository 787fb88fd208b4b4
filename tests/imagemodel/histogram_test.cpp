/*
 * Checks the histogram of a pixel matrix and the statistics drawn from it, mostly on byte data
 * with its fixed 256 bins. Small hand-computed cases come first, then random planes are compared
 * with formulas applied to the pixel list itself. The remaining tests cover sums beyond 32 bits,
 * separate bin storage after copying, empty histograms and wider types, whose bins span just the
 * range of their data. Two kinds of statistics must be kept apart: those over pixel values and
 * those over the bin counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "imagemodel/matrix.h"

namespace quorvex {
namespace {

Matrix<unsigned char> byteMatrix(int w, int h, std::vector<int> const& values) {
    Matrix<unsigned char> m(w, h);
    for (int i = 0; i < w * h; ++i) m.data[i] = static_cast<unsigned char>(values[static_cast<std::size_t>(i)]);
    return m;
}

TEST(Histogram, TwoByTwoExample) {
    auto const h = byteMatrix(2, 2, {0, 0, 255, 255}).histogram();
    EXPECT_EQ(h.total, 4u);
    EXPECT_DOUBLE_EQ(h.meanValue, 127.5);
    EXPECT_EQ(h.minValue, 0);
    EXPECT_EQ(h.maxValue, 255);
    EXPECT_EQ(h.numOccupied, 2);
    EXPECT_EQ(h.maxCount, 2u);
    EXPECT_EQ(h.minCount, 0u);
    EXPECT_DOUBLE_EQ(h.meanCount, 4.0 / 256);
    // Both medians take the upper middle entry of a sorted list: the counts are {2, 2} and the
    // distinct values {0, 255}, so index 2 / 2 = 1 gives 2 and 255.
    EXPECT_DOUBLE_EQ(h.medianCount, 2);
    EXPECT_DOUBLE_EQ(h.medianValue, 255);
    // Divided by the number of pixels, not by one less: each value lies 127.5 from the mean, and
    // 127.5 squared is 16256.25.
    EXPECT_DOUBLE_EQ(h.variance, 16256.25);
    EXPECT_DOUBLE_EQ(h.deviation, 127.5);
    EXPECT_EQ(h.bins[255], 2u);
    EXPECT_EQ(h.bins[0], 2u);
    EXPECT_EQ(h.range.upper, 255);
}

// The distinct values are 10, 200 and 250, so 200 is the median although 1000 of the 1002 pixels
// are 10. The sorted counts are 1, 1 and 1000, with 1 in the middle.
TEST(Histogram, MedianIsTheMiddleOfTheDistinctValues) {
    std::vector<int> values(1002, 10);
    values[500] = 200;
    values[900] = 250;
    auto const h = byteMatrix(1002, 1, values).histogram();
    EXPECT_DOUBLE_EQ(h.medianValue, 200);
    EXPECT_DOUBLE_EQ(h.medianCount, 1);
    EXPECT_EQ(h.maxCount, 1000u);
}

TEST(Histogram, OneValue) {
    int const n = 12;
    auto const h = byteMatrix(4, 3, std::vector<int>(n, 7)).histogram();
    EXPECT_EQ(h.minValue, 7);
    EXPECT_EQ(h.maxValue, 7);
    EXPECT_DOUBLE_EQ(h.medianValue, 7);
    EXPECT_DOUBLE_EQ(h.variance, 0);
    // The mean count is taken over all 256 bins, but the deviation only over the occupied one: 12
    // - 0.047 = 11.953. Averaged over all bins it would be about 0.75.
    EXPECT_DOUBLE_EQ(h.countDeviation, std::abs(n - n / 256.0));
}

// Against plain formulas over the pixel list itself (not over bins) on random planes.
TEST(Histogram, StatisticsMatchReference) {
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        int const w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 30);
        // Values stay below spread, so the rounds range from a constant plane to ones that may use
        // the whole byte range.
        int const spread = 1 + static_cast<int>(random() % 256);
        std::vector<int> values;
        for (int i = 0; i < w * h; ++i) values.push_back(static_cast<int>(random() % spread));
        auto const hist = byteMatrix(w, h, values).histogram();

        double sum = 0;
        for (int v : values) sum += v;
        double const mean = sum / values.size();
        double squares = 0;
        for (int v : values) squares += (v - mean) * (v - mean);
        std::set<int> const distinct(values.begin(), values.end());
        std::vector<int> const ordered(distinct.begin(), distinct.end());
        std::vector<int> counts;
        for (int v : ordered) counts.push_back(static_cast<int>(std::count(values.begin(), values.end(), v)));
        // Sorted by size, no longer by value, because the median count needs the middle of the
        // counts themselves.
        std::sort(counts.begin(), counts.end());

        EXPECT_EQ(hist.total, values.size());
        EXPECT_NEAR(hist.meanValue, mean, 1e-9);
        EXPECT_NEAR(hist.variance, squares / values.size(), 1e-6);
        EXPECT_EQ(hist.minValue, ordered.front());
        EXPECT_EQ(hist.maxValue, ordered.back());
        EXPECT_EQ(hist.numOccupied, static_cast<int>(ordered.size()));
        EXPECT_DOUBLE_EQ(hist.medianValue, ordered[ordered.size() / 2]);
        EXPECT_DOUBLE_EQ(hist.medianCount, counts[counts.size() / 2]);
        EXPECT_EQ(hist.maxCount, static_cast<unsigned>(counts.back()));
        // Empty bins count as well, so the minimum is 0 unless all 256 values occur.
        EXPECT_EQ(hist.minCount, ordered.size() == 256 ? static_cast<unsigned>(counts.front()) : 0u);
        EXPECT_DOUBLE_EQ(hist.meanCount, values.size() / 256.0);
    }
}

// The weighted sum of a large bright plane needs more than 32 bits.
TEST(Histogram, SumsDoNotWrap) {
    // 20,000,000 pixels times 255 is 5.1 billion, above the 32-bit limit of about 4.29 billion.
    Matrix<unsigned char> m(5000, 4000, 255);
    auto const h = m.histogram();
    EXPECT_EQ(h.total, 20000000u);
    EXPECT_DOUBLE_EQ(h.meanValue, 255);
    EXPECT_DOUBLE_EQ(h.variance, 0);
}

TEST(Histogram, CopiesAndAssignmentAreDeepAndSelfSafe) {
    auto const source = byteMatrix(2, 2, {1, 1, 3, 9}).histogram();
    Histogram<unsigned char> copy(source);
    EXPECT_NE(copy.bins, source.bins);
    EXPECT_EQ(copy.bins[1], 2u);
    EXPECT_DOUBLE_EQ(copy.meanValue, source.meanValue);

    Histogram<unsigned char> target;
    target = source;
    EXPECT_EQ(target.range.upper, 255);
    EXPECT_EQ(target.bins[9], 1u);
    EXPECT_EQ(target.total, 4u);
    EXPECT_NE(target.bins, source.bins);

    // Self-assignment must not release or clear the bins before they are read; copyValues on
    // itself is held to the same rule below.
    target = target;
    EXPECT_EQ(target.bins[9], 1u);
    EXPECT_EQ(target.total, 4u);
    target.copyValues(target);
    EXPECT_EQ(target.bins[1], 2u);

    // Clearing the statistics leaves the bins as they are, whereas allocateBins sets the counts
    // back to zero.
    target.clearStatistics();
    EXPECT_EQ(target.total, 0u);
    EXPECT_EQ(target.bins[1], 2u);
    target.allocateBins();
    EXPECT_EQ(target.bins[1], 0u);
}

TEST(Histogram, EmptyBinsGiveZeroStatistics) {
    Histogram<unsigned char> h;
    // With no pixels counted, the means and the median must come out as 0 rather than from a
    // division by zero.
    h.computeStatistics();
    EXPECT_EQ(h.total, 0u);
    EXPECT_EQ(h.numOccupied, 0);
    EXPECT_DOUBLE_EQ(h.meanValue, 0);
    EXPECT_DOUBLE_EQ(h.medianValue, 0);
    EXPECT_EQ(Matrix<unsigned char>().histogram().total, 0u);
}

// Wider types are binned over the data's own range, never over the whole type.
TEST(Histogram, WideTypesAreSizedByTheirData) {
    Matrix<int> m(3, 1);
    m.data[0] = -1000000;
    m.data[1] = 5;
    m.data[2] = 5;
    auto const h = m.histogram();
    // One bin for each integer from -1000000 to 5, both ends included.
    EXPECT_EQ(h.numBins(), 1000006);
    EXPECT_EQ(h.range.lower, -1000000);
    EXPECT_EQ(h.minValue, -1000000);
    EXPECT_EQ(h.maxValue, 5);
    EXPECT_DOUBLE_EQ(h.medianValue, 5);
    EXPECT_DOUBLE_EQ(h.meanValue, (-1000000 + 10) / 3.0);

    Matrix<int> wide(2, 1);
    wide.data[0] = -2000000000;
    wide.data[1] = 2000000000;
    // The span of over four billion values is refused with an int exception instead of being
    // allocated.
    EXPECT_THROW(wide.histogram(), int);

    // Real values are truncated toward zero: 2.7 and 2.2 both become 2, and -1.5 becomes -1. Bins
    // start at the lower bound, so value 2 is counted in bin 2 - (-1) = 3.
    Matrix<float> real(4, 1);
    real.data[0] = 2.7f;
    real.data[1] = -1.5f;
    real.data[2] = std::nanf("");
    real.data[3] = 2.2f;
    auto const r = real.histogram();
    EXPECT_EQ(r.total, 3u);  // NaN has no bin
    EXPECT_EQ(r.minValue, -1);
    EXPECT_EQ(r.maxValue, 2);
    EXPECT_EQ(r.bins[3], 2u);

    Matrix<double> huge(1, 1, 1e300);
    EXPECT_THROW(huge.histogram(), int);

    Histogram<short> a;
    EXPECT_EQ(a.numBins(), 1);
    Matrix<short> s(2, 1, short(-3));
    a = s.histogram();
    EXPECT_EQ(a.range.lower, -3);
    EXPECT_EQ(a.bins[0], 2u);
    // Copying from a default histogram replaces the counts too: its single bin holds 0, where the
    // target had 2.
    a.copyValues(Histogram<short>());
    EXPECT_EQ(a.numBins(), 1);
    EXPECT_EQ(a.bins[0], 0u);
}

}  // namespace
}  // namespace quorvex
