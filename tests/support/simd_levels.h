#pragma once

// Kernel tests that compare every vector path with a plain reference run once per level, as test
// parameters, so the output names each level: a level this CPU lacks is a skipped test that says
// so, never a silent pass.
//
//   class BoxMean : public qvtest::OnSimdLevel {};
//   TEST_P(BoxMean, MatchesTheNaiveSum) { ... kernels run on level() ... }
//   QV_ON_EVERY_SIMD_LEVEL(BoxMean);

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "imagemodel/cpu_dispatch.h"

namespace quorvex {

// Test names and messages show a level by its name.
inline void PrintTo(SimdLevel level, std::ostream* os) { *os << simdLevelName(level); }

}  // namespace quorvex

namespace qvtest {

inline constexpr quorvex::SimdLevel kSimdLevels[] = {quorvex::SimdLevel::Portable, quorvex::SimdLevel::Avx2,
                                                     quorvex::SimdLevel::Avx512};

inline bool simdLevelSupported(quorvex::SimdLevel level) {
    return static_cast<int>(level) <= static_cast<int>(quorvex::hardwareSimdLevel());
}

// What a level leaves out on this CPU although it runs: the 8-bit dot products of AVX-512 are a
// separate path, present on some processors only.
inline std::string simdLevelGaps(quorvex::SimdLevel level) {
    if (level == quorvex::SimdLevel::Avx512 && simdLevelSupported(level)) {
        quorvex::ScopedSimdLevel pin(level);
        if (!quorvex::simdByteDotProducts()) return "avx512vnni (8-bit dot products) not supported by this CPU";
    }
    return {};
}

// A kernel test on one vector level: skipped when the CPU lacks it, pinned to it otherwise.
class OnSimdLevel : public ::testing::TestWithParam<quorvex::SimdLevel> {
protected:
    void SetUp() override {
        if (!simdLevelSupported(level())) GTEST_SKIP() << levelName() << " not supported by this CPU";
        RecordProperty("simd_level", levelName());
        if (std::string const gap = simdLevelGaps(level()); !gap.empty()) {
            RecordProperty("simd_skipped", gap);
            std::printf("[ simd     ] %s: %s\n", levelName(), gap.c_str());
        }
        pin_.emplace(level());
    }
    void TearDown() override { pin_.reset(); }

    quorvex::SimdLevel level() const { return GetParam(); }
    char const* levelName() const { return quorvex::simdLevelName(GetParam()); }

private:
    std::optional<quorvex::ScopedSimdLevel> pin_;
};

inline std::string simdLevelTestName(::testing::TestParamInfo<quorvex::SimdLevel> const& info) {
    return quorvex::simdLevelName(info.param);
}

}  // namespace qvtest

// Instantiates a suite derived from qvtest::OnSimdLevel once per level: Simd/Suite.Test/avx2 ...
#define QV_ON_EVERY_SIMD_LEVEL(Suite) \
    INSTANTIATE_TEST_SUITE_P(Simd, Suite, ::testing::ValuesIn(::qvtest::kSimdLevels), ::qvtest::simdLevelTestName)
