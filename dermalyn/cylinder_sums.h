#pragma once

// The sums behind the similarity of two cylinders, the inner loop of every comparison:
// each side's energy over the cells valid in both and the sum of the cell products. The
// plain x86-64 target has 128-bit vectors only; on CPUs with AVX2 the same loops run in
// 256-bit registers. Integer sums, so both paths give the same values. QV_SIMD=portable
// keeps the plain loops.

#include <cstdint>

namespace dermalyn {

struct CylinderSums {
    std::int32_t energyA, energyB, cross;
};

// ns spatial cells of kDirections direction cells each. Per spatial cell: energies e and
// validity masks m (all bits set where valid); cells c are zero where invalid.
struct CylinderView {
    std::int16_t const* cells;
    std::int32_t const* energy;
    std::int32_t const* mask;
};

CylinderSums cylinderSumsPortable(CylinderView a, CylinderView b, int ns);
#if defined(__x86_64__)
CylinderSums cylinderSumsAvx2(CylinderView a, CylinderView b, int ns);
#endif

// The loops this CPU runs, chosen once.
using CylinderSumsFn = CylinderSums (*)(CylinderView, CylinderView, int);
CylinderSumsFn cylinderSums();
// "avx2" or "portable", for benchmarks.
char const* cylinderSumsPath();

}  // namespace dermalyn
