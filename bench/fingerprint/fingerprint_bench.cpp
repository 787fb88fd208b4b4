// Fingerprint feature extraction per image and comparison per pair of templates, one
// thread: real sample prints (640 x 480; synthetic prints, so labelled, when they are missing), and
// noise and a synthetic print of 2000 x 2000 and 4000 x 4000 pixels. Then the scores
// of two different noise images against each other, by size.

#include "dermalyn/cylinder_sums.h"
#include "dermalyn/fingerprint.h"
#include "imagemodel/cpu_dispatch.h"
#include "support/sample_print.h"
#include "tools/fpgen_render.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Gray {
    // One byte per pixel, row after row, so the vector holds width * height entries.
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
};

constexpr image_window kWhole{0, 0, 0, 0};

// Five fingers, three impressions each, or four synthetic prints where the samples are missing;
// `label` names which.
struct Samples {
    // Impressions of one finger lie next to each other, in the order in which the loader reads
    // them.
    std::vector<Gray> prints;
    char const* label;
};

// Tries fifteen names, 101_1, 101_4, 101_7 up to 105_7, and keeps the prints that could be read.
// The synthetic prints come in only when none was read, so a partial set is neither filled up nor
// mixed, and the one label fits every print in the result.
Samples loadSamples() {
    Samples out{{}, "sample print"};
    for (int finger = 101; finger <= 105; ++finger)
        for (int impression = 1; impression <= 8; impression += 3) {
            // Starts as null so that the delete[] after the read has no effect if the reader
            // leaves it untouched.
            unsigned char* px = nullptr;
            Gray g;
            if (qvbench::readSamplePrint(std::to_string(finger) + "_" + std::to_string(impression), &px, &g.width,
                                         &g.height)) {
                // The pixels are copied because the reader's buffer is freed below. Both factors
                // are widened before they are multiplied, so the product is not formed in int.
                g.pixels.assign(px, px + std::size_t(g.width) * std::size_t(g.height));
                out.prints.push_back(std::move(g));
            }
            // Stands outside the branch, so the buffer is released whether or not the print was
            // kept.
            delete[] px;
        }
    if (out.prints.empty()) {
        out.label = "synthetic print (no sample prints)";
        // The seeds 1 to 4 give four fingers with one impression each, so no two of these prints
        // share a finger.
        for (unsigned seed = 1; seed <= 4; ++seed) {
            fpgen::Finger finger;
            finger.seed = seed;
            fpgen::Impression im;
            out.prints.push_back({fpgen::impress(fpgen::growRidges(finger), finger.size, im), im.width, im.height});
        }
    }
    return out;
}

Samples const& samples() {
    // Loaded on the first call and then kept until the program ends, so references into it stay
    // valid. A benchmark that needs the prints must call this before its timed loop, or the
    // loading is timed too.
    static Samples const s = loadSamples();
    return s;
}

// The standard fixes the sequence of mt19937 for a given seed, so the same side and seed give the
// same image in every run.
Gray uniformNoise(int side, unsigned seed) {
    Gray g{std::vector<unsigned char>(std::size_t(side) * std::size_t(side)), side, side};
    std::mt19937 rng(seed);
    for (auto& v : g.pixels) v = (unsigned char)(rng() & 255);
    return g;
}

// Uniform noise smoothed by a Gaussian of sigma 2 (three box passes), stretched to the
// full grey range.
Gray blurredNoise(int side, unsigned seed) {
    Gray g = uniformNoise(side, seed);
    // The passes work on floats, so nothing is rounded to bytes between them. t is the second
    // buffer that they alternate with.
    std::vector<float> v(g.pixels.begin(), g.pixels.end()), t(v.size());
    int const r = 2;
    // Averages 2r + 1 = 5 neighbours along a row or a column. in and out must be different
    // buffers, since a pass in place would read values it had already averaged.
    auto pass = [&](std::vector<float> const& in, std::vector<float>& out, bool rows) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                float s = 0;
                for (int i = -r; i <= r; ++i) {
                    // Positions past the edge are clamped to it, so the sum has five terms
                    // everywhere. At x = 0 the offsets -2, -1 and 0 all read column 0, which then
                    // counts three times.
                    int const xx = rows ? std::clamp(x + i, 0, side - 1) : x, yy = rows ? y : std::clamp(y + i, 0, side - 1);
                    s += in[std::size_t(yy) * std::size_t(side) + std::size_t(xx)];
                }
                out[std::size_t(y) * std::size_t(side) + std::size_t(x)] = s / (2 * r + 1);
            }
    };
    // Each round goes along the rows from v to t and down the columns from t back to v, so the
    // result is in v whatever the number of rounds.
    for (int k = 0; k < 3; ++k) {
        pass(v, t, true);
        pass(t, v, false);
    }
    auto const [lo, hi] = std::minmax_element(v.begin(), v.end());
    // The smallest value becomes 0 and the largest 255. A value halfway between them gives 127.5,
    // which lround turns into 128.
    for (std::size_t i = 0; i < v.size(); ++i) g.pixels[i] = (unsigned char)std::lround((v[i] - *lo) / (*hi - *lo) * 255);
    return g;
}

