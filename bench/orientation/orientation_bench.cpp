// "Local Orientation" with its defaults on ridge images of 512 x 512 and 2048 x 2048, through the
// plug-in as a host runs it, beside the same work in the peer library where it is installed. The cost
// must grow with the pixel count: the larger image has 16 times the pixels, and its time may be at
// most 20 times that of the smaller one.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "foundation/lib_manager.h"
#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/image.h"
#include "orientation/peer.h"
#include "support/bench_host.h"
#include "support/sample_print.h"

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

#ifdef QV_BENCH_OPENCV
void PeerLocalOrientation(benchmark::State& state) {
    int const side = static_cast<int>(state.range(0));
    Image<unsigned char> const ridges = qvbench::concentricRidges(side);
    std::vector<unsigned char> const in(ridges.channels[0]->data, ridges.channels[0]->data + side * side);
    std::vector<unsigned char> orientation, coherence;
    for (auto _ : state) {
        orientbench::peerOrientation(in, side, orientation, coherence);
        benchmark::DoNotOptimize(orientation.data());
        benchmark::DoNotOptimize(coherence.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(PeerLocalOrientation)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// Prints both times, their ratio and the ratios to the peer after the table (medians where the run
// was repeated); fails when the growth exceeds the bound.
int main(int argc, char** argv) {
    std::printf("%s\n", simdDescription().c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qvbench::TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto timeOf = [&](std::string const& name) {
        double const m = reporter.median(name);
        return m > 0 ? m : reporter.time(name);
    };
    for (char const* side : {"512", "2048"}) {
        double const ours = timeOf(std::string("LocalOrientation/") + side);
        double const peer = timeOf(std::string("PeerLocalOrientation/") + side);
        if (ours > 0 && peer > 0)
            std::printf("Local Orientation %s: %.3f ms / peer %.3f ms = %.2f (one thread, same work)\n", side, ours,
                        peer, ours / peer);
    }
    double const small = timeOf("LocalOrientation/512");
    double const large = timeOf("LocalOrientation/2048");
    if (small <= 0.0 || large <= 0.0) return 0;
    double const ratio = large / small;
    std::printf("Local Orientation: 512x512 %.3f ms, 2048x2048 %.3f ms, ratio %.2f (pixels x16, bound %.0f)\n",
                small, large, ratio, kMaxRatio);
    return ratio <= kMaxRatio ? 0 : 1;
}
