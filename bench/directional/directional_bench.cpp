// The directional filters with their defaults (kernel size 9, one pass) through the plug-in as a host
// runs them: on a 512 x 512 image of concentric ridges and on a 640 x 480 sample print, each with the
// orientation and coherence maps of "Local Orientation".

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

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

// ready turns true only after the estimator has run, so a scene without maps can be told from a
// usable one.
struct Scene {
    Bytes input, orientation, coherence;
    bool ready = false;
};

Scene makeScene(Bytes input) {
    Scene s;
    s.input = std::move(input);
    ImagingOperator* estimator = nullptr;
    // The tests run left to right: an image without channels or a missing library ends the
    // function before createOperator is reached, and the scene goes back with ready still false.
    if (s.input.numChannels() == 0 || library() == nullptr ||
        !library()->createOperator(&estimator, "Local Orientation"))
        return s;
    estimator->setInput("input image", &s.input);
    estimator->setOutput("orientation image", &s.orientation);
    estimator->setOutput("coherence image", &s.coherence);
    estimator->execute();
    library()->releaseOperator(estimator);
    s.ready = true;
    return s;
}

// Built on first use. The registered lambdas call this only when their benchmark runs, so a
// filtered-out benchmark does not pay for its scene.
Scene const& ridgeScene() {
    static Scene const s = makeScene(qvbench::concentricRidges(512));
    return s;
}

Scene const& printScene() {
    static Scene const s = makeScene(qvbench::samplePrint("101_1"));
    return s;
}

// Times one operator over repeated runs, with no warm-up, so whatever its first execute() sets up
// is counted too.
void runFilter(benchmark::State& state, char const* name, Scene const& scene) {
    ImagingOperator* op = nullptr;
    // This test has to come first: a ready scene implies that library() is not null, which the
    // next call relies on.
    if (!scene.ready) {
        state.SkipWithError("no input or no orientation map");
        return;
    }
    if (!library()->createOperator(&op, name)) {
        state.SkipWithError("operator is not in the module");
        return;
    }
    // The scene is const and shared by all four filters, so the operator is bound to local images
    // instead.
    Bytes input = scene.input, orientation = scene.orientation, coherence = scene.coherence, output;
    op->setInput("input image", &input);
    op->setInput("orientation image", &orientation);
    op->setInput("coherence image", &coherence);
    op->setOutput("output image", &output);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(output.channels[0]->data);
    }
    // One item is one pixel, 262144 per run on the ridges, so the reported rate reads as pixels
    // per second.
    state.SetItemsProcessed(state.iterations() * input.width() * input.height());
    int oriented = 0;
    // Counts pixels with a non-zero orientation, after the timing has ended. Multiplying by 100
    // before the integer division keeps the percentage: 196608 of 262144 gives 75.
    for (int i = 0; i < input.width() * input.height(); ++i) oriented += orientation.channels[0]->data[i] != 0;
    state.SetLabel(std::to_string(input.width()) + "x" + std::to_string(input.height()) + ", " +
                   std::to_string(100 * oriented / (input.width() * input.height())) + "% oriented");
    // Released before the local images bound to it go out of scope.
    library()->releaseOperator(op);
}

char const* const kFilters[] = {"DDSF-Operator", "Adaptive Frequence Equalizer", "Adaptive Frequence Equalizer II",
                                "ADBF-Operator"};

void registerAll() {
    for (char const* name : kFilters) {
        // name is captured by value because the lambda runs after this loop has ended; it points
        // to a string literal, which stays valid.
        benchmark::RegisterBenchmark((std::string(name) + "/ridges512").c_str(),
                                     [name](benchmark::State& s) { runFilter(s, name, ridgeScene()); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(name) + "/print640x480").c_str(),
                                     [name](benchmark::State& s) { runFilter(s, name, printScene()); })
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Registration has to precede RunSpecifiedBenchmarks, which runs only what is registered by
    // then.
    registerAll();
    // The passes are scalar: every pixel looks up its own ring offsets, which vector loads cannot follow.
    std::printf("%s; directional passes: scalar on every path\n", simdDescription().c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
