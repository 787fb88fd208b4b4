// The pattern generators, the vector field, scale by two, the Hough transform, the Gaussian pyramid
// and the byte equalizer as a host runs them (module loaded, operator created by display name,
// execute on bound images), beside the peer library's nearest counterparts on the same image.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "generators/peer.h"
#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/image.h"
#include "support/bench_host.h"

using namespace quorvex;

namespace genbench {

namespace {

using qvbench::library;

// The sparse image holds only 0 and 255, so this value parts its dark pixels from its bright ones.
constexpr int kHoughThreshold = 128;

// Noise for the filters; for the Hough transform a sparse edge image (about 3% bright pixels, as an
// edge detector leaves them), since its cost grows with the bright pixels.
std::vector<unsigned char> bytes(int side, bool sparse) {
    // Fixed seeds make the bytes the same in each call, so our operator and its peer get equal
    // input. In the sparse case one draw in 32 is bright on average, about 8192 of the 262144
    // pixels at side 512.
    std::mt19937 rng(sparse ? 7 : 42);
    std::vector<unsigned char> out(static_cast<std::size_t>(side) * side);
    for (auto& b : out) b = sparse ? (rng() % 32 == 0 ? 255 : 0) : static_cast<unsigned char>(rng());
    return out;
}

// The vector must hold side * side bytes, as the image has one channel of just that size.
Image<unsigned char> imageOf(std::vector<unsigned char> const& pixels, int side) {
    Image<unsigned char> image(1, side, side, 0);
    std::copy(pixels.begin(), pixels.end(), image.channels[0]->data);
    return image;
}

// Searches the values that a parameter offers for the one with this display name. The result is
// null if the operator has no such parameter or no value matches. The cast requires that the
// selectable values are operators.
Object* choice(ImagingOperator& op, char const* key, char const* name) {
    OperatorProperty* p = op.parameter(WString(key));
    for (int i = 0; p && i < p->numSelectables(); ++i)
        if (static_cast<Operator*>(p->selectable(i))->displayName() == name) return p->selectable(i);
    return nullptr;
}

struct Work {
    char const* name;  // the operator's display name
    int side;          // of the input, or of the generated image
    bool sparse;
    bool hasPeer;
    // Read only where hasPeer is true; the other rows carry ScaleTwo as a filler.
    PeerWork peer;
};

// The index of a row is the benchmark argument for both sides and the key by which main pairs
// their times.
Work const kWork[] = {
    {"Scale x 2", 1024, false, true, PeerWork::ScaleTwo},
    {"Hough Transformation", 512, true, true, PeerWork::Hough},
    {"Gaussian Pyramid", 2048, false, true, PeerWork::PyramidDown},
    {"Frequence Equalizer (Byte)", 1024, false, false, PeerWork::ScaleTwo},
    {"Vector Field Generator", 1024, false, false, PeerWork::ScaleTwo},
    {"Ring Pattern Generator", 1024, false, false, PeerWork::ScaleTwo},
    {"2D-Wave Generator", 256, false, false, PeerWork::ScaleTwo},
    {"1D-Wave Generator", 512, false, false, PeerWork::ScaleTwo},
};

void BM_Ours(benchmark::State& state) {
    Work const& w = kWork[state.range(0)];
    ImagingOperator* op = nullptr;
    // The null test comes first, so a module that failed to load ends in a skipped row and not in
    // a call through a null pointer.
    if (!library() || !library()->createOperator(&op, w.name)) {
        state.SkipWithError("module or operator missing");
        return;
    }
    std::vector<unsigned char> const pixels = bytes(w.side, w.sparse);
    Image<unsigned char> in = imageOf(pixels, w.side), maps = imageOf(pixels, w.side), out;
    Image<int> matrix;
    IntValue side(w.side);
    // A std::string, so that the comparisons below look at the characters and not at pointers.
    std::string const name = w.name;
    if (op->numInputs() > 0) op->setInput("input image", &in);
    if (name == "Vector Field Generator") {
        // A ridge image's orientation drifts slowly; its coherence is noise here.
        for (int y = 0; y < w.side; ++y)
            for (int x = 0; x < w.side; ++x)
                maps.channels[0]->data[y * w.side + x] = static_cast<unsigned char>(1 + (x + y) / 8 % 180);
        // The orientations run from 1 to 180 and change by one every 8 pixels: x + y = 0 gives 1,
        // 1439 gives 180, and 1440 starts again at 1.
        op->setInput("orientation image", &maps);
        op->setInput("coherence image", &in);
    } else if (name == "Hough Transformation") {
        op->setOutput("hough matrix", &matrix);
    } else if (name == "Frequence Equalizer (Byte)") {
        op->setParameter("pre-smoothing operator", choice(*op, "pre-smoothing operator", "Binomial (Byte)"));
        op->setParameter("low-pass operator", choice(*op, "low-pass operator", "Binomial (Byte)"));
    } else if (name == "Ring Pattern Generator") {
        op->setParameter("image width", &side);
        op->setParameter("image height", &side);
    }
    // The name is asked of the operator because it is not the same text for all of them, while the
    // first output is the one bound here.
    op->setOutput(op->output(0)->name(), &out);
    for (auto _ : state) {
        op->execute();
        benchmark::DoNotOptimize(out.channels[0]->data);
    }
    // Released while the images and the side value bound to it still exist, as these locals go
    // only at the end of the function.
    library()->releaseOperator(op);
    state.SetLabel(w.name);
}

#ifdef QV_BENCH_OPENCV
void BM_Peer(benchmark::State& state) {
    Work const& w = kWork[state.range(0)];
    std::vector<unsigned char> const pixels = bytes(w.side, w.sparse);
    for (auto _ : state) {
        runPeer(w.peer, pixels, w.side, w.side, kHoughThreshold);
        // The peer's result stays inside runPeer, so there is no pointer to hand to DoNotOptimize.
        // Allocating that result is part of the measured time.
        benchmark::ClobberMemory();
    }
    state.SetLabel(w.name);
}
#endif

// Registers one benchmark per row of kWork. Of the five repetitions only the aggregates are
// reported, and main reads the median.
void ours(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(std::size(kWork)); ++i) b->Arg(i);
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// Passes on the index in kWork and does not renumber, so BM_Peer/1 is the counterpart of BM_Ours/1
// even when rows between are left out.
void peers(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(std::size(kWork)); ++i)
        if (kWork[i].hasPeer) b->Arg(i);
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Ours)->Apply(ours);
#ifdef QV_BENCH_OPENCV
BENCHMARK(BM_Peer)->Apply(peers);
#endif

}  // namespace
}  // namespace genbench

int main(int argc, char** argv) {
    if (!qvbench::initializeInterleaved(argc, argv)) return 1;
    std::printf("code path: %s\n", quorvex::simdDescription().c_str());
    qvbench::TimeCollector times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    std::printf("\nours / peer (median times, one thread; the peers do related, not identical, work)\n");
    for (int i = 0; i < static_cast<int>(std::size(genbench::kWork)); ++i) {
        std::string const arg = std::to_string(i);
        double const ours = times.median("BM_Ours/" + arg), peer = times.median("BM_Peer/" + arg);
        // Prints a ratio only if both medians are positive, which also keeps the division below
        // from a zero divisor.
        if (ours <= 0 || peer <= 0) continue;
        // A ratio above 1 means that ours took longer: 3 ms against 2 ms prints 1.50.
        std::printf("  %-28s %4d^2  %8.3f ms / %8.3f ms = %5.2f\n", genbench::kWork[i].name, genbench::kWork[i].side,
                    ours, peer, ours / peer);
    }
    return 0;
}
