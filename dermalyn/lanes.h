#pragma once

// Four floats in one vector register: the compiler's generic vectors, SSE on x86-64 and
// whatever the target offers elsewhere. Lane-wise arithmetic rounds exactly as the same
// scalar operations do.

#include <cstring>

namespace dermalyn {

typedef float Lanes __attribute__((vector_size(4 * sizeof(float))));

inline Lanes loadLanes(float const* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline float sumLanes(Lanes v) { return (v[0] + v[1]) + (v[2] + v[3]); }

}  // namespace dermalyn
