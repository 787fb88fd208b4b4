// QV_SIMD lowers the vector path, never raises it; anything else it says is ignored.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "imagemodel/cpu_dispatch.h"
#include "support/simd_levels.h"

namespace quorvex {
namespace {

// Sets or clears QV_SIMD for a scope and puts the caller's value back.
class ScopedSimdRequest {
public:
    explicit ScopedSimdRequest(char const* value) {
        if (char const* old = std::getenv("QV_SIMD")) saved_ = old, hadValue_ = true;
        if (value) setenv("QV_SIMD", value, 1);
        else unsetenv("QV_SIMD");
    }
    ~ScopedSimdRequest() {
        if (hadValue_) setenv("QV_SIMD", saved_.c_str(), 1);
        else unsetenv("QV_SIMD");
    }

private:
    std::string saved_;
    bool hadValue_ = false;
};

TEST(SimdRequest, LowersTheHardwaresLevelAndNeverRaisesIt) {
    using L = SimdLevel;
    struct Case {
        char const* request;  // nullptr: unset
        L hardware, taken;
    };
    Case const cases[] = {
        {nullptr, L::Portable, L::Portable}, {nullptr, L::Avx2, L::Avx2},       {nullptr, L::Avx512, L::Avx512},
        {"portable", L::Avx512, L::Portable}, {"portable", L::Avx2, L::Portable}, {"scalar", L::Avx2, L::Portable},
        {"avx2", L::Avx512, L::Avx2},         {"avx2", L::Avx2, L::Avx2},         {"avx2", L::Portable, L::Portable},
        {"avx512", L::Avx512, L::Avx512},     {"avx512", L::Avx2, L::Avx2},       {"avx512", L::Portable, L::Portable},
        // Unknown or empty requests leave the hardware's choice.
        {"", L::Avx2, L::Avx2},               {"AVX2", L::Avx512, L::Avx512},     {"sse2", L::Avx2, L::Avx2},
        {"avx", L::Avx512, L::Avx512},        {"portable ", L::Avx2, L::Avx2},
    };
    for (Case const& c : cases) {
        ScopedSimdRequest request(c.request);
        EXPECT_EQ(detail::limitByEnvironment(c.hardware), c.taken)
            << "QV_SIMD=" << (c.request ? c.request : "(unset)") << " on " << simdLevelName(c.hardware);
    }
}

// This process's own choice follows the same rule from its environment at start.
TEST(SimdRequest, ThisProcessTakesWhatItsEnvironmentAsks) {
    EXPECT_EQ(simdLevel(), detail::limitByEnvironment(hardwareSimdLevel()));
    EXPECT_LE(static_cast<int>(simdLevel()), static_cast<int>(hardwareSimdLevel()));
    RecordProperty("simd_level", simdLevelName(simdLevel()));
}

TEST(SimdRequest, APinnedLevelIsLoweredToTheHardwaresAndRestored) {
    SimdLevel const before = simdLevel();
    {
        ScopedSimdLevel pin(SimdLevel::Avx512);
        EXPECT_EQ(simdLevel(), hardwareSimdLevel());
        {
            ScopedSimdLevel inner(SimdLevel::Portable);
            EXPECT_EQ(simdLevel(), SimdLevel::Portable);
            EXPECT_FALSE(simdAtLeast(SimdLevel::Avx2));
            EXPECT_FALSE(simdByteDotProducts());
        }
        EXPECT_EQ(simdLevel(), hardwareSimdLevel());
    }
    EXPECT_EQ(simdLevel(), before);
}

}  // namespace
}  // namespace quorvex
