// "Erosion" and "Dilation" with an 11 x 11 window on a 2048 x 2048 byte image as a host runs them
// (module loaded, operator created by display name, execute on bound images), beside the peer
// library's erosion and dilation with a rectangular window on the same image, repetitions
// interleaved; and "Background Segmentation" with its defaults on a 640 x 480 sample print.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/image.h"
#include "morphology/peer.h"
#include "printmatch/bmp_reader.h"
#include "support/bench_host.h"
#include "support/sample_print.h"

using namespace quorvex;

namespace morphbench {

namespace {

using qvbench::library;

constexpr int kSize = 2048;
constexpr int kSide = 11;
constexpr double kMaxRatio = 1.0;
constexpr double kSegmentationTargetMs = 15.0;

std::vector<unsigned char> const& randomImage() {
    static std::vector<unsigned char> const bytes = [] {
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> dist(0, 255);
        std::vector<unsigned char> b(static_cast<std::size_t>(kSize) * kSize);
        for (auto& v : b) v = static_cast<unsigned char>(dist(rng));
        return b;
    }();
    return bytes;
}

char const* const kOperators[] = {"Erosion", "Dilation"};

// Runs the named operator on `in` once into `out`; false when the module or operator is missing.
struct Bound {
    ImagingOperator* op = nullptr;
    Bound(char const* name, Image<unsigned char>& in, Image<unsigned char>& out) {
        if (!library() || !library()->createOperator(&op, name)) return;
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
    }
    ~Bound() {
        if (!op) return;
        op->setInput("input image", nullptr);
        op->setOutput("output image", nullptr);
        library()->releaseOperator(op);
    }
};

void setWindow(ImagingOperator& op, int side) {
    for (char const* key : {"box width", "box height"}) op.parameter(WString(key))->objectAs<IntValue>()->value = side;
}

void BM_Ours(benchmark::State& state) {
    char const* name = kOperators[state.range(0)];
    Image<unsigned char> in(1, kSize, kSize, 0), out;
    std::copy(randomImage().begin(), randomImage().end(), in.channels[0]->data);
    Bound bound(name, in, out);
    if (!bound.op) {
        state.SkipWithError("module or operator missing");
        return;
    }
    setWindow(*bound.op, kSide);
    for (auto _ : state) {
        bound.op->execute();
        benchmark::DoNotOptimize(out.channels[0]->data);
    }
    state.SetLabel(name);
}

#ifdef QV_BENCH_OPENCV
void BM_Peer(benchmark::State& state) {
    std::vector<unsigned char> const& in = randomImage();
    std::vector<unsigned char> out(in.size());
    for (auto _ : state) {
        runPeer(state.range(0) == 1, kSide, in, out, kSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(kOperators[state.range(0)]);
}

// Ours and the peer's give the same pixels on the benchmark's image (a centred odd window).
bool samePixelsAsPeer(int which) {
    Image<unsigned char> in(1, kSize, kSize, 0), out;
    std::copy(randomImage().begin(), randomImage().end(), in.channels[0]->data);
    Bound bound(kOperators[which], in, out);
    if (!bound.op) return false;
    setWindow(*bound.op, kSide);
    bound.op->execute();
    std::vector<unsigned char> peer(randomImage().size());
    runPeer(which == 1, kSide, randomImage(), peer, kSize);
    return std::equal(peer.begin(), peer.end(), out.channels[0]->data);
}
#endif

void BM_BackgroundSegmentation(benchmark::State& state) {
    Image<unsigned char> in = qvbench::samplePrint("101_1"), out;
    if (in.numChannels() == 0) {
        state.SkipWithError("sample print missing");
        return;
    }
    Bound bound("Background Segmentation", in, out);
    if (!bound.op) {
        state.SkipWithError("module or operator missing");
        return;
    }
    for (auto _ : state) {
        bound.op->execute();
        benchmark::DoNotOptimize(out.channels[0]->data);
    }
    state.SetLabel(std::to_string(in.width()) + "x" + std::to_string(in.height()));
}

void repetitions(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Ours)->Arg(0)->Arg(1)->Apply(repetitions);
#ifdef QV_BENCH_OPENCV
BENCHMARK(BM_Peer)->Arg(0)->Arg(1)->Apply(repetitions);
#endif
BENCHMARK(BM_BackgroundSegmentation)->Apply(repetitions);

}  // namespace
}  // namespace morphbench

// Fails when a ratio to the peer exceeds its bound or the segmentation misses its target.
int main(int argc, char** argv) {
    if (!qvbench::initializeInterleaved(argc, argv)) return 1;
    std::printf("%s\n", quorvex::simdDescription().c_str());
    qvbench::TimeCollector keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();

    bool met = true;
    std::printf("\nours / peer, %dx%d window on %dx%d bytes (median times, one thread; target <= %.1f)\n",
                morphbench::kSide, morphbench::kSide, morphbench::kSize, morphbench::kSize, morphbench::kMaxRatio);
    for (int which = 0; which < 2; ++which) {
        double const ours = keeper.median("BM_Ours/" + std::to_string(which));
        double const peer = keeper.median("BM_Peer/" + std::to_string(which));
        if (ours <= 0 || peer <= 0) continue;
#ifdef QV_BENCH_OPENCV
        bool const same = morphbench::samePixelsAsPeer(which);
#else
        bool const same = false;
#endif
        double const ratio = ours / peer;
        met = met && ratio <= morphbench::kMaxRatio;
        std::printf("  %-9s %8.3f ms / %8.3f ms = %5.2f%s\n", morphbench::kOperators[which], ours, peer, ratio,
                    same ? "  (same pixels)" : "  (pixels differ)");
    }
    double const segmentation = keeper.median("BM_BackgroundSegmentation");
    if (segmentation > 0) {
        met = met && segmentation < morphbench::kSegmentationTargetMs;
        std::printf("Background Segmentation, 640x480 print: %.3f ms (target < %.0f ms, one core)\n", segmentation,
                    morphbench::kSegmentationTargetMs);
    }
    return met ? 0 : 1;
}
