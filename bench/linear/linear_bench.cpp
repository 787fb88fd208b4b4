// The linear filters as a host runs them (module loaded, operator created by display name, execute on
// a bound byte image), beside the peer library's filters of the same window on the same image.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "foundation/lib_manager.h"
#include "support/bench_host.h"
#include "imagemodel/image.h"
#include "linear/peer.h"

using namespace quorvex;

namespace linbench {

namespace {

using qvbench::library;

std::vector<unsigned char> const& randomBytes(int size) {
    static std::map<int, std::vector<unsigned char>> cache;
    auto& bytes = cache[size];
    if (bytes.empty()) {
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> dist(0, 255);
        bytes.resize(static_cast<std::size_t>(size) * size);
        for (auto& b : bytes) b = static_cast<unsigned char>(dist(rng));
    }
    return bytes;
}

struct Filter {
    char const* displayName;
    PeerFilter peer;
};

// Our windows: "Gaussian" with its defaults (a 13 x 13 kernel), the box filters at 11 x 11 (their
// default), the binomial's 3 x 3.
Filter const kFilters[] = {{"Gaussian", PeerFilter::Gaussian13},
                           {"Average", PeerFilter::Box11},
                           {"Median", PeerFilter::Median11},
                           {"Binomial (Byte)", PeerFilter::Gaussian3}};

void BM_Ours(benchmark::State& state) {
    Filter const& f = kFilters[state.range(0)];
    int const size = static_cast<int>(state.range(1));
    ImagingOperator* op = nullptr;
    if (!library() || !library()->createOperator(&op, f.displayName)) {
        state.SkipWithError("module or operator missing");
        return;
    }
    Image<unsigned char> in(1, size, size, 0), out;
    std::vector<unsigned char> const& bytes = randomBytes(size);
    std::copy(bytes.begin(), bytes.end(), in.channels[0]->data);
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(out.channels[0]->data);
    }
    op->setInput("input image", nullptr);
    op->setOutput("output image", nullptr);
    library()->releaseOperator(op);
    state.SetLabel(f.displayName);
}

#ifdef QV_BENCH_OPENCV
void BM_Peer(benchmark::State& state) {
    Filter const& f = kFilters[state.range(0)];
    int const size = static_cast<int>(state.range(1));
    std::vector<unsigned char> const& in = randomBytes(size);
    std::vector<unsigned char> out(in.size());
    for (auto _ : state) {
        runPeer(f.peer, in, out, size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(f.displayName);
}
#endif

void arguments(benchmark::internal::Benchmark* b) {
    for (int f = 0; f < 4; ++f)
        for (int size : {512, 2048}) b->Args({f, size});
    b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Ours)->Apply(arguments);
#ifdef QV_BENCH_OPENCV
BENCHMARK(BM_Peer)->Apply(arguments);
#endif

}  // namespace
}  // namespace linbench

int main(int argc, char** argv) {
    if (!qvbench::initializeInterleaved(argc, argv)) return 1;
    qvbench::TimeCollector keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::printf("\nours / peer (median times, one thread; target <= 2.0)\n");
    for (int f = 0; f < 4; ++f)
        for (int size : {512, 2048}) {
            std::string const args = std::to_string(f) + "/" + std::to_string(size);
            double const ours = keeper.median("BM_Ours/" + args), peer = keeper.median("BM_Peer/" + args);
            if (ours <= 0 || peer <= 0) continue;
            std::printf("  %-18s %4dx%-4d  %8.3f ms / %8.3f ms = %5.2f\n", linbench::kFilters[f].displayName, size,
                        size, ours, peer, ours / peer);
        }
    return 0;
}
