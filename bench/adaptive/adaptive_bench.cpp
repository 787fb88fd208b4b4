// "Adaptive Gaussian II" (its first run, which builds the kernel bank, and a run from the cached bank),
// "Adaptive Gaussian Fast" and "Gabor" with their defaults as a host runs them, on a 512 x 512 ridge
// image and a 640 x 480 sample print, steered by the maps "Local Orientation" makes of them. "Gabor"
// runs beside the peer library's filter2D with the same integer kernel, interleaved, one thread.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "adaptive/peer.h"
#include "foundation/imaging_operator_default.h"
#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/image.h"
#include "printmatch/bmp_reader.h"
#include "support/bench_host.h"
#include "support/sample_print.h"

using namespace quorvex;

namespace {

using qvbench::library;
using Bytes = Image<unsigned char>;

struct Scene {
    std::string label;
    Bytes input, orientation, coherence;
};

// Runs the estimator once over the input. The operator is handed the addresses of s's members, so
// it must finish and be released before s leaves the function. Without the library or the operator
// both maps stay default-constructed.
Scene makeScene(std::string label, Bytes input) {
    Scene s{std::move(label), std::move(input), Bytes(), Bytes()};
    ImagingOperator* estimator = nullptr;
    if (library() && library()->createOperator(&estimator, "Local Orientation")) {
        estimator->setInput("input image", &s.input);
        estimator->setOutput("orientation image", &s.orientation);
        estimator->setOutput("coherence image", &s.coherence);
        estimator->execute();
        library()->releaseOperator(estimator);
    }
    return s;
}

// The first call builds all three scenes, the large one included, whichever is asked for. Callers
// fetch their scene before the timed loop, so that cost stays out of the figures. The index must
// be 0 to 2.
Scene const& scene(int which) {
    qvbench::PrintInput const& print = qvbench::samplePrintOrRidges();
    static Scene const scenes[] = {makeScene("ridges 512x512", qvbench::concentricRidges(512)),
                                   makeScene(print.label, print.image),
                                   makeScene("ridges 2048x2048", qvbench::concentricRidges(2048))};
    return scenes[which];
}

// A steered filter bound to a scene; released with its bindings.
struct Bound {
    ImagingOperator* op = nullptr;
    // The operator receives pointers to these members, so they have to live as long as it may run.
    Bytes in, orientation, coherence, out;
    Bound(char const* name, Scene const& s) : in(s.input), orientation(s.orientation), coherence(s.coherence) {
        if (!library() || !library()->createOperator(&op, name)) return;
        op->setInput("input image", &in);
        op->setInput("orientation image", &orientation);
        op->setInput("coherence image", &coherence);
        op->setOutput("output image", &out);
    }
    // A destructor's body runs before the members are destroyed, so the operator is released while
    // its images still exist.
    ~Bound() {
        if (op) library()->releaseOperator(op);
    }
};

// Makes a new operator for each iteration with the clock stopped, so the timed part is a single
// execute() that still has its kernel bank to build.
void SteeredFirstRun(benchmark::State& state, char const* name) {
    Scene const& s = scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        {
            Bound b(name, s);
            if (!b.op) {
                state.SkipWithError("operator missing");
                break;
            }
            state.ResumeTiming();
            b.op->execute();
            benchmark::DoNotOptimize(b.out.channels[0]->data);
            // Stopping the clock before the block closes keeps the release in Bound's destructor
            // out of the measurement.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetLabel(s.label);
}

// Keeps one operator for the whole loop, the opposite of SteeredFirstRun: the untimed run before
// the loop pays for the bank, and the timed runs reuse it.
void SteeredCachedRun(benchmark::State& state, char const* name) {
    Scene const& s = scene(static_cast<int>(state.range(0)));
    Bound b(name, s);
    if (!b.op) {
        state.SkipWithError("operator missing");
        return;
    }
    b.op->execute();  // builds the bank
    for (auto _ : state) {
        b.op->execute();
        benchmark::DoNotOptimize(b.out.channels[0]->data);
    }
    state.SetLabel(s.label);
}

void AdaptiveGaussianIIFirst(benchmark::State& state) { SteeredFirstRun(state, "Adaptive Gaussian II"); }
void AdaptiveGaussianIICached(benchmark::State& state) { SteeredCachedRun(state, "Adaptive Gaussian II"); }
void AdaptiveGaussianFastFirst(benchmark::State& state) { SteeredFirstRun(state, "Adaptive Gaussian Fast"); }
void AdaptiveGaussianFastCached(benchmark::State& state) { SteeredCachedRun(state, "Adaptive Gaussian Fast"); }

// Both scenes; the medians of repeated runs are compared.
void sceneArguments(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
}

// One iteration with the seven repetitions from sceneArguments makes the median one of seven
// separate first runs; the cached rows leave the iteration count to the benchmark library.
BENCHMARK(AdaptiveGaussianIIFirst)->Apply(sceneArguments)->Iterations(1);
BENCHMARK(AdaptiveGaussianIICached)->Apply(sceneArguments);
BENCHMARK(AdaptiveGaussianFastFirst)->Apply(sceneArguments)->Iterations(1);
BENCHMARK(AdaptiveGaussianFastCached)->Apply(sceneArguments);

// "Gabor"'s integer kernel with its defaults, as "Gaussian Filter Visualizer" draws it (127 + weight).
struct GaborKernel {
    int width = 0, height = 0, divisor = 0;
    std::vector<int> weights;
};

// Recovers the kernel by having the visualizer draw it and reading the weights back from the
// pixels, once per process. If the visualizer can't be made, the result has zero size, no weights
// and divisor 0.
GaborKernel const& gaborKernel() {
    static GaborKernel const k = [] {
        GaborKernel g;
        ImagingOperator* visualizer = nullptr;
        if (!library() || !library()->createOperator(&visualizer, "Gaussian Filter Visualizer")) return g;
        OperatorProperty* choices = visualizer->parameter(WString("filter kerne"));
        // Selectables are matched by display name, so their order in the list does not matter.
        for (int i = 0; i < choices->numSelectables(); ++i)
            if (dynamic_cast<Operator*>(choices->selectable(i))->displayName() == "Gabor")
                visualizer->setParameter("filter kerne", choices->selectable(i));
        // These values have to agree with the defaults of "Gabor", which is timed without any
        // parameter being set; otherwise the peer would run a different kernel.
        for (char const* key : {"sigma1", "sigma2"})
            visualizer->parameter(WString(key))->objectAs<RealValue>()->value = 2;
        visualizer->parameter(WString("angle"))->objectAs<RealValue>()->value = 45;
        Bytes drawn;
        visualizer->setOutput("output image", &drawn);
        visualizer->execute();
        // The drawing has a one-pixel frame around the kernel, so an 11 x 11 image holds 9 x 9
        // weights and the loops start at 1.
        g.width = drawn.width() - 2;
        g.height = drawn.height() - 2;
        for (int r = 1; r <= g.height; ++r)
            for (int c = 1; c <= g.width; ++c) {
                // A drawn 130 is weight 3 and a drawn 120 is weight -7.
                g.weights.push_back(drawn.channels[1]->data[r * drawn.width() + c] - 127);
                // The divisor is the sum of absolute weights: -2, 5 and -1 give 8, where a plain
                // sum would give 2.
                g.divisor += std::abs(g.weights.back());
            }
        library()->releaseOperator(visualizer);
        return g;
    }();
    return k;
}

void Gabor(benchmark::State& state) {
    SteeredCachedRun(state, "Gabor");  // binds only the input and the output it has
    // Replaces the label that SteeredCachedRun has just set, adding the kernel size to the scene's
    // name.
    state.SetLabel(scene(static_cast<int>(state.range(0))).label + ", kernel " +
                   std::to_string(gaborKernel().width) + "x" + std::to_string(gaborKernel().height));
}

#ifdef QV_BENCH_OPENCV
void GaborPeer(benchmark::State& state) {
    Scene const& s = scene(static_cast<int>(state.range(0)));
    GaborKernel const& k = gaborKernel();
    int const w = s.input.width(), h = s.input.height();
    // Copies the plane into vectors once, outside the loop; out gets its full size here because
    // the peer writes into it without resizing.
    std::vector<unsigned char> in(s.input.channels[0]->data, s.input.channels[0]->data + w * h), out(in.size());
    for (auto _ : state) {
        // Each timed call also converts the integer weights to a float kernel. With offset 127 a
        // weighted sum of zero comes out as 127.
        adaptivebench::runPeerFilter(in, out, w, h, k.weights, k.width, k.height, k.divisor, 127);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(s.label);
}
#endif

// "Gabor" also on the large ridge image.
void gaborArguments(benchmark::internal::Benchmark* b) { sceneArguments(b->Arg(2)); }

BENCHMARK(Gabor)->Apply(gaborArguments);
#ifdef QV_BENCH_OPENCV
BENCHMARK(GaborPeer)->Apply(gaborArguments);
#endif

}  // namespace

int main(int argc, char** argv) {
    if (!qvbench::initializeInterleaved(argc, argv)) return 1;
    std::printf("%s\n", simdDescription().c_str());
    // Passed as the reporter, this gathers the times during the run; the table below is made from
    // its medians.
    qvbench::TimeCollector times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    std::printf("\n%s\n", simdDescription().c_str());
    for (int s = 0; s < 3; ++s) {
        std::string arg = "/";
        arg += std::to_string(s);
        // Times are looked up by benchmark name and scene index, as in "Gabor/2".
        auto time = [&](char const* name) { return times.median(name + arg); };
        std::printf("%s:\n", scene(s).label.c_str());
        // Scene 2 is registered for the Gabor benchmarks alone, and a command-line filter can drop
        // others, so these rows need at least one cached time.
        if (time("AdaptiveGaussianIICached") > 0 || time("AdaptiveGaussianFastCached") > 0) {
            std::printf("  Adaptive Gaussian II    first run %8.2f ms, cached %7.2f ms\n",
                        time("AdaptiveGaussianIIFirst"), time("AdaptiveGaussianIICached"));
            std::printf("  Adaptive Gaussian Fast  first run %8.2f ms, cached %7.2f ms\n",
                        time("AdaptiveGaussianFastFirst"), time("AdaptiveGaussianFastCached"));
        }
        // The ratio is ours over the peer's: 3 ms against 4 ms prints 0.75, and below 1 means
        // "Gabor" is faster. Testing peer first avoids dividing by zero when there is no peer
        // time.
        double const ours = time("Gabor"), peer = time("GaborPeer");
        if (peer > 0)
            std::printf("  Gabor / peer filter2D   %7.3f ms / %7.3f ms = %5.2f (median, one thread; target <= 1.0)\n",
                        ours, peer, ours / peer);
        else
            std::printf("  Gabor                   %7.3f ms (no peer)\n", ours);
    }
    return 0;
}
