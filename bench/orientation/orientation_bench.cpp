// "Local Orientation" with its defaults on ridge images of 512 x 512 and 2048 x 2048, through the
// plug-in as a host runs it. The cost must grow with the pixel count: the larger image has 16 times
// the pixels, and its time may be at most 20 times that of the smaller one.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "foundation/lib_manager.h"
#include "support/bench_host.h"
#include "support/sample_print.h"
#include "imagemodel/image.h"

using namespace quorvex;

namespace {

constexpr double kMaxRatio = 20.0;

using qvbench::library;

void LocalOrientation(benchmark::State& state) {
    int const side = static_cast<int>(state.range(0));
    ImagingOperator* op = nullptr;
    if (library() == nullptr || !library()->createOperator(&op, "Local Orientation")) {
        state.SkipWithError("\"Local Orientation\" is not in the module");
        return;
    }
    Image<unsigned char> in = qvbench::concentricRidges(side), orientation, coherence;
    op->setInput("input image", &in);
    op->setOutput("orientation image", &orientation);
    op->setOutput("coherence image", &coherence);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(orientation.channels[0]->data);
        benchmark::DoNotOptimize(coherence.channels[0]->data);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    library()->releaseOperator(op);
}

BENCHMARK(LocalOrientation)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

// Prints both times and their ratio after the table; fails when the ratio exceeds the bound.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qvbench::TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double const small = reporter.time("LocalOrientation/512");
    double const large = reporter.time("LocalOrientation/2048");
    if (small <= 0.0 || large <= 0.0) return 0;
    double const ratio = large / small;
    std::printf("Local Orientation: 512x512 %.3f ms, 2048x2048 %.3f ms, ratio %.2f (pixels x16, bound %.0f)\n",
                small, large, ratio, kMaxRatio);
    return ratio <= kMaxRatio ? 0 : 1;
}
