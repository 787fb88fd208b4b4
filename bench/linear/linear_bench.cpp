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
#include "imagemodel/cpu_dispatch.h"
#include "linear/peer.h"

using namespace quorvex;

namespace linbench {

namespace {

using qvbench::library;

// Returns the same bytes for a size to our filters and to the peers, made on the first request.
// The reference stays valid when other sizes are added, since std::map does not move its elements.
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

// Our windows: "Gaussian" with its defaults (a 13 x 13 kernel), the box filters at 11 x 11 (their
// default), the binomial's 3 x 3.
char const* const kFilters[] = {"Gaussian", "Average", "Average Int (byte)", "Median", "Binomial (Byte)"};
// Must equal the number of entries in kFilters, since it bounds the arguments that index the
// array.
constexpr int kFilterCount = 5;

struct Peer {
    PeerFilter filter;
    char const* name;
};
// The position in this array is the argument of BM_Peer and the peer index in kComparisons, so a
// change of order must be made there too.
Peer const kPeers[] = {{PeerFilter::Kernel13, "filter2D, same kernel"},
                       {PeerFilter::Gaussian13, "GaussianBlur 13x13"},
                       {PeerFilter::Box11, "blur 11x11"},
                       {PeerFilter::Median11, "medianBlur 11"},
                       {PeerFilter::Gaussian3, "GaussianBlur 3x3"}};
constexpr int kPeerCount = 5;

// What is compared, and the ratio ours / peer that must not be exceeded (on the portable path the
// second one, where it is given).
struct Comparison {
    // Indices into kFilters and kPeers.
    int filter, peer;
    double target, portableTarget = 0;
    // A portableTarget of 0 means that none was given. The entry {0, 1, 1.3, 3.0} yields 3.0 on
    // the portable path and 1.3 elsewhere, and {1, 2, 1.0} yields 1.0 on any path.
    double targetOnThisPath() const {
        return simdLevel() == SimdLevel::Portable && portableTarget > 0 ? portableTarget : target;
    }
};
// Filter 0 is listed against two peers, and the filters 1 and 2 share peer 2, so a time may enter
// more than one line of the summary.
Comparison const kComparisons[] = {{0, 0, 1.0}, {0, 1, 1.3, 3.0}, {1, 2, 1.0}, {2, 2, 1.0}, {3, 3, 1.0}, {4, 4, 1.0}};

int const kSizes[] = {512, 2048};

void BM_Ours(benchmark::State& state) {
    char const* const name = kFilters[state.range(0)];
    int const size = static_cast<int>(state.range(1));
    ImagingOperator* op = nullptr;
    // Without the module or the operator the row is skipped with a message, and the remaining rows
    // still run.
    if (!library() || !library()->createOperator(&op, name)) {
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
    // The images are unbound before the operator is released, so it holds no pointers to these two
    // locals when it goes.
    op->setInput("input image", nullptr);
    op->setOutput("output image", nullptr);
    library()->releaseOperator(op);
    state.SetLabel(name);
}

#ifdef QV_BENCH_OPENCV
void BM_Peer(benchmark::State& state) {
    Peer const& peer = kPeers[state.range(0)];
    int const size = static_cast<int>(state.range(1));
    std::vector<unsigned char> const& in = randomBytes(size);
    // Sized before the loop, as runPeer writes into this storage and does not resize it.
    std::vector<unsigned char> out(in.size());
    for (auto _ : state) {
        runPeer(peer.filter, in, out, size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(peer.name);
}
#endif

void settings(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}
// The order of the arguments, filter and then size, shapes the names, such as BM_Ours/0/512. main
// builds the same text to look the times up, so the two must change together.
void ourArguments(benchmark::internal::Benchmark* b) {
    for (int f = 0; f < kFilterCount; ++f)
        for (int size : kSizes) b->Args({f, size});
    settings(b);
}

BENCHMARK(BM_Ours)->Apply(ourArguments);
#ifdef QV_BENCH_OPENCV
void peerArguments(benchmark::internal::Benchmark* b) {
    for (int p = 0; p < kPeerCount; ++p)
        for (int size : kSizes) b->Args({p, size});
    settings(b);
}
BENCHMARK(BM_Peer)->Apply(peerArguments);
#endif

}  // namespace
}  // namespace linbench

int main(int argc, char** argv) {
    if (!qvbench::initializeInterleaved(argc, argv)) return 1;
    qvbench::TimeCollector keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::printf("\nours / peer (median times, one thread), %s\n", quorvex::simdDescription().c_str());
    for (linbench::Comparison const& c : linbench::kComparisons)
        for (int size : linbench::kSizes) {
            char oursKey[64], peerKey[64];
            // The longest name needed here, BM_Ours/4/2048, has 14 characters and fits easily.
            std::snprintf(oursKey, sizeof oursKey, "BM_Ours/%d/%d", c.filter, size);
            std::snprintf(peerKey, sizeof peerKey, "BM_Peer/%d/%d", c.peer, size);
            double const ours = keeper.median(oursKey), peer = keeper.median(peerKey);
            // A pair is left out unless both medians are positive, so the division has a positive
            // divisor.
            if (ours <= 0 || peer <= 0) continue;
            double const ratio = ours / peer;
            // The verdict uses the unrounded ratio: 1.004 against a target of 1.0 prints as 1.00
            // and still says MISSED. A missed target is only printed, as main returns 0 all the
            // same.
            std::printf("  %-18s %-22s %4dx%-4d %8.3f ms / %8.3f ms = %5.2f (target <= %.1f%s)\n",
                        linbench::kFilters[c.filter], linbench::kPeers[c.peer].name, size, size, ours,
                        peer, ratio, c.targetOnThisPath(), ratio <= c.targetOnThisPath() ? "" : ", MISSED");
        }
    return 0;
}
