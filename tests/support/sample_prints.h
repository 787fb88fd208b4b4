#pragma once

// The sample print sets beside the repository (`../shared/data/<set>`): 5 fingers (101 to 105) x 8
// impressions, `NNN_I.bmp`. A test that reads them starts with QV_REQUIRE_SAMPLE_SET(set): when the
// set is missing or incomplete it skips, naming the folder, or fails when QV_REQUIRE_DATA=1 (CI),
// so a run without the data cannot pass as one that checked it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

inline constexpr char const* kRealPrints = "fingerprints";
inline constexpr char const* kSyntheticPrints = "fingerprints-synthetic";
inline constexpr char const* kSamplePrintSets[] = {kRealPrints, kSyntheticPrints};

struct SamplePrint {
    int finger;
    int impression;
    std::string path;
};

inline std::string sampleFolder(char const* set) { return std::string(QV_DATA_DIR) + "/" + set; }

// The 40 prints of a set, finger by finger, whether present or not.
inline std::vector<SamplePrint> samplePrints(char const* set) {
    std::vector<SamplePrint> prints;
    for (int finger = 101; finger <= 105; ++finger)
        for (int impression = 1; impression <= 8; ++impression)
            prints.push_back({finger, impression,
                              sampleFolder(set) + "/" + std::to_string(finger) + "_" + std::to_string(impression) + ".bmp"});
    return prints;
}

// True when QV_REQUIRE_DATA asks for the data (any value but empty or "0").
inline bool sampleDataRequired() {
    char const* v = std::getenv("QV_REQUIRE_DATA");
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// Empty when every print of the set is a regular file; otherwise what is missing, naming the folder.
inline std::string missingSamplePrints(char const* set) {
    std::string const folder = sampleFolder(set);
    if (!std::filesystem::is_directory(folder)) return "sample prints not found: no folder " + folder;
    std::vector<SamplePrint> const all = samplePrints(set);
    int missing = 0;
    std::string first;
    for (SamplePrint const& p : all)
        if (!std::filesystem::is_regular_file(p.path)) {
            if (missing++ == 0) first = std::filesystem::path(p.path).filename().string();
        }
    if (missing == 0) return {};
    return "sample prints incomplete in " + folder + ": " + std::to_string(missing) + " of " +
           std::to_string(all.size()) + " missing (first " + first + ")";
}

}  // namespace qvtest

// Skips the current test (or fails it under QV_REQUIRE_DATA=1) unless the whole set is present.
// For a TEST body or a fixture's SetUp.
#define QV_REQUIRE_SAMPLE_SET(set)                                                                  \
    do {                                                                                            \
        std::string const qv_missing_prints = ::qvtest::missingSamplePrints(set);                    \
        if (!qv_missing_prints.empty()) {                                                           \
            if (::qvtest::sampleDataRequired()) FAIL() << qv_missing_prints << " (QV_REQUIRE_DATA is set)"; \
            GTEST_SKIP() << qv_missing_prints;                                                      \
        }                                                                                           \
    } while (0)
