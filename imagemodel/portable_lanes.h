#pragma once

// Fixed-width vectors of the generic vector extension of GCC and Clang: whatever vector registers
// the baseline of the target has (SSE2 on x86-64, NEON on aarch64), without naming an instruction
// set. Arithmetic, comparisons and ?: work lane by lane.

#include <cstdint>
#include <cstring>

namespace quorvex::lanes {

typedef std::uint8_t U8x16 __attribute__((vector_size(16)));
typedef std::uint16_t U16x8 __attribute__((vector_size(16)));
typedef std::int32_t I32x4 __attribute__((vector_size(16)));
typedef float F32x4 __attribute__((vector_size(16)));

// Unaligned loads and stores of a whole vector.
template <typename V, typename T>
inline V load(T const* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename V, typename T>
inline void store(T* p, V const& v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace quorvex::lanes
