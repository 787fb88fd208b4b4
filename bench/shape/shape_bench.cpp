// The shape operators through the plug-in as a host runs them: the skeletonizer on solid discs of
// growing size (its thinning must follow the pixels that change, so the 1000 x 1000 disc stays under
// one second), the convex hull and labeling on a 640 x 480 binary image of blobs; beside the peer
// library's thinning and labeling where it is installed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/image.h"
#include "operators/morphology/pixel_group.h"
#include "shape/peer.h"
#include "support/bench_host.h"

using namespace quorvex;

namespace {

using qvbench::library;

constexpr double kDiscLimitMs = 1000.0;

std::vector<unsigned char> solidDisc(int side) {
    std::vector<unsigned char> px(static_cast<std::size_t>(side) * side, 0);
    double const c = (side - 1) / 2.0, r = side * 0.48;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            px[static_cast<std::size_t>(y) * side + x] = std::hypot(x - c, y - c) <= r ? 255 : 0;
    return px;
}

// Discs of radius 4 to 40 scattered over 640 x 480: a binarised scene of a few hundred objects.
std::vector<unsigned char> const& blobs() {
    static std::vector<unsigned char> const px = [] {
        int const w = 640, h = 480;
        std::vector<unsigned char> p(static_cast<std::size_t>(w) * h, 0);
        std::mt19937 rng(5);
        for (int k = 0; k < 300; ++k) {
            int const cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
            int const r = 4 + static_cast<int>(rng() % 37) * (k % 10 == 0 ? 1 : 0) + static_cast<int>(rng() % 8);
            for (int y = std::max(cy - r, 0); y < std::min(cy + r + 1, h); ++y)
                for (int x = std::max(cx - r, 0); x < std::min(cx + r + 1, w); ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p[static_cast<std::size_t>(y) * w + x] = 255;
        }
        return p;
    }();
    return px;
}

Image<unsigned char> imageOf(std::vector<unsigned char> const& px, int w, int h) {
    Image<unsigned char> image(1, w, h, 0);
    std::copy(px.begin(), px.end(), image.channels[0]->data);
    return image;
}

ImagingOperator* operatorNamed(benchmark::State& state, char const* name) {
    ImagingOperator* op = nullptr;
    if (library() == nullptr || !library()->createOperator(&op, name)) {
        state.SkipWithError((std::string("no operator \"") + name + "\" in the module").c_str());
        return nullptr;
    }
    return op;
}

void Skeletonizer(benchmark::State& state) {
    int const side = static_cast<int>(state.range(0));
    ImagingOperator* op = operatorNamed(state, "Binary Skeletonizer");
    if (!op) return;
    Image<unsigned char> in = imageOf(solidDisc(side), side, side), out, clean;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->setOutput("denoised image", &clean);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(clean.channels[0]->data);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    library()->releaseOperator(op);
}

// One plane operator with its image ports bound, on the blobs image.
void onBlobs(benchmark::State& state, char const* name, Object* labels = nullptr) {
    ImagingOperator* op = operatorNamed(state, name);
    if (!op) return;
    Image<unsigned char> in = imageOf(blobs(), 640, 480), out;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    if (labels) op->setOutput("labels", labels);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(out.channels[0]->data);
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    library()->releaseOperator(op);
}

void ConvexHull(benchmark::State& state) { onBlobs(state, "Morphological Convex Hull"); }
void HalfPlaneClosing(benchmark::State& state) { onBlobs(state, "Closing By A Half Plane"); }
void Labeling(benchmark::State& state) {
    PixelGroupVector groups;
    onBlobs(state, "Labeling", &groups);
    state.counters["groups"] = static_cast<double>(groups.size());
}

BENCHMARK(Skeletonizer)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvexHull)->Unit(benchmark::kMillisecond);
BENCHMARK(HalfPlaneClosing)->Unit(benchmark::kMillisecond);
BENCHMARK(Labeling)->Unit(benchmark::kMillisecond);

#ifdef QV_BENCH_OPENCV
void PeerLabeling(benchmark::State& state) {
    std::vector<int> labels;
    int found = 0;
    for (auto _ : state) {
        found = shapebench::peerLabels(blobs(), 640, 480, labels);
        benchmark::DoNotOptimize(labels.data());
    }
    state.counters["groups"] = found - 1;
}
void PeerThinning(benchmark::State& state) {
    int const side = static_cast<int>(state.range(0));
    std::vector<unsigned char> const in = solidDisc(side);
    std::vector<unsigned char> out;
    for (auto _ : state) {
        if (!shapebench::peerThinning(in, side, side, out)) {
            state.SkipWithError("the peer's thinning is not built");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PeerLabeling)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerThinning)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// Prints the growth of the skeletonizer and the ratios to the peer after the table; fails when the
// 1000 x 1000 disc takes a second or more.
int main(int argc, char** argv) {
    std::printf("%s\n", simdDescription().c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qvbench::TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double const s250 = reporter.time("Skeletonizer/250"), s500 = reporter.time("Skeletonizer/500"),
                 s1000 = reporter.time("Skeletonizer/1000");
    if (s250 > 0 && s500 > 0 && s1000 > 0)
        std::printf("Binary Skeletonizer on solid discs: 250 %.2f ms, 500 %.2f ms (x%.2f), 1000 %.2f ms (x%.2f); "
                    "pixels x4 per step, limit %.0f ms at 1000\n",
                    s250, s500, s500 / s250, s1000, s1000 / s500, kDiscLimitMs);
    auto ratio = [&](char const* ours, char const* peer) {
        double const a = reporter.time(ours), b = reporter.time(peer);
        if (a > 0 && b > 0) std::printf("  %-20s %9.3f ms / peer %9.3f ms = %6.2f\n", ours, a, b, a / b);
    };
    std::printf("ours / peer (one thread; different algorithms for the same task)\n");
    ratio("Labeling", "PeerLabeling");
    for (char const* side : {"250", "500", "1000"})
        ratio((std::string("Skeletonizer/") + side).c_str(), (std::string("PeerThinning/") + side).c_str());
    return s1000 > 0 && s1000 >= kDiscLimitMs ? 1 : 0;
}