// Two impressions of one synthetic finger grown at the size of the image (turned and
// shifted between them), so both templates are full.
Gray const& syntheticPrint(int side, int impression) {
    static std::map<int, std::vector<float>> fingers;
    // Inserting into a std::map leaves references to its other elements valid, so an image
    // returned earlier can still be used after later ones are added.
    static std::map<std::pair<int, int>, Gray> images;
    auto found = images.find({side, impression});
    if (found != images.end()) return found->second;
    // operator[] adds an empty vector for a new side, and an empty vector means that the ridges
    // are still to be grown.
    std::vector<float>& ridges = fingers[side];
    if (ridges.empty()) {
        fpgen::Finger finger;
        finger.seed = 3;
        finger.size = side;
        ridges = fpgen::growRidges(finger);
    }
    fpgen::Impression im;
    im.width = im.height = side;
    // Impression 0 is neither turned nor shifted. Impression 1 is turned by 8 degrees and shifted
    // by 20 and -12, with noise seed 12 in place of 11.
    im.rotationDeg = impression * 8.0;
    im.dx = impression * 20.0;
    im.dy = -impression * 12.0;
    im.noiseSeed = 11u + unsigned(impression);
    return images[{side, impression}] = Gray{fpgen::impress(ridges, side, im), side, side};
}

Gray const& noise(int side, int variant) {
    static std::map<std::pair<int, int>, Gray> images;
    auto found = images.find({side, variant});
    if (found != images.end()) return found->second;
    // The variant goes into the seed, so two variants of one side differ: side 2000 uses 2100 for
    // variant 0 and 2101 for variant 1.
    return images[{side, variant}] = uniformNoise(side, 100u + unsigned(side) + unsigned(variant));
}

// The values serve as benchmark arguments and as indices into kInputNames, so both lists must keep
// the same order.
enum Input { SamplePrint, Noise2000, Print2000, Noise4000, Print4000 };
// The first entry is null because the sample prints take their label from samples(); inputLabel
// must not read it.
char const* const kInputNames[] = {nullptr, "noise 2000", "synthetic print 2000", "noise 4000",
                                   "synthetic print 4000"};

Gray const& input(int which, int variant) {
    switch (which) {
        case Noise2000: return noise(2000, variant);
        case Print2000: return syntheticPrint(2000, variant);
        case Noise4000: return noise(4000, variant);
        case Print4000: return syntheticPrint(4000, variant);
        // SamplePrint ends up here, and the modulo wraps a variant that is past the last print.
        default: return samples().prints[std::size_t(variant) % samples().prints.size()];
    }
}

std::string sizeLabel(Gray const& g) { return std::to_string(g.width) + "x" + std::to_string(g.height); }

// What a row ran on: the samples' own name for them, which says whether they are synthetic.
std::string inputLabel(int which) {
    // The size shown is that of variant 0, even where a row runs over several prints.
    return std::string(which == SamplePrint ? samples().label : kInputNames[which]) + " " + sizeLabel(input(which, 0));
}

