// Every benchmark program reports, with its context, the vector path that the kernels take in this
// run (QV_SIMD lowers it) and the processor features behind the choice.

#include <benchmark/benchmark.h>

#include "imagemodel/cpu_dispatch.h"

namespace {

bool const reported = [] {
    benchmark::AddCustomContext("vector path", quorvex::simdDescription());
    return true;
}();

}  // namespace
