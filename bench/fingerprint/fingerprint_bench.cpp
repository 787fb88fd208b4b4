// Feature extraction per 640x480 print and comparison per pair, one thread.
// Uses the real sample prints when present, synthetic impressions otherwise.

#include "dermalyn/fingerprint.h"
#include "printmatch/bmp_reader.h"
#include "tools/fpgen_render.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Gray {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
};

std::vector<Gray> loadPrints() {
    std::vector<Gray> out;
    for (int finger = 101; finger <= 105; ++finger)
        for (int impression = 1; impression <= 8; impression += 3) {
            std::string const path =
                QV_DATA_DIR "/fingerprints/" + std::to_string(finger) + "_" + std::to_string(impression) + ".bmp";
            std::FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) continue;
            unsigned char* px = nullptr;
            Gray g;
            if (readBitmap(f, &px, &g.width, &g.height) == BitmapOk) {
                g.pixels.assign(px, px + std::size_t(g.width) * std::size_t(g.height));
                out.push_back(std::move(g));
            }
            delete[] px;
            std::fclose(f);
        }
    if (out.empty())
        for (unsigned seed = 1; seed <= 4; ++seed) {
            fpgen::Finger finger;
            finger.seed = seed;
            fpgen::Impression im;
            out.push_back({fpgen::impress(fpgen::growRidges(finger), finger.size, im), im.width, im.height});
        }
    return out;
}

std::vector<Gray> const& prints() {
    static std::vector<Gray> const p = loadPrints();
    return p;
}

void FeatureExtraction(benchmark::State& state) {
    std::vector<Gray> images = prints();
    std::size_t i = 0;
    Fingerprint f;
    for (auto _ : state) {
        Gray& g = images[i++ % images.size()];
        benchmark::DoNotOptimize(f.calculateFeatures(g.pixels.data(), g.width, g.height, image_window{0, 0, 0, 0}));
    }
    state.SetLabel(std::to_string(images.front().width) + "x" + std::to_string(images.front().height));
}
BENCHMARK(FeatureExtraction)->Unit(benchmark::kMillisecond);

void Comparison(benchmark::State& state) {
    std::vector<Gray> images = prints();
    std::vector<Fingerprint> templates;
    for (Gray& g : images) templates.emplace_back(g.pixels.data(), g.width, g.height, image_window{0, 0, 0, 0});
    std::size_t i = 0, j = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(templates[i].similarity(templates[j]));
        if (++j == templates.size()) j = 0, i = (i + 1) % templates.size();
    }
}
BENCHMARK(Comparison)->Unit(benchmark::kMicrosecond);

}  // namespace
