// The shape operators through the plug-in as a host runs them: the skeletonizer on solid discs of
// growing size (its thinning must follow the pixels that change, so the 1000 x 1000 disc stays under
// one second), the convex hull on a 640 x 480 binary image of blobs and labeling on blobs of the same
// density at 512 x 512 and 2048 x 2048; beside the peer library's thinning and labeling with
// statistics where it is installed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/image.h"
#include "operators/morphology/pixel_group.h"
#include "shape/peer.h"
#include "support/bench_host.h"
#include "support/sample_print.h"

using namespace quorvex;

namespace {

using qvbench::library;

constexpr double kDiscLimitMs = 1000.0;

std::vector<unsigned char> solidDisc(int side) {
    std::vector<unsigned char> px(static_cast<std::size_t>(side) * side, 0);
    // The centre lies between pixels when the side is even. For side 250 it is 124.5 with radius
    // 120, so the middle rows are set from x = 5 to x = 244 and a background margin of five pixels
    // remains on each side.
    double const c = (side - 1) / 2.0, r = side * 0.48;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            px[static_cast<std::size_t>(y) * side + x] = std::hypot(x - c, y - c) <= r ? 255 : 0;
    return px;
}

// Discs of radius 4 to 40 scattered over width x height, 300 of them per 640 x 480: a binarised scene
// of a few hundred objects at that size.
std::vector<unsigned char> blobsOf(int w, int h) {
    std::vector<unsigned char> p(static_cast<std::size_t>(w) * h, 0);
    std::mt19937 rng(5);
    // The count scales with the area to keep the density constant: 300 discs at 640 x 480, 256 at
    // 512 x 512 and 4096 at 2048 x 2048. The product is formed in double, so it cannot overflow an
    // int.
    int const count = static_cast<int>(300.0 * w * h / (640.0 * 480.0));
    for (int k = 0; k < count; ++k) {
        int const cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
        // Nine discs in ten get a radius of 4 to 11; every tenth, starting with the first, may get
        // up to 36 more. The large term is drawn for every disc and multiplied by 0 when unused,
        // so each disc takes the same number of draws.
        int const r = 4 + static_cast<int>(rng() % 37) * (k % 10 == 0 ? 1 : 0) + static_cast<int>(rng() % 8);
        // Centres may lie close to an edge, so the square around the disc is clipped to the image.
        // Discs may also overlap and merge, which means the number of connected objects can be
        // lower than `count`.
        for (int y = std::max(cy - r, 0); y < std::min(cy + r + 1, h); ++y)
            for (int x = std::max(cx - r, 0); x < std::min(cx + r + 1, w); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p[static_cast<std::size_t>(y) * w + x] = 255;
    }
    return p;
}

std::vector<unsigned char> const& blobs() {
    // Made on the first call and shared afterwards. onBlobs() calls this ahead of its timed loop,
    // so the construction is not measured.
    static std::vector<unsigned char> const px = blobsOf(640, 480);
    return px;
}

// The square scenes of the labeling benchmarks, made once each: 0 the blobs, 1 binarised concentric
// ridges (rings of period 9, a print-like scene of long thin objects).
std::vector<unsigned char> const& scene(int which, int side) {
    // Callers keep references to these vectors. A std::map does not move its elements on
    // insertion, so those references stay valid when further scenes are added.
    static std::map<std::pair<int, int>, std::vector<unsigned char>> made;
    auto it = made.find({which, side});
    if (it != made.end()) return it->second;
    std::vector<unsigned char> px;
    if (which == 0) {
        px = blobsOf(side, side);
    } else {
        Image<unsigned char> const ridges = qvbench::concentricRidges(side);
        px.assign(ridges.channels[0]->data, ridges.channels[0]->data + static_cast<std::size_t>(side) * side);
        // Turns the grey ridges into two values, 127 becoming 0 and 128 becoming 255, so both
        // labelings receive a binary plane.
        for (unsigned char& v : px) v = v >= 128 ? 255 : 0;
    }
    return made.emplace(std::make_pair(which, side), std::move(px)).first->second;
}

char const* const kScenes[] = {"blobs", "rings"};

// Copies the pixels into a new one-channel image, which therefore does not depend on `px`
// afterwards. `px` must hold no more than w * h bytes, as the copy length comes from the vector.
Image<unsigned char> imageOf(std::vector<unsigned char> const& px, int w, int h) {
    Image<unsigned char> image(1, w, h, 0);
    std::copy(px.begin(), px.end(), image.channels[0]->data);
    return image;
}

// On failure the benchmark is already marked as skipped with a message, so a caller only has to
// return when it gets null. On success the caller must hand the operator back through
// releaseOperator().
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
    // Input and outputs are separate images, and the disc is built before the loop, so only
    // execute() is timed.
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
    // The size here must match the one blobs() is made with; the item count below repeats it as
    // well.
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
    int const which = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
    ImagingOperator* op = operatorNamed(state, "Labeling");
    if (!op) return;
    state.SetLabel(kScenes[which]);
    Image<unsigned char> in = imageOf(scene(which, side), side, side), out;
    // Declared outside the loop, so the same vector is bound for all iterations and the counter
    // below reports the groups left by the last one.
    PixelGroupVector groups;
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    op->setOutput("labels", &groups);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(out.channels[0]->data);
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    state.counters["groups"] = static_cast<double>(groups.size());
    library()->releaseOperator(op);
}

// Each step doubles the side and so quadruples the pixels. The arguments become part of the run
// names, such as "Skeletonizer/250", which main() looks up.
BENCHMARK(Skeletonizer)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvexHull)->Unit(benchmark::kMillisecond);
BENCHMARK(HalfPlaneClosing)->Unit(benchmark::kMillisecond);
// Crosses both scenes with both sides, giving four runs named from "Labeling/0/512" to
// "Labeling/1/2048". The peer's registration uses the same product so that main() can pair them.
BENCHMARK(Labeling)->ArgsProduct({{0, 1}, {512, 2048}})->Unit(benchmark::kMillisecond);

