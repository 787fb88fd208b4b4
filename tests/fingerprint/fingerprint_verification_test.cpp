// Verification figures on the development prints, optical and synthetic (5 fingers x 8
// impressions each): genuine pairs are all pairs of impressions of one finger, impostor
// pairs all pairs of impressions of different fingers.

#include "dermalyn/fingerprint.h"
#include "fingerprint/verification_metrics.h"
#include "printmatch/bmp_reader.h"
#include "support/sample_prints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Print {
    int finger;
    int impression;
    std::unique_ptr<Fingerprint> features;
};

// The figures reached on a set, as bounds: error rates at most, and at the default threshold of
// printmatch at most one impostor pair in a thousand and at least this share of genuine pairs matching.
struct SampleSetBounds {
    char const* set;
    double maxEer;
    double maxFmr100;
    double genuineMatchAt032;
};

void PrintTo(SampleSetBounds const& b, std::ostream* os) { *os << b.set; }

class SamplePrints : public ::testing::TestWithParam<SampleSetBounds> {
protected:
    void SetUp() override {
        QV_REQUIRE_SAMPLE_SET(GetParam().set);
        for (qvtest::SamplePrint const& p : qvtest::samplePrints(GetParam().set)) {
            std::FILE* f = std::fopen(p.path.c_str(), "rb");
            ASSERT_NE(f, nullptr) << p.path;
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            int const rc = readBitmap(f, &pixels, &w, &h);
            std::fclose(f);
            ASSERT_EQ(rc, BitmapOk) << p.path;
            prints_.push_back({p.finger, p.impression, std::make_unique<Fingerprint>(pixels, w, h, image_window{0, 0, 0, 0})});
            delete[] pixels;
        }
    }

    std::vector<Print> prints_;
};

TEST_P(SamplePrints, MeetTheVerificationTargets) {
    std::vector<Print> const& prints = prints_;
    ASSERT_EQ(prints.size(), 40u);

    std::vector<double> genuine, impostor, firstImpostor;
    for (std::size_t i = 0; i < prints.size(); ++i) {
        ASSERT_GT(prints[i].features->numMinutiae(), 0) << prints[i].finger << "_" << prints[i].impression;
        for (std::size_t j = i + 1; j < prints.size(); ++j) {
            double const s = prints[i].features->similarity(*prints[j].features);
            ASSERT_EQ(s, prints[j].features->similarity(*prints[i].features));
            if (prints[i].finger == prints[j].finger)
                genuine.push_back(s);
            else {
                impostor.push_back(s);
                if (prints[i].impression == 1 && prints[j].impression == 1) firstImpostor.push_back(s);
            }
        }
    }
    ASSERT_EQ(genuine.size(), 140u);
    ASSERT_EQ(impostor.size(), 640u);
    ASSERT_EQ(firstImpostor.size(), 10u);

    fptest::ErrorRates const r = fptest::errorRates(genuine, impostor);
    auto [gmin, gmax] = std::minmax_element(genuine.begin(), genuine.end());
    auto [imin, imax] = std::minmax_element(impostor.begin(), impostor.end());
    std::printf("%s: genuine scores [%.3f, %.3f], impostor scores [%.3f, %.3f]\n", GetParam().set, *gmin, *gmax, *imin, *imax);
    std::printf("EER %.2f%%, FMR100 %.2f%%\n", 100 * r.eer, 100 * r.fmr100);
    for (double t : {0.2, 0.32, 0.5})
        std::printf("threshold %.2f: FMR %.2f%% (first impressions %.0f%%), FNMR %.2f%%\n", t,
                    100 * fptest::falseMatchRate(impostor, t), 100 * fptest::falseMatchRate(firstImpostor, t),
                    100 * fptest::falseNonMatchRate(genuine, t));

    EXPECT_LE(r.eer, GetParam().maxEer + 1e-9);
    EXPECT_LE(r.fmr100, GetParam().maxFmr100 + 1e-9);
    EXPECT_LE(fptest::falseMatchRate(impostor, 0.32), 0.001);
    EXPECT_GE(1 - fptest::falseNonMatchRate(genuine, 0.32), GetParam().genuineMatchAt032);
    // Higher thresholds are stricter, the default of a new template among them.
    EXPECT_LE(fptest::falseMatchRate(impostor, 0.35), 0.001);
    EXPECT_LE(fptest::falseMatchRate(impostor, Fingerprint().matchingThreshold()), 0.001);
}

// Bounds at the figures reached (optical EER 2.8%, FMR100 3.6%, 94% of genuine pairs at 0.32;
// synthetic 2.2%, 2.1%, 98%).
INSTANTIATE_TEST_SUITE_P(BothSets, SamplePrints,
                         ::testing::Values(SampleSetBounds{qvtest::kRealPrints, 0.03, 0.04, 0.92},
                                           SampleSetBounds{qvtest::kSyntheticPrints, 0.025, 0.025, 0.97}),
                         [](auto const& info) { return info.index == 0 ? "Real" : "Synthetic"; });

TEST(VerificationMetrics, EqualErrorAndFmr100OnAKnownSet) {
    // Impostors 0.0 .. 0.99 (100); genuine 0.5 .. 1.49 (100).
    std::vector<double> impostor, genuine;
    for (int i = 0; i < 100; ++i) impostor.push_back(i / 100.0), genuine.push_back(0.5 + i / 100.0);
    fptest::ErrorRates const r = fptest::errorRates(genuine, impostor);
    EXPECT_NEAR(r.eer, 0.25, 0.006);
    // FMR <= 1% needs threshold 0.99: genuine below it are 0.50 .. 0.98.
    EXPECT_NEAR(r.fmr100, 0.49, 1e-9);
}

}  // namespace
