// The Gabor orientation and frequency analyser, the three scale-space estimators and the two
// scale-adaptive filters with their defaults, through the plug-in as a host runs them: a first run
// (a fresh operator, which makes its kernels) and a kept run (the same operator again). The analyser
// runs on 512 x 512 ridges and on a 640 x 480 sample print, the others on the print. Target: the
// analyser's kept run on 512 x 512 below 100 ms on one core.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/image.h"
#include "printmatch/bmp_reader.h"
#include "support/bench_host.h"
#include "support/sample_print.h"

using namespace quorvex;

namespace {

constexpr double kAnalyserTargetMs = 100.0;

using Bytes = Image<unsigned char>;

struct Subject {
    char const* displayName;
    // A chosen scale-space estimator ("Adaptive Scale-Space Gabor") and its own smoothing choice.
    char const* scaleChoice;
    bool icSmoothing;
};

Subject const kSubjects[] = {
    {"Orientation And Frequency Estimator", nullptr, false},
    {"Scale Space Estimator", nullptr, false},
    {"Gabor-Based Scale Space Estimator", nullptr, false},
    {"Gabor-Based-IC Scale Space Estimator", nullptr, true},
    {"Adaptive Scale-Space Gabor", "Gabor-Based Scale Space Estimator", false},
    {"Adaptive Scale-Space LoG IC", nullptr, false},
};

Object* choice(ImagingOperator& op, char const* key, char const* name) {
    OperatorProperty* p = op.parameter(WString(key));
    for (int i = 0; p && i < p->numSelectables(); ++i)
        if (auto* o = dynamic_cast<Operator*>(p->selectable(i)); o && o->displayName() == name) return o;
    return nullptr;
}

// A fresh operator with its defaults and the choices a host must make; null when it is not built.
ImagingOperator* make(Subject const& s) {
    ImagingOperator* op = nullptr;
    if (qvbench::library() == nullptr || !qvbench::library()->createOperator(&op, s.displayName)) return nullptr;
    if (s.icSmoothing) op->setParameter("smoothing operator", choice(*op, "smoothing operator", "Average"));
    if (s.scaleChoice) {
        op->setParameter("orientation estimator", choice(*op, "orientation estimator", "Local Orientation"));
        op->setParameter("scale space estimator", choice(*op, "scale space estimator", s.scaleChoice));
    }
    return op;
}

struct Outputs {
    Bytes main, orientation;
    void bind(ImagingOperator& op, Bytes* in) {
        op.setInput("input image", in);
        op.setOutput("output image", &main);
        op.setOutput("orientation image", &orientation);
    }
};

// range(0): subject; range(1): 0 the print, else the side of the ridge image; range(2): 1 kept run.
void Run(benchmark::State& state) {
    Subject const& s = kSubjects[state.range(0)];
    qvbench::PrintInput const& print = qvbench::samplePrintOrRidges();
    Bytes in = state.range(1) == 0 ? print.image : qvbench::concentricRidges(static_cast<int>(state.range(1)));
    bool const kept = state.range(2) == 1;
    std::string const side = std::to_string(state.range(1));
    state.SetLabel(std::string(s.displayName) + ' ' + (state.range(1) == 0 ? print.label : "ridges " + side + 'x' + side) +
                   (kept ? " kept" : " first"));
    Outputs out;
    ImagingOperator* op = make(s);
    if (!op) {
        state.SkipWithError("not in the module");
        return;
    }
    out.bind(*op, &in);
    if (kept) op->execute();
    for (auto _ : state) {
        if (!kept) {
            state.PauseTiming();
            qvbench::library()->releaseOperator(op);
            op = make(s);
            out.bind(*op, &in);
            state.ResumeTiming();
        }
        op->execute();
        benchmark::DoNotOptimize(out.main.channels[0]->data);
    }
    state.SetItemsProcessed(state.iterations() * in.width() * in.height());
    qvbench::library()->releaseOperator(op);
}

void arguments(benchmark::internal::Benchmark* b) {
    for (int kept : {0, 1}) {
        b->Args({0, 512, kept});
        for (int subject = 0; subject < static_cast<int>(std::size(kSubjects)); ++subject) b->Args({subject, 0, kept});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Run)->Apply(arguments);

}  // namespace

int main(int argc, char** argv) {
    std::printf("%s\n", simdDescription().c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qvbench::TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double const kept = reporter.time("Run/0/512/1");
    if (kept <= 0.0) return 0;
    std::printf("Orientation And Frequency Estimator, 512x512, kept run: %.1f ms (target below %.0f ms): %s\n", kept,
                kAnalyserTargetMs, kept < kAnalyserTargetMs ? "met" : "MISSED");
    return kept < kAnalyserTargetMs ? 0 : 1;
}