#ifdef QV_BENCH_OPENCV
void PeerLabeling(benchmark::State& state) {
    int const which = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
    state.SetLabel(kScenes[which]);
    std::vector<unsigned char> const& in = scene(which, side);
    // Kept across iterations, so after the first one the label vector already has its size and is
    // not allocated again.
    shapebench::PeerComponents components;
    int found = 0;
    for (auto _ : state) {
        found = shapebench::peerLabels(in, side, side, components);
        benchmark::DoNotOptimize(components.labels.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    // The peer counts the background as a component. Ten objects give found = 11, and subtracting
    // one reports the objects alone.
    state.counters["groups"] = found - 1;
}
void PeerThinning(benchmark::State& state) {
    int const side = static_cast<int>(state.range(0));
    std::vector<unsigned char> const in = solidDisc(side);
    std::vector<unsigned char> out;
    for (auto _ : state) {
        // Whether thinning is built shows only in the return value, so it is tested inside the
        // loop. Leaving the loop early is allowed because SkipWithError() has been called first.
        if (!shapebench::peerThinning(in, side, side, out)) {
            state.SkipWithError("the peer's thinning is not built");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PeerLabeling)->ArgsProduct({{0, 1}, {512, 2048}})->Unit(benchmark::kMillisecond);
BENCHMARK(PeerThinning)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// Prints the growth of the skeletonizer and the ratios to the peer after the table; fails when the
// 1000 x 1000 disc takes a second or more.
int main(int argc, char** argv) {
    std::printf("%s\n", simdDescription().c_str());
    benchmark::Initialize(&argc, argv);
    // Initialize() removes the flags it knows from argv, so anything still there is a mistyped or
    // unknown option and ends the program before any run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qvbench::TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double const s250 = reporter.time("Skeletonizer/250"), s500 = reporter.time("Skeletonizer/500"),
                 s1000 = reporter.time("Skeletonizer/1000");
    // Printed only when all three sizes have a time, since a filtered run would leave a ratio
    // without one of its terms. Time growing in step with the pixels would show about x4 at each
    // step.
    if (s250 > 0 && s500 > 0 && s1000 > 0)
        std::printf("Binary Skeletonizer on solid discs: 250 %.2f ms, 500 %.2f ms (x%.2f), 1000 %.2f ms (x%.2f); "
                    "pixels x4 per step, limit %.0f ms at 1000\n",
                    s250, s500, s500 / s250, s1000, s1000 / s500, kDiscLimitMs);
    // Medians where the run was repeated, the single time otherwise.
    auto timeOf = [&](char const* name) {
        double const m = reporter.median(name);
        return m > 0 ? m : reporter.time(name);
    };
    // Prints nothing unless both runs have a positive time, so a build without the peer shows just
    // the heading. A value below 1 means ours is faster: 5 ms against 10 ms prints 0.50.
    auto ratio = [&](std::string const& ours, std::string const& peer, char const* what = "") {
        double const a = timeOf(ours.c_str()), b = timeOf(peer.c_str());
        if (a > 0 && b > 0)
            std::printf("  %-20s %9.3f ms / peer %9.3f ms = %6.2f %s\n", ours.c_str(), a, b, a / b, what);
    };
    std::printf("ours / peer (one thread; different algorithms for the same task)\n");
    for (int which = 0; which < 2; ++which)
        for (char const* side : {"512", "2048"}) {
            // Must spell the arguments as the benchmark names do, for example "/0/512" for the
            // blobs at side 512.
            std::string const args = "/" + std::to_string(which) + "/" + side;
            ratio("Labeling" + args, "PeerLabeling" + args, kScenes[which]);
        }
    for (char const* side : {"250", "500", "1000"})
        ratio(std::string("Skeletonizer/") + side, std::string("PeerThinning/") + side);
    // Without a time for the 1000 disc, as after filtering, the program succeeds. Otherwise a time
    // of exactly 1000 ms already fails, and the ratios to the peer never affect the exit code.
    return s1000 > 0 && s1000 >= kDiscLimitMs ? 1 : 0;
}
