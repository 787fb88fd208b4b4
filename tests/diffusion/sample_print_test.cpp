// Both diffusion pipelines with their defaults on every shared sample print: the passes each run
// makes and a hash of the four output images, held against the values the pipelines gave before
// their passes were bounded. A bound that cut a real print's run short, or any change of a pixel,
// shows here.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "diffusion/scripted_stage.h"
#include "printmatch/bmp_reader.h"
#include "support/host.h"

using namespace qvtest;
using namespace difftest;

namespace {

// Passes and output hash of one pipeline on one print.
struct Result {
    std::uint64_t passes;
    std::uint64_t hash;
};

struct Expected {
    char const* folder;
    char const* print;
    Result fast;      // "Fast Anisotropic Diffusion"
    Result adaptive;  // "Scale-Adapted Anisotropic Diffusion"
};

// clang-format off
Expected const kExpected[] = {
#include "diffusion/sample_print_results.inc"
};
// clang-format on

// FNV-1a over the size and pixels of each image in turn.
std::uint64_t hashOf(std::vector<Bytes const*> const& images) {
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (Bytes const* image : images) {
        add(static_cast<std::uint64_t>(image->numChannels()));
        add(static_cast<std::uint64_t>(image->width()));
        add(static_cast<std::uint64_t>(image->height()));
        for (ImageChannel<unsigned char> const* c : image->channels)
            for (int i = 0; i < c->size; ++i) add(c->data[i]);
    }
    return h;
}

Bytes readPrint(std::string const& path) {
    Bytes image;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return image;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    if (readBitmap(f, &px, &w, &h) == BitmapOk) image.setGrey(px, w, h);
    delete[] px;
    std::fclose(f);
    return image;
}

// A run of the pipeline with its own stages; the orientation member is run through a stage that
// counts its runs, one per pass.
Result runPipeline(char const* name, Bytes const& print) {
    OperatorPtr op = create(name);
    if (!op) return {0, 0};
    auto* estimator = op->parameter(WString("orientation operator"))->objectAs<ImagingOperator>();
    ScriptedStage counted({"input image"}, {"orientation image", "coherence image"}, [estimator](ScriptedStage& s) {
        estimator->setInput("input image", &s.in("input image"));
        estimator->setOutput("orientation image", &s.out("orientation image"));
        estimator->setOutput("coherence image", &s.out("coherence image"));
        estimator->execute();
    });
    op->setParameter("orientation operator", &counted);
    Bytes input(print), output, orientation, coherence, background;
    op->setInput("input image", &input);
    op->setOutput("output image", &output);
    op->setOutput("orientation image", &orientation);
    op->setOutput("coherence image", &coherence);
    op->setOutput("segmentated background", &background);
    op->execute();
    return {static_cast<std::uint64_t>(counted.runs), hashOf({&output, &orientation, &coherence, &background})};
}

class DiffusionOnSamplePrints : public testing::TestWithParam<Expected> {};

TEST_P(DiffusionOnSamplePrints, MakeTheirPassesAndPixels) {
    Expected const& e = GetParam();
    std::string const folder = std::string(QV_DATA_DIR) + "/" + e.folder;
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no sample prints in " << folder;
    Bytes const print = readPrint(folder + "/" + e.print + ".bmp");
    ASSERT_GT(print.numChannels(), 0) << folder << "/" << e.print << ".bmp not readable";
    Result const fast = runPipeline("Fast Anisotropic Diffusion", print);
    Result const adaptive = runPipeline("Scale-Adapted Anisotropic Diffusion", print);
    // The table's line for this print as this build gives it, to show what changed.
    char line[160];
    std::snprintf(line, sizeof line, "{\"%s\", \"%s\", {%llu, 0x%016llxull}, {%llu, 0x%016llxull}}", e.folder,
                  e.print, static_cast<unsigned long long>(fast.passes), static_cast<unsigned long long>(fast.hash),
                  static_cast<unsigned long long>(adaptive.passes), static_cast<unsigned long long>(adaptive.hash));
    EXPECT_EQ(fast.passes, e.fast.passes) << line;
    EXPECT_EQ(fast.hash, e.fast.hash) << line;
    EXPECT_EQ(adaptive.passes, e.adaptive.passes) << line;
    EXPECT_EQ(adaptive.hash, e.adaptive.hash) << line;
}

// Under the sanitizers, where a run costs many times as much, one impression of each finger.
std::vector<Expected> checkedPrints() {
    std::vector<Expected> prints;
    for (Expected const& e : kExpected)
        if (QV_EVERY_PRINT || std::string(e.print).back() == '1') prints.push_back(e);
    return prints;
}

INSTANTIATE_TEST_SUITE_P(Prints, DiffusionOnSamplePrints, testing::ValuesIn(checkedPrints()),
                         [](testing::TestParamInfo<Expected> const& info) {
                             std::string name = std::string(info.param.folder) + "_" + info.param.print;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
