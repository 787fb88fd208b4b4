// Allocation failures inside the profile smoothing. A separate program: it replaces the global
// allocator to fail one chosen allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "operators/recognition/barcode_data1d.h"

namespace {
long failAt = -1;  // the allocation, counted down, that fails; -1 none
}

// The replacement pairs malloc with free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (failAt >= 0 && failAt-- == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(BarcodeProfileFaults, FailedAllocationIsReportedAndLeavesNoProfile) {
    std::vector<unsigned char> samples;
    for (int i = 0; i < 200; ++i) samples.push_back(static_cast<unsigned char>(i % 7 == 0 ? 30 : 200 + i % 3));
    std::string const message = "An Memory-Exception in in extremeSmooth(): Code: 2\n";

    int reported = 0;
    bool completed = false;
    for (long k = 0; k < 64 && !completed; ++k) {
        testing::internal::CaptureStdout();
        bool fired = false;
        bool escaped = false;
        std::vector<unsigned char> result;
        failAt = k;
        try {
            quorvex::Data1D<unsigned char> const profile(20, samples.data(), static_cast<unsigned>(samples.size()));
            fired = failAt < 0;
            failAt = -1;
            result.assign(profile.begin(), profile.end());
        } catch (...) {
            // Only the (empty) histogram member is made before the smoothing takes over.
            fired = escaped = true;
            failAt = -1;
        }
        std::string const out = testing::internal::GetCapturedStdout();
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        if (escaped) {
            EXPECT_EQ(out, "");
        } else if (fired) {
            EXPECT_EQ(out, message);
            EXPECT_TRUE(result.empty());
            ++reported;
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(result.size(), samples.size());
            completed = true;
        }
    }
    EXPECT_GT(reported, 0);
    EXPECT_TRUE(completed);
}
