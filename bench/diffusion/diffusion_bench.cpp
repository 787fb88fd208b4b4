// Both diffusion pipelines with their defaults through the plug-in as a host runs them, on three
// 640 x 480 sample prints. Per print: the time of a whole run, the passes it made, and the time of a
// pass, taken as (run - one-pass run) / (passes - 1) so that the pre-filter and the mask, which every
// run pays once, stay out of it. A first run also builds the smoothing stage's kernel tables, which
// later runs keep; the cold rows show that cost. Uniform noise of 1024 x 1024 and 4000 x 4000, where
// coherence keeps rising a little for many passes, shows what the bound on the passes holds a run
// to: its time per pixel against that of the first print.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/image.h"
#include "operators/orientation/diffusion_pipeline.h"
#include "support/bench_host.h"
#include "support/sample_print.h"

using namespace quorvex;

namespace {

using qvbench::library;
using Bytes = Image<unsigned char>;

char const* const kPipelines[] = {"Fast Anisotropic Diffusion", "Scale-Adapted Anisotropic Diffusion"};
char const* const kPrints[] = {"101_1", "103_4", "105_7"};

char const* const kNoise[] = {"noise1024", "noise4000"};

// Seeded uniform noise of that side, named after it.
Bytes noise(int side, char const* name) {
    Bytes image(1, side, side, 0);
    std::mt19937 rng(7);
    for (int i = 0; i < image.channels[0]->size; ++i) image.channels[0]->data[i] = static_cast<unsigned char>(rng());
    image.setName(WString(name));
    return image;
}

// A sample print by name, or one of the noise images.
Bytes const& print(std::string const& name) {
    static std::map<std::string, Bytes> prints;
    auto it = prints.find(name);
    if (it == prints.end()) {
        Bytes image = name == kNoise[0] ? noise(1024, kNoise[0])
                      : name == kNoise[1] ? noise(4000, kNoise[1])
                                          : qvbench::samplePrint(name);
        it = prints.emplace(name, std::move(image)).first;
    }
    return it->second;
}

// The pass count of the pipeline's last run; the class is checked by its display name, so no
// run-time type information of the module is needed.
std::uint64_t passesOf(ImagingOperator* op) {
    for (char const* name : kPipelines)
        if (op->displayName() == name) return static_cast<DiffusionPipeline*>(op)->lastPassCount();
    return 0;
}

// What the summary table shows, by "pipeline/print/kind": milliseconds per run and passes.
struct Figures {
    double ms = 0;
    std::uint64_t passes = 0;
};
std::map<std::string, Figures> figures;

std::string key(char const* pipeline, char const* printName, char const* kind) {
    return std::string(pipeline) + "/" + printName + "/" + kind;
}

void keep(benchmark::State& state, std::string const& name, double seconds, std::uint64_t passes) {
    state.counters["passes"] = static_cast<double>(passes);
    if (state.iterations() > 0) figures[name] = {1000.0 * seconds / static_cast<double>(state.iterations()), passes};
}

struct Run {
    ImagingOperator* op = nullptr;
    Bytes input, output, orientation, coherence, background;

    Run(char const* pipeline, Bytes const& in) : input(in) {
        if (!library() || !library()->createOperator(&op, pipeline)) return;
        op->setInput("input image", &input);
        op->setOutput("output image", &output);
        op->setOutput("orientation image", &orientation);
        op->setOutput("coherence image", &coherence);
        op->setOutput("segmentated background", &background);
    }
    ~Run() {
        if (op) library()->releaseOperator(op);
    }
};

// Warm runs: the operator is made and run once before timing. With `onePass` the minimal speed is
// infinite, so every run stops after its first pass.
void runPipeline(benchmark::State& state, char const* pipeline, char const* printName, bool onePass) {
    Bytes const& in = print(printName);
    if (in.numChannels() == 0) {
        state.SkipWithError("sample print not readable");
        return;
    }
    Run run(pipeline, in);
    if (!run.op) {
        state.SkipWithError("pipeline is not in the module");
        return;
    }
    if (onePass)
        run.op->parameter(WString("minimal speed"))->objectAs<RealValue>()->value =
            std::numeric_limits<double>::infinity();
    run.op->execute();
    auto const start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        run.op->execute();
        benchmark::DoNotOptimize(run.output.channels[0]->data);
    }
    std::chrono::duration<double> const elapsed = std::chrono::steady_clock::now() - start;
    keep(state, key(pipeline, printName, onePass ? "one pass" : "run"), elapsed.count(), passesOf(run.op));
}

