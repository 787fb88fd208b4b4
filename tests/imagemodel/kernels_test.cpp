/*
 * Compares two loops over pixel data, the stretch to bytes and the minimum/maximum scan, with
 * plain scalar formulas written out here. Inputs come from awkwardValues with fixed seeds, so a
 * failure repeats, and the lengths are chosen to leave both whole vector blocks and leftovers.
 * Each parameterised test passes short, int, float and double through forEachWideType, on the SIMD
 * level its fixture has set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "imagemodel/plane_kernels.h"
#include "support/simd_levels.h"

namespace quorvex {
namespace {

// Random values with the awkward ones mixed in (for the real types: NaN, infinities, signed zeros,
// values beyond int), long enough for every vector block and a ragged tail.
template <typename T>
std::vector<T> awkwardValues(std::mt19937& random, int n) {
    std::uniform_real_distribution<double> spread(-40000.0, 40000.0);
    std::vector<T> values;
    for (int i = 0; i < n; ++i) values.push_back(static_cast<T>(spread(random)));
    if constexpr (std::is_floating_point_v<T>) {
        T const specials[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                              -std::numeric_limits<T>::infinity(), T(-0.0), T(0.0), T(255.5), T(-0.5), T(3e9),
                              T(-3e9), T(1e30)};
        // Positions are drawn at random and may coincide, so a short input can lose some specials.
        // With n = 1 all ten land on index 0 and the last, 1e30, remains.
        for (T v : specials) values[static_cast<std::size_t>(random() % n)] = v;
    }
    return values;
}

template <typename TypeParam>
void checkStretch() {
    std::mt19937 random(3);
    struct Map {
        double add, scale;
    };
    double const inf = std::numeric_limits<double>::infinity();
    // The second map takes -40000..40000 to 0..255, so 0 gives 127.5 and is stored as 127. The
    // infinite scale turns a zero into NaN, and the last map reverses the order.
    Map const maps[] = {{0, 1}, {40000, 255.0 / 80000}, {-1234.5, 0.01}, {0, inf}, {7, 0}, {0, 1e6}, {-3, -2}};
    for (int n : {1, 15, 16, 17, 200, 1037}) {
        auto const values = awkwardValues<TypeParam>(random, n);
        for (auto const& m : maps) {
            // The output is preset to 77 so that a skipped element shows up.
            std::vector<unsigned char> out(static_cast<std::size_t>(n), 77);
            stretchToBytes(values.data(), n, out.data(), m.add, m.scale);
            for (int i = 0; i < n; ++i) {
                double const x = (static_cast<double>(values[i]) + m.add) * m.scale;
                // The test is written as !(x >= 0) so that NaN also gives 0; x < 0 would let it
                // through to the cast. Values above 255 are caught before the cast too, as
                // converting them to int could be undefined.
                int const expected = !(x >= 0) ? 0 : x > 255 ? 255 : static_cast<int>(x);
                ASSERT_EQ(out[i], expected) << "value " << values[i] << " add " << m.add << " scale " << m.scale;
            }
        }
    }
}

template <typename TypeParam>
void checkMinMax() {
    std::mt19937 random(4);
    for (int n : {1, 31, 32, 33, 500, 4099}) {
        auto const values = awkwardValues<TypeParam>(random, n);
        TypeParam lo{}, hi{};
        bool seeded = false;
        accumulateMinMax(values.data(), n, lo, hi, seeded);
        bool any = false;
        TypeParam rlo{}, rhi{};
        for (TypeParam v : values) {
            // Only NaN differs from itself, so this skips NaN and nothing else.
            if (v != v) continue;
            if (!any || v < rlo) rlo = v;
            if (!any || v > rhi) rhi = v;
            any = true;
        }
        // If there was no number at all, both sides keep their zero start values and the flag
        // alone tells the cases apart.
        ASSERT_EQ(seeded, any);
        EXPECT_EQ(lo, rlo) << n;
        EXPECT_EQ(hi, rhi) << n;
    }
}

// Every wide pixel type on the pinned path: the vector blocks and the plain tail that follows them.
class PlaneKernels : public qvtest::OnSimdLevel {};

template <typename Check>
void forEachWideType(Check check) {
    // The type can't be deduced from a call without arguments, hence the explicit template
    // operator() calls. The trace adds the type's name to failure messages.
    auto one = [&]<typename T>(char const* name) {
        SCOPED_TRACE(name);
        check.template operator()<T>();
    };
    one.template operator()<short>("short");
    one.template operator()<int>("int");
    one.template operator()<float>("float");
    one.template operator()<double>("double");
}

TEST_P(PlaneKernels, StretchMatchesThePlainFormula) {
    forEachWideType([]<typename T>() { checkStretch<T>(); });
}

TEST_P(PlaneKernels, MinMaxSkipsNotANumber) {
    forEachWideType([]<typename T>() { checkMinMax<T>(); });
}

TEST_P(PlaneKernels, AllNotANumberLeavesTheRangeUnseeded) {
    std::vector<float> const nans(40, std::numeric_limits<float>::quiet_NaN());
    float lo = 1, hi = 2;
    bool seeded = false;
    accumulateMinMax(nans.data(), 40, lo, hi, seeded);
    EXPECT_FALSE(seeded);
    std::vector<float> tail(40, std::numeric_limits<float>::quiet_NaN());
    tail[39] = 5;
    // The flag is still false, so the old lo = 1 and hi = 2 must be ignored: both become 5, the
    // single number, placed at the very end.
    accumulateMinMax(tail.data(), 40, lo, hi, seeded);
    EXPECT_TRUE(seeded);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 5);
}

// Parameterised tests don't run until their suite is instantiated, which happens here.
QV_ON_EVERY_SIMD_LEVEL(PlaneKernels);

}  // namespace
}  // namespace quorvex
