// "Erosion", "Dilation" and the composites built from them ("Opening", "Closing", "White Cylindric
// Hat", "Black Cylindric Hat") with an 11 x 11 window on 512 x 512 and 2048 x 2048 byte images as a
// host runs them (module loaded, operator created by display name, execute on bound images), beside
// the peer library's erosion, dilation and morphologyEx with a rectangular window on the same image,
// repetitions interleaved; and "Background Segmentation" with its defaults on a 640 x 480 sample print.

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

constexpr int kSide = 11;
constexpr double kMaxRatio = 1.0;
constexpr double kSegmentationTargetMs = 15.0;
int const kSizes[] = {512, 2048};

std::vector<unsigned char> const& randomImage(int size) {
    static std::map<int, std::vector<unsigned char>> cache;
    std::vector<unsigned char>& bytes = cache[size];
    if (bytes.empty()) {
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> dist(0, 255);
        bytes.resize(static_cast<std::size_t>(size) * size);
        for (auto& v : bytes) v = static_cast<unsigned char>(dist(rng));
    }
    return bytes;
}

// Ours, each beside the peer's operation of the same index.
char const* const kOperators[] = {"Erosion",  "Dilation",           "Opening",
                                  "Closing", "White Cylindric Hat", "Black Cylindric Hat"};
constexpr int kOperatorCount = 6;
PeerOperation const kPeerOperations[] = {PeerOperation::Erode,   PeerOperation::Dilate, PeerOperation::Open,
                                         PeerOperation::Close,   PeerOperation::TopHat, PeerOperation::BlackHat};
char const* const kPeerNames[] = {"erode", "dilate", "morphologyEx open", "morphologyEx close",
                                  "morphologyEx tophat", "morphologyEx blackhat"};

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

Image<unsigned char> inputImage(int size) {
    Image<unsigned char> in(1, size, size, 0);
    std::copy(randomImage(size).begin(), randomImage(size).end(), in.channels[0]->data);
    return in;
}

void BM_Ours(benchmark::State& state) {
    char const* name = kOperators[state.range(0)];
    Image<unsigned char> in = inputImage(static_cast<int>(state.range(1))), out;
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
    int const size = static_cast<int>(state.range(1));
    std::vector<unsigned char> const& in = randomImage(size);
    std::vector<unsigned char> out(in.size());
    for (auto _ : state) {
        runPeer(kPeerOperations[state.range(0)], kSide, in, out, size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(kPeerNames[state.range(0)]);
}

// Ours and the peer's give the same pixels on the benchmark's image (a centred odd window); the
// black hat here is the peer's inverted.
bool samePixelsAsPeer(int which, int size) {
    Image<unsigned char> in = inputImage(size), out;
    Bound bound(kOperators[which], in, out);
    if (!bound.op) return false;
    setWindow(*bound.op, kSide);
    bound.op->execute();
    std::vector<unsigned char> peer(randomImage(size).size());
    runPeer(kPeerOperations[which], kSide, randomImage(size), peer, size);
    if (kPeerOperations[which] == PeerOperation::BlackHat)
        for (auto& v : peer) v = static_cast<unsigned char>(255 - v);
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

void operatorsAndSizes(benchmark::internal::Benchmark* b) {
    for (int which = 0; which < kOperatorCount; ++which)
        for (int size : kSizes) b->Args({which, size});
    repetitions(b);
}

BENCHMARK(BM_Ours)->Apply(operatorsAndSizes);
#ifdef QV_BENCH_OPENCV
BENCHMARK(BM_Peer)->Apply(operatorsAndSizes);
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
    std::printf("\nours / peer, %dx%d window (median times, one thread; target <= %.1f)\n", morphbench::kSide,
                morphbench::kSide, morphbench::kMaxRatio);
    for (int which = 0; which < morphbench::kOperatorCount; ++which)
        for (int size : morphbench::kSizes) {
            char args[32];
            std::snprintf(args, sizeof args, "/%d/%d", which, size);
            double const ours = keeper.median(std::string("BM_Ours") + args);
            double const peer = keeper.median(std::string("BM_Peer") + args);
            if (ours <= 0 || peer <= 0) continue;
#ifdef QV_BENCH_OPENCV
            bool const same = morphbench::samePixelsAsPeer(which, size);
#else
            bool const same = false;
#endif
            double const ratio = ours / peer;
            met = met && ratio <= morphbench::kMaxRatio;
            std::printf("  %-19s %-21s %4dx%-4d %8.3f ms / %8.3f ms = %5.2f%s\n", morphbench::kOperators[which],
                        morphbench::kPeerNames[which], size, size, ours, peer, ratio,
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