// Cold runs: a fresh operator for each run, so its kernel tables are built inside the timing.
void runCold(benchmark::State& state, char const* pipeline, char const* printName) {
    Bytes const& in = print(printName);
    if (in.numChannels() == 0) {
        state.SkipWithError("sample print not readable");
        return;
    }
    std::chrono::duration<double> elapsed{0};
    std::uint64_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Run run(pipeline, in);
            if (!run.op) {
                state.SkipWithError("pipeline is not in the module");
                return;
            }
            auto const start = std::chrono::steady_clock::now();
            state.ResumeTiming();
            run.op->execute();
            state.PauseTiming();
            elapsed += std::chrono::steady_clock::now() - start;
            passes = passesOf(run.op);
        }
        state.ResumeTiming();
    }
    keep(state, key(pipeline, printName, "cold"), elapsed.count(), passes);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (char const* pipeline : kPipelines)
        for (char const* printName : kPrints) {
            benchmark::RegisterBenchmark(key(pipeline, printName, "run").c_str(),
                                         [=](benchmark::State& s) { runPipeline(s, pipeline, printName, false); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
            benchmark::RegisterBenchmark(key(pipeline, printName, "one pass").c_str(),
                                         [=](benchmark::State& s) { runPipeline(s, pipeline, printName, true); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
            benchmark::RegisterBenchmark(key(pipeline, printName, "cold").c_str(),
                                         [=](benchmark::State& s) { runCold(s, pipeline, printName); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
    // One warm run each: a run on noise takes seconds.
    for (char const* pipeline : kPipelines)
        for (char const* noiseName : kNoise)
            benchmark::RegisterBenchmark(key(pipeline, noiseName, "run").c_str(),
                                         [=](benchmark::State& s) { runPipeline(s, pipeline, noiseName, false); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    std::printf("%s\n", simdDescription().c_str());
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-38s %-6s %10s %7s %12s %10s\n", "pipeline", "print", "run ms", "passes", "ms per pass",
                "cold ms");
    for (char const* pipeline : kPipelines)
        for (char const* printName : kPrints) {
            double const run = figures[key(pipeline, printName, "run")].ms;
            double const one = figures[key(pipeline, printName, "one pass")].ms;
            double const cold = figures[key(pipeline, printName, "cold")].ms;
            std::uint64_t const passes = figures[key(pipeline, printName, "run")].passes;
            if (run <= 0) continue;
            double const perPass = passes > 1 ? (run - one) / static_cast<double>(passes - 1) : run;
            std::printf("%-38s %-6s %10.1f %7llu %12.1f %10.1f\n", pipeline, printName, run,
                        static_cast<unsigned long long>(passes), perPass, cold);
        }

    // Time per pixel of a whole run on noise, in units of the first print's.
    std::printf("\n%-38s %-9s %10s %7s %16s\n", "pipeline", "noise", "run ms", "passes", "per pixel / print");
    for (char const* pipeline : kPipelines) {
        Bytes const& reference = print(kPrints[0]);
        double const printRun = figures[key(pipeline, kPrints[0], "run")].ms;
        for (char const* noiseName : kNoise) {
            Figures const f = figures[key(pipeline, noiseName, "run")];
            if (f.ms <= 0) continue;
            Bytes const& image = print(noiseName);
            double const ratio = printRun <= 0 || reference.numChannels() == 0
                                     ? 0.0
                                     : (f.ms / (double(image.width()) * image.height())) /
                                           (printRun / (double(reference.width()) * reference.height()));
            std::printf("%-38s %-9s %10.1f %7llu %16.2f\n", pipeline, noiseName, f.ms,
                        static_cast<unsigned long long>(f.passes), ratio);
        }
    }
    benchmark::Shutdown();
    return 0;
}
