// The module chooses its vector path once, from QV_SIMD at load; the host tests of this program run
// twice, once as the hardware allows and once with QV_SIMD=portable. Asking the loaded module's own
// dispatcher shows which path those runs really took.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imagemodel/cpu_dispatch.h"
#include "support/host.h"
#include "support/simd_levels.h"

namespace {

using namespace quorvex;

TEST(ModuleVectorPath, IsTheOneQvSimdAsks) {
    ASSERT_NE(qvtest::library(), nullptr);
    void* module = dlopen(QV_IMAGING_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << "module not loaded: " << QV_IMAGING_MODULE;
    // The module's copy of the dispatcher, by its symbol.
    auto* moduleLevel = reinterpret_cast<SimdLevel (*)()>(dlsym(module, "_ZN7quorvex9simdLevelEv"));
    if (moduleLevel == nullptr && hardwareSimdLevel() == SimdLevel::Portable) {
        // A processor with only the plain path (ARM): the module's kernels never ask, so it has none.
        dlclose(module);
        GTEST_SKIP() << "this processor has only the portable path";
    }
    ASSERT_NE(moduleLevel, nullptr) << "the module exports no quorvex::simdLevel(): " << dlerror();
    SimdLevel const taken = moduleLevel();
    dlclose(module);

    char const* request = std::getenv("QV_SIMD");
    RecordProperty("simd_module", simdLevelName(taken));
    std::printf("[ simd     ] module path %s (QV_SIMD %s)\n", simdLevelName(taken), request ? request : "unset");
    if (request == nullptr) {
        EXPECT_EQ(taken, hardwareSimdLevel());
    } else if (std::string(request) == "portable") {
        EXPECT_EQ(taken, SimdLevel::Portable);
    }
    EXPECT_EQ(taken, detail::limitByEnvironment(hardwareSimdLevel()));
}

}  // namespace
