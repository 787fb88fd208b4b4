// Verification figures on the real sample prints (5 fingers x 8 impressions):
// genuine pairs are all pairs of impressions of one finger, impostor pairs all pairs
// of impressions of different fingers.

#include "dermalyn/fingerprint.h"
#include "fingerprint/verification_metrics.h"
#include "printmatch/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Print {
    int finger;
    int impression;
    std::unique_ptr<Fingerprint> features;
};

class RealPrints : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string const dir = QV_DATA_DIR "/fingerprints/";
        if (!std::filesystem::is_directory(dir)) return;
        for (int finger = 101; finger <= 105; ++finger)
            for (int impression = 1; impression <= 8; ++impression) {
                std::string const path = dir + std::to_string(finger) + "_" + std::to_string(impression) + ".bmp";
                std::FILE* f = std::fopen(path.c_str(), "rb");
                ASSERT_NE(f, nullptr) << path;
                unsigned char* pixels = nullptr;
                int w = 0, h = 0;
                int const rc = readBitmap(f, &pixels, &w, &h);
                std::fclose(f);
                ASSERT_EQ(rc, BitmapOk) << path;
                prints_.push_back({finger, impression, std::make_unique<Fingerprint>(pixels, w, h, image_window{0, 0, 0, 0})});
                delete[] pixels;
            }
    }
    static void TearDownTestSuite() { prints_.clear(); }

    void SetUp() override {
        if (prints_.empty()) GTEST_SKIP() << "sample prints not present";
    }

    static inline std::vector<Print> prints_;
};

TEST_F(RealPrints, MeetTheVerificationTargets) {
    std::vector<double> genuine, impostor, firstImpostor;
    for (std::size_t i = 0; i < prints_.size(); ++i) {
        ASSERT_GT(prints_[i].features->numMinutiae(), 0);
        for (std::size_t j = i + 1; j < prints_.size(); ++j) {
            double const s = prints_[i].features->similarity(*prints_[j].features);
            ASSERT_EQ(s, prints_[j].features->similarity(*prints_[i].features));
            if (prints_[i].finger == prints_[j].finger)
                genuine.push_back(s);
            else {
                impostor.push_back(s);
                if (prints_[i].impression == 1 && prints_[j].impression == 1) firstImpostor.push_back(s);
            }
        }
    }
    ASSERT_EQ(genuine.size(), 140u);
    ASSERT_EQ(impostor.size(), 640u);
    ASSERT_EQ(firstImpostor.size(), 10u);

    fptest::ErrorRates const r = fptest::errorRates(genuine, impostor);
    auto [gmin, gmax] = std::minmax_element(genuine.begin(), genuine.end());
    auto [imin, imax] = std::minmax_element(impostor.begin(), impostor.end());
    std::printf("genuine scores [%.3f, %.3f], impostor scores [%.3f, %.3f]\n", *gmin, *gmax, *imin, *imax);
    std::printf("EER %.2f%%, FMR100 %.2f%%\n", 100 * r.eer, 100 * r.fmr100);
    for (double t : {0.32, 0.35})
        std::printf("threshold %.2f: FMR %.2f%% (first impressions %.0f%%), FNMR %.2f%%\n", t,
                    100 * fptest::falseMatchRate(impostor, t), 100 * fptest::falseMatchRate(firstImpostor, t),
                    100 * fptest::falseNonMatchRate(genuine, t));

    // Guards the figures reached (EER 2.8%, FMR100 5.0%) with the bound of 5% for both.
    EXPECT_LE(r.eer, 0.05 + 1e-9);
    EXPECT_LE(r.fmr100, 0.05 + 1e-9);
    EXPECT_LE(fptest::falseMatchRate(impostor, 0.32), 0.01);
    EXPECT_LE(fptest::falseMatchRate(impostor, 0.35), 0.01);
    // The default threshold of a new template is a working one.
    EXPECT_LE(fptest::falseMatchRate(impostor, Fingerprint().matchingThreshold()), 0.01);
}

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
