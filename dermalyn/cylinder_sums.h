#pragma once

// The sums behind the similarity of two cylinders, the inner loop of every comparison:
// the cells valid in both, each side's energy over them and the sum of the cell products.
// The plain x86-64 target has 128-bit vectors and no instructions that count or find bits;
// on CPUs with AVX2 (all of which have them) the same loops run in 256-bit registers and
// count bits in one instruction. Integer sums, so both paths give the same values. QV_SIMD=portable keeps
// the plain loops.

#include <cstdint>

namespace dermalyn {

struct CylinderSums {
    std::int32_t common;  // spatial cells valid in both
    std::int32_t energyA, energyB, cross;
};

// ns spatial cells of kDirections direction cells each. Per spatial cell: energies e,
// validity masks m (all bits set where valid) and the validity as kBitWords words of bits;
// cells c are zero where invalid. The whole energy is that of all cells.
struct CylinderView {
    std::int16_t const* cells;
    std::int32_t const* energy;
    std::int32_t const* mask;
    std::uint64_t const* bits;
    std::int32_t wholeEnergy;
};

// The sums are left 0 when fewer than minCommon cells are valid in both: such pairs
// count nothing, and most of the work is spared.
CylinderSums cylinderSumsPortable(CylinderView a, CylinderView b, int ns, int minCommon);
#if defined(__x86_64__)
CylinderSums cylinderSumsAvx2(CylinderView a, CylinderView b, int ns, int minCommon);
#endif

// The loops this CPU runs, chosen once.
using CylinderSumsFn = CylinderSums (*)(CylinderView, CylinderView, int, int);
CylinderSumsFn cylinderSums();
// "avx2" or "portable", for benchmarks.
char const* cylinderSumsPath();

}  // namespace dermalyn