void Extraction(benchmark::State& state) {
    int const which = int(state.range(0));
    int const variants = which == SamplePrint ? int(samples().prints.size()) : 1;
    // Fills the caches before the timed loop, so that reading or generating images is not counted
    // as extraction.
    for (int v = 0; v < variants; ++v) input(which, v);
    // One object is used for all iterations, so the time covers calculateFeatures without
    // constructing a Fingerprint.
    Fingerprint f;
    int v = 0, minutiae = 0;
    for (auto _ : state) {
        Gray const& g = input(which, v);
        // Takes the prints in turn, so the time per iteration is an average over them once the
        // loop has gone round.
        v = (v + 1) % variants;
        benchmark::DoNotOptimize(f.calculateFeatures(const_cast<unsigned char*>(g.pixels.data()), g.width, g.height, kWhole));
        // Overwritten in each iteration, so the counter shows the print that was extracted last.
        minutiae = f.numMinutiae();
    }
    state.counters["minutiae"] = minutiae;
    state.SetLabel(inputLabel(which));
}
// DenseRange includes both ends, which gives five rows, one for each Input value.
BENCHMARK(Extraction)->DenseRange(SamplePrint, Print4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void Comparison(benchmark::State& state) {
    int const which = int(state.range(0));
    std::vector<Fingerprint> templates;
    // The large inputs have two variants and so a single pair. With n sample prints there are n(n
    // - 1) / 2 pairs, for example 105 for 15 prints and 6 for 4.
    int const variants = which == SamplePrint ? int(samples().prints.size()) : 2;
    for (int v = 0; v < variants; ++v) {
        Gray const& g = input(which, v);
        // The templates are extracted here, ahead of the timed loop, so the row measures
        // similarity alone.
        templates.emplace_back(const_cast<unsigned char*>(g.pixels.data()), g.width, g.height, kWhole);
    }
    // Every pair of different templates in turn.
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < templates.size(); ++i)
        for (std::size_t j = i + 1; j < templates.size(); ++j) pairs.emplace_back(i, j);
    std::size_t k = 0;
    for (auto _ : state) {
        auto const [i, j] = pairs[k];
        k = (k + 1) % pairs.size();
        benchmark::DoNotOptimize(templates[i].similarity(templates[j]));
    }
    // Taken from the first template only, not summed over the pair.
    state.counters["minutiae"] = templates[0].numMinutiae();
    // Of the first pair: two impressions of one finger for the synthetic prints.
    state.counters["score"] = templates[0].similarity(templates[1]);
    state.SetLabel(inputLabel(which));
}
BENCHMARK(Comparison)->DenseRange(SamplePrint, Print4000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Two different noise images of one size: extraction of both and their score.
void NoiseAgainstNoise(benchmark::State& state) {
    int const side = int(state.range(0));
    bool const blurred = state.range(1) != 0;
    Gray const a = blurred ? blurredNoise(side, 1) : uniformNoise(side, 1);
    Gray const b = blurred ? blurredNoise(side, 2) : uniformNoise(side, 2);
    double score = 0;
    int minutiae = 0;
    for (auto _ : state) {
        // Both objects are built anew in each iteration, so the time covers two extractions, one
        // comparison and the release of both templates. The images themselves were made before the
        // loop.
        Fingerprint fa(const_cast<unsigned char*>(a.pixels.data()), side, side, kWhole);
        Fingerprint fb(const_cast<unsigned char*>(b.pixels.data()), side, side, kWhole);
        score = fa.similarity(fb);
        minutiae = fa.numMinutiae() + fb.numMinutiae();
    }
    state.counters["score"] = score;
    state.counters["minutiae"] = minutiae;
    state.SetLabel(std::string(blurred ? "blurred noise " : "uniform noise ") + std::to_string(side) + "x" +
                   std::to_string(side));
}
// Four sizes times two kinds of noise give eight rows, and each runs its loop body once.
BENCHMARK(NoiseAgainstNoise)
    ->ArgsProduct({{500, 1000, 1500, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The context lines must be added before the benchmarks run, because the reporter prints them
    // ahead of the first row.
    benchmark::AddCustomContext("cpu", quorvex::simdDescription());
    benchmark::AddCustomContext("dermalyn", std::string("cylinder sums ") + dermalyn::cylinderSumsPath() +
                                                ", the rest one portable path (generic four-lane vectors, SSE2 on x86-64)");
    benchmark::AddCustomContext("targets", "extraction <= 2000 ms up to 4000x4000; comparison <= 50000 us, "
                                           "<= 100 us for two sample prints");
    benchmark::AddCustomContext("size limit", std::to_string(Fingerprint::kMaxImageSide) + " pixels a side");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
