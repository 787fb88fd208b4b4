// "Simple Pixel Transformer" (threshold) and "Dyadic Simple Operator" (add) on 2048x2048 bytes,
// through the plug-in as a host runs them, next to a plain loop doing the same work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <random>

#include "foundation/imaging_operator_default.h"
#include "foundation/lib_manager.h"
#include "support/bench_host.h"
#include "imagemodel/image.h"
#include "plugin/imaging_functor.h"

using namespace quorvex;

namespace {

constexpr int kSide = 2048;

using qvbench::library;

// The generator is seeded per call, so equal seeds give equal bytes: the operator and the plain
// loop of a pair work on identical input. Each pixel keeps the low 8 bits of one draw.
Image<unsigned char> noise(unsigned seed) {
    Image<unsigned char> image(1, kSide, kSide, 0);
    std::mt19937 rng(seed);
    for (int i = 0; i < image.channels[0]->size; ++i) image.channels[0]->data[i] = static_cast<unsigned char>(rng());
    return image;
}

ImagingOperator* make(char const* name) {
    ImagingOperator* op = nullptr;
    library()->createOperator(&op, name);
    return op;
}

// Walks the objects that the parameter offers and returns the first whose display name matches, or
// null when none does. The cast is unchecked, so this may only be used on parameters whose
// selectable objects are all Operators.
Object* choice(ImagingOperator* op, char const* key, char const* name) {
    OperatorProperty* p = op->parameter(WString(key));
    for (int i = 0; i < p->numSelectables(); ++i)
        if (static_cast<Operator*>(p->selectable(i))->displayName() == name) return p->selectable(i);
    return nullptr;
}

void Threshold_Operator(benchmark::State& state) {
    Image<unsigned char> in = noise(1), out(1, kSide, kSide, 0);
    ImagingOperator* op = make("Simple Pixel Transformer");
    op->setParameter("transform functor", choice(op, "transform functor", "Threshold Functor"));
    op->setInput("input image", &in);
    op->setOutput("output image", &out);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(out.channels[0]->data);
    }
    // The images are locals declared before the operator, so releasing it here happens while the
    // images bound to it still exist.
    library()->releaseOperator(op);
}

void Threshold_PlainLoop(benchmark::State& state) {
    Image<unsigned char> in = noise(1), out(1, kSide, kSide, 0);
    unsigned char const* src = in.channels[0]->data;
    unsigned char* dst = out.channels[0]->data;
    std::size_t const n = static_cast<std::size_t>(in.channels[0]->size);
    for (auto _ : state) {
        // The comparison is strict: a pixel of 128 becomes 0 and one of 129 becomes 255.
        for (std::size_t i = 0; i < n; ++i) dst[i] = src[i] > 128 ? 255 : 0;
        benchmark::DoNotOptimize(dst);
        // Passing `dst` above only keeps the pointer alive. The clobber makes the compiler treat
        // the written bytes as observed, so it cannot drop the stores or merge them across
        // iterations.
        benchmark::ClobberMemory();
    }
}

void Add_Operator(benchmark::State& state) {
    // Different seeds keep the two operands from being the same image; Add_PlainLoop uses the same
    // pair.
    Image<unsigned char> a = noise(1), b = noise(2), out(1, kSide, kSide, 0);
    ImagingOperator* op = make("Dyadic Simple Operator");
    op->setParameter("dyadic functor", choice(op, "dyadic functor", "Add"));
    op->setInput("first input image", &a);
    op->setInput("second input image", &b);
    op->setOutput("output image", &out);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(out.channels[0]->data);
    }
    library()->releaseOperator(op);
}

void Add_PlainLoop(benchmark::State& state) {
    Image<unsigned char> a = noise(1), b = noise(2), out(1, kSide, kSide, 0);
    unsigned char const* pa = a.channels[0]->data;
    unsigned char const* pb = b.channels[0]->data;
    unsigned char* dst = out.channels[0]->data;
    std::size_t const n = static_cast<std::size_t>(a.channels[0]->size);
    for (auto _ : state) {
        // The operands promote to int before the addition, so the sum can pass 255 and be clamped:
        // 200 + 100 gives 300 and is stored as 255, where byte arithmetic would wrap to 44.
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(std::min(pa[i] + pb[i], 255));
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}

// main() finds the results by these function names, joining "Threshold" or "Add" with "_Operator"
// and "_PlainLoop", so a renamed function must be renamed there too.
BENCHMARK(Threshold_Operator)->Unit(benchmark::kMicrosecond);
BENCHMARK(Threshold_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(Add_Operator)->Unit(benchmark::kMicrosecond);
BENCHMARK(Add_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

// Prints operator time over plain-loop time for each pair after the table.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qvbench::TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (char const* pair : {"Threshold", "Add"}) {
        std::string const name(pair);
        double const op = reporter.time(name + "_Operator");
        double const plain = reporter.time(name + "_PlainLoop");
        // The guard avoids a division by zero when no plain-loop time was recorded, for example
        // because a filter left it out.
        if (plain > 0) std::printf("%s: operator / plain loop = %.2f\n", pair, op / plain);
    }
    benchmark::Shutdown();
    return 0;
}
