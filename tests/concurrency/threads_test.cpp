// Several threads, each with its own images and operators, share one library object, as a host
// with worker threads does. Under ThreadSanitizer (the concurrency preset) any shared state that
// is touched without order is reported; in every build each result must equal the result of the
// same run on one thread.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/catalogue_run.h"

using namespace qvtest;

namespace {

constexpr int kThreads = 8;

struct Outcome {
    int code = 0;
    std::vector<RawImage> images;       // the raw pixels of every output image, every plane
    std::vector<std::string> overlays;  // every drawing command of every overlay output
};

Outcome runOnce(std::string const& name, std::vector<unsigned char> const& grey, int w, int h) {
    Outcome outcome;
    auto op = create(name.c_str());
    if (!op) return outcome;
    Bound bound;
    bindAll(*op, bound, grey, w, h);
    outcome.code = runCode(*op);
    for (int i = 0; i < op->numOutputs(); ++i) {
        Object* out = op->output(i)->object();
        if (std::optional<RawImage> raw = rawPixels(out)) outcome.images.push_back(std::move(*raw));
        if (std::optional<std::string> text = overlayText(out)) outcome.overlays.push_back(std::move(*text));
    }
    return outcome;
}

// Empty when both runs agree; otherwise where they first part.
std::string difference(Outcome const& got, Outcome const& want) {
    if (got.code != want.code) return "error " + std::to_string(got.code) + " instead of " + std::to_string(want.code);
    if (got.images.size() != want.images.size()) return "another number of output images";
    for (std::size_t k = 0; k < got.images.size(); ++k)
        if (std::string const d = rawDifference(got.images[k], want.images[k]); !d.empty())
            return "output image " + std::to_string(k) + ", " + d;
    if (got.overlays != want.overlays) return "another overlay";
    return {};
}

std::vector<unsigned char> noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> grey(static_cast<std::size_t>(w * h));
    for (auto& g : grey) g = static_cast<unsigned char>(rng());
    return grey;
}

}  // namespace

TEST(Concurrency, EveryCatalogueOperatorRunsOnEightThreadsAsOnOne) {
    int const w = 40, h = 36;
    std::vector<unsigned char> const grey = noise(w, h, 11);
    std::vector<std::string> const names = catalogueNames();
    std::vector<Outcome> expected;
    for (std::string const& name : names) expected.push_back(runOnce(name, grey, w, h));

    // Every thread walks the catalogue from another starting point, so different operators (and
    // their shared palettes, the barcode pool, module loads) overlap in time.
    std::vector<std::vector<std::string>> mismatches(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (std::size_t k = 0; k < names.size(); ++k) {
                std::size_t const i = (k + static_cast<std::size_t>(t) * 7) % names.size();
                if (std::string const d = difference(runOnce(names[i], grey, w, h), expected[i]); !d.empty())
                    mismatches[t].push_back(names[i] + ": " + d);
            }
        });
    for (auto& worker : workers) worker.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::string const& what : mismatches[t]) ADD_FAILURE() << "thread " << t << ": " << what;
}

TEST(Concurrency, ImagesAndLibrariesMadeAndDestroyedOnEightThreads) {
    // The first and last live lookup table build and free the shared palettes; threads racing
    // through that edge once crashed the process.
    std::vector<std::thread> workers;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                ImagingLibrary* own = LibManager::loadLibrary(QV_IMAGING_MODULE);
                if (!own) {
                    ++failures[t];
                    continue;
                }
                for (char const* type : {"unsigned char", "short", "int", "float", "double"}) {
                    AbstractImage* image = nullptr;
                    own->createImage(&image, WString(type));
                    if (!image) {
                        ++failures[t];
                        continue;
                    }
                    std::vector<unsigned char> grey(12, static_cast<unsigned char>(round));
                    image->setGrey(grey.data(), 4, 3);
                    LookupTable table = image->lookupTable();
                    table.setPredefinedTable(8);
                    image->setLookupTable(table);
                    own->deleteObject(image);
                }
                ImagingOperator* op = nullptr;
                if (own->createOperator(&op, WString("Median"))) own->releaseOperator(op);
                own->release();
                delete own;
            }
        });
    for (auto& worker : workers) worker.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}
