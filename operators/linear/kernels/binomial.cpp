#include "operators/linear/kernels/binomial.h"

#include "imagemodel/cpu_dispatch.h"

namespace quorvex::detail {

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

// The same loops with 256-bit vectors: twice the pixels per instruction of the plain build.
[[gnu::target("avx2")]] void binomialBytesAvx2(unsigned char* plane, int width, int height, std::ptrdiff_t stride,
                                               unsigned char* target, std::ptrdiff_t targetStride) {
    binomialSweep(plane, width, height, stride, target, targetStride);
}

}  // namespace

bool binomialBytesVector(unsigned char* plane, int width, int height, std::ptrdiff_t stride, unsigned char* target,
                         std::ptrdiff_t targetStride) {
    if (!simdAtLeast(SimdLevel::Avx2)) return false;
    binomialBytesAvx2(plane, width, height, stride, target, targetStride);
    return true;
}

#else

bool binomialBytesVector(unsigned char*, int, int, std::ptrdiff_t, unsigned char*, std::ptrdiff_t) { return false; }

#endif

}  // namespace quorvex::detail
