#include "dermalyn/cylinder_sums.h"

#include "dermalyn/cylinder.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace dermalyn {

namespace {

[[maybe_unused]] bool avx2Usable() {  // unused where there is no AVX2 path
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    char const* request = std::getenv("QV_SIMD");
    if (request && (std::strcmp(request, "portable") == 0 || std::strcmp(request, "scalar") == 0)) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
#else
    return false;
#endif
}

// One body for both paths, vectorised by the compiler for the target it is inlined into.
// At most 255^2 per cell and 112 * 6 cells: far inside 32 bits.
[[gnu::always_inline]] inline CylinderSums sums(CylinderView a, CylinderView b, int ns, int minCommon) {
    using cylinder::kBitWords;
    CylinderSums s{0, 0, 0, 0};
    int only = 0;  // cells valid on one side only
    for (int k = 0; k < kBitWords; ++k) {
        s.common += std::popcount(a.bits[k] & b.bits[k]);
        only += std::popcount(a.bits[k] ^ b.bits[k]);
    }
    if (s.common < minCommon) return s;
    // Cylinders well inside both prints differ in a few cells or none: each side's whole
    // energy less that of its cells the other lacks is then quicker than the masked sums.
    constexpr int kFewCells = 16;
    if (only <= kFewCells) {
        s.energyA = a.wholeEnergy, s.energyB = b.wholeEnergy;
        for (int k = 0; k < kBitWords; ++k) {
            for (std::uint64_t w = a.bits[k] & ~b.bits[k]; w; w &= w - 1) s.energyA -= a.energy[64 * k + std::countr_zero(w)];
            for (std::uint64_t w = b.bits[k] & ~a.bits[k]; w; w &= w - 1) s.energyB -= b.energy[64 * k + std::countr_zero(w)];
        }
    } else {
        for (int k = 0; k < ns; ++k) {
            s.energyA += a.energy[k] & b.mask[k];
            s.energyB += b.energy[k] & a.mask[k];
        }
    }
    int const nc = ns * cylinder::kDirections;
    for (int c = 0; c < nc; ++c) s.cross += std::int32_t(a.cells[c]) * std::int32_t(b.cells[c]);
    return s;
}

}  // namespace

CylinderSums cylinderSumsPortable(CylinderView a, CylinderView b, int ns, int minCommon) {
    return sums(a, b, ns, minCommon);
}

#if defined(__x86_64__)
__attribute__((target("avx2,popcnt,bmi"))) CylinderSums cylinderSumsAvx2(CylinderView a, CylinderView b, int ns,
                                                                     int minCommon) {
    return sums(a, b, ns, minCommon);
}
#endif

CylinderSumsFn cylinderSums() {
#if defined(__x86_64__)
    static CylinderSumsFn const chosen = avx2Usable() ? cylinderSumsAvx2 : cylinderSumsPortable;
#else
    static CylinderSumsFn const chosen = cylinderSumsPortable;
#endif
    return chosen;
}

char const* cylinderSumsPath() { return cylinderSums() == cylinderSumsPortable ? "portable" : "avx2"; }

}  // namespace dermalyn
