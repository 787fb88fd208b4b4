// Display conversion and mirror padding, each beside a plain memcpy of the same pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "imagemodel/image.h"
#include "imagemodel/mirror.h"

namespace {

using namespace quorvex;

constexpr int kSide = 2048;
constexpr int kBorder = 16;

// Built on the first call and shared afterwards, so toGrey and the memcpy beside it read the same
// pixels. The values from -500 to 3000 reach far beyond the byte range on both sides.
Image<float> const& floatImage() {
    static Image<float> const image = [] {
        Image<float> made(1, kSide, kSide, 0.0f);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> values(-500.0f, 3000.0f);
        for (int i = 0; i < made.channels[0]->size; ++i) made.channels[0]->data[i] = values(random);
        return made;
    }();
    return image;
}

// Made once by the lambda and const from then on, so a benchmark that changes the plane must work
// on its own copy.
ImageChannel<unsigned char> const& bytePlane() {
    static ImageChannel<unsigned char> const plane = [] {
        ImageChannel<unsigned char> made(kSide, kSide);
        std::mt19937 random(2);
        for (int i = 0; i < made.size; ++i) made.data[i] = static_cast<unsigned char>(random());
        return made;
    }();
    return plane;
}

void copyBytes(benchmark::State& state, void const* source, std::size_t bytes) {
    // Filling the target writes to its memory before the loop, so the first timed copy does not
    // pay for mapping fresh pages.
    std::vector<unsigned char> target(bytes, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source, bytes);
        // Together with ClobberMemory this makes the compiler assume that the copied bytes are
        // read, so it cannot drop the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_MemcpyFloatImage(benchmark::State& state) {
    auto const& plane = *floatImage().channels[0];
    // size counts pixels, hence the factor: 2048 * 2048 floats of 4 bytes are 16 MiB.
    copyBytes(state, plane.data, static_cast<std::size_t>(plane.size) * sizeof(float));
}

void BM_ToGreyFloatImage(benchmark::State& state) {
    auto const& image = floatImage();
    // The output is one byte per pixel, 4 MiB, while the memcpy it is measured against moves the
    // 16 MiB of the float input.
    std::vector<unsigned char> grey(static_cast<std::size_t>(kSide) * kSide, 1);
    for (auto _ : state) {
        image.toGrey(grey.data());
        benchmark::DoNotOptimize(grey.data());
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyBytePlane(benchmark::State& state) {
    auto const& plane = bytePlane();
    copyBytes(state, plane.data, static_cast<std::size_t>(plane.size));
}

// The padding kernel alone, into storage made once.
void BM_MirrorPadBytePlane(benchmark::State& state) {
    auto const& plane = bytePlane();
    // The border is added on both sides: 2048 + 2 * 16 = 2080.
    int const paddedSide = kSide + 2 * kBorder;
    std::vector<unsigned char> padded(static_cast<std::size_t>(paddedSide) * paddedSide, 1);
    for (auto _ : state) {
        mirrorPad(plane.data, kSide, kSide, kSide, padded.data(), paddedSide, kBorder, kBorder, kBorder, kBorder);
        benchmark::DoNotOptimize(padded.data());
        benchmark::ClobberMemory();
    }
}

// addBorder as filters call it: new storage for the padded plane each time.
void BM_AddBorderBytePlane(benchmark::State& state) {
    // A channel object of its own, because addBorder changes the plane it is called on and the
    // shared one is const.
    ImageChannel<unsigned char> plane(bytePlane());
    Rect<int> const border(kBorder, kBorder, kBorder, kBorder);
    for (auto _ : state) {
        plane.addBorder(border);
        benchmark::DoNotOptimize(plane.data);
        // Taking the border off again is kept out of the time. It has to happen in every
        // iteration, or the next addBorder would start from a plane that is already padded.
        state.PauseTiming();
        plane.removeBorder();
        state.ResumeTiming();
    }
}

// Medians of several runs: the ratios should not hang on one disturbed run.
#define QV_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true)
// The macro registers each function under its own name, and these names are what main passes to
// printRatio.
QV_BENCH(BM_MemcpyFloatImage);
QV_BENCH(BM_ToGreyFloatImage);
QV_BENCH(BM_MemcpyBytePlane);
QV_BENCH(BM_MirrorPadBytePlane);
QV_BENCH(BM_AddBorderBytePlane);

// Console output as usual, and the times kept for the summary of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one time per benchmark for the ratios. A median always replaces what is stored, while
    // the time of a single run is taken only as long as no median is known for that name.
    void ReportRuns(std::vector<Run> const& runs) override {
        for (auto const& run : runs) {
            bool const median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            std::string const& name = run.run_name.function_name;
            if (median || (run.run_type == Run::RT_Iteration && !medians.count(name))) times[name] = run.GetAdjustedRealTime();
            if (median) medians.insert(name);
        }
        // Passes the runs on to the base class, without which nothing would appear on the console.
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by the bare function name, without the suffixes that the library adds for arguments or
    // repetitions.
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

// Prints nothing if either time is absent, for example when a command line filter left that
// benchmark out. Both times are in microseconds, so the unit cancels: 3000 over 2000 prints 1.50.
void printRatio(RatioReporter const& reporter, char const* what, char const* base, char const* label) {
    auto const w = reporter.times.find(what), b = reporter.times.find(base);
    if (w == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("ratio %-45s %.2f x memcpy (target <= 2)\n", label, w->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The ratios can be formed only after the run, when the reporter holds the times.
    printRatio(reporter, "BM_ToGreyFloatImage", "BM_MemcpyFloatImage", "toGrey, 2048x2048 float");
    printRatio(reporter, "BM_MirrorPadBytePlane", "BM_MemcpyBytePlane", "mirrorPad by 16, 2048x2048 bytes");
    printRatio(reporter, "BM_AddBorderBytePlane", "BM_MemcpyBytePlane", "addBorder by 16, 2048x2048 bytes");
    return 0;
}
