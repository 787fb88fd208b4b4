#include "dermalyn/fingerprint.h"
#include "tools/fpgen_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr image_window kWhole = {0, 0, 0, 0};

struct Gray {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
};

// Small synthetic fingers, grown once: growth dominates the cost of these tests.
std::vector<float> const& finger(unsigned seed) {
    static std::vector<float> cache[3];
    std::vector<float>& f = cache[seed % 3];
    if (f.empty()) {
        fpgen::Finger pattern;
        pattern.seed = seed;
        pattern.size = 320;
        pattern.iterations = 8;
        f = fpgen::growRidges(pattern);
    }
    return f;
}

Gray impression(unsigned seed, double rotation = 0, double dx = 0, double dy = 0, unsigned noise = 5) {
    fpgen::Impression im;
    im.width = 288;
    im.height = 320;
    im.rotationDeg = rotation;
    im.dx = dx;
    im.dy = dy;
    im.noiseSeed = noise;
    return {fpgen::impress(finger(seed), 320, im), im.width, im.height};
}

struct MinutiaRecord {
    int x, y, angle;
    bool operator==(MinutiaRecord const&) const = default;
};

std::vector<MinutiaRecord> minutiaeOf(Fingerprint const& f) {
    std::vector<MinutiaRecord> out;
    for (int i = 0; i < f.numMinutiae(); ++i) {
        MinutiaRecord m{};
        EXPECT_TRUE(f.minutia(i, m.x, m.y, m.angle));
        out.push_back(m);
    }
    return out;
}

struct BadInput {
    char const* what;
    int width;
    int height;
    int fill;  // -1: random noise, -2: no pixels
    image_window window;
};

class FingerprintRejects : public ::testing::TestWithParam<BadInput> {};

TEST_P(FingerprintRejects, WithEmptyFeaturesThatMatchNothing) {
    BadInput const& p = GetParam();
    std::vector<unsigned char> pixels(std::size_t(std::max(1, p.width)) * std::size_t(std::max(1, p.height)));
    std::mt19937 rng(3);
    for (auto& v : pixels) v = p.fill == -1 ? (unsigned char)(rng() & 255) : (unsigned char)std::max(0, p.fill);
    Fingerprint f;
    EXPECT_FALSE(f.calculateFeatures(p.fill == -2 ? nullptr : pixels.data(), p.width, p.height, p.window));
    EXPECT_EQ(f.numMinutiae(), 0);
    int x, y, a;
    EXPECT_FALSE(f.minutia(0, x, y, a));

    Gray g = impression(1);
    Fingerprint good(g.pixels.data(), g.width, g.height, kWhole);
    ASSERT_GT(good.numMinutiae(), 0);
    f.setMatchingThreshold(0);
    good.setMatchingThreshold(0);
    EXPECT_FALSE(f == f);
    EXPECT_FALSE(f == good);
    EXPECT_FALSE(good == f);
    EXPECT_EQ(f.similarity(good), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FingerprintRejects,
    ::testing::Values(BadInput{"NullPixels", 200, 200, -2, kWhole}, BadInput{"ZeroWidth", 0, 200, 128, kWhole},
                      BadInput{"NegativeHeight", 200, -3, 128, kWhole}, BadInput{"Blank", 300, 300, 200, kWhole},
                      BadInput{"Black", 300, 300, 0, kWhole}, BadInput{"Tiny", 12, 9, -1, kWhole},
                      BadInput{"OnePixel", 1, 1, -1, kWhole},
                      BadInput{"WindowOutside", 300, 300, -1, image_window{400, 400, 500, 500}},
                      BadInput{"WindowInverted", 300, 300, -1, image_window{200, 200, 100, 100}}),
    [](auto const& info) { return info.param.what; });

TEST(Fingerprint, ExtractionIsDeterministicAndLeavesThePixels) {
    Gray g = impression(1);
    std::vector<unsigned char> const before = g.pixels;
    Fingerprint a(g.pixels.data(), g.width, g.height, kWhole);
    EXPECT_EQ(g.pixels, before);
    Fingerprint b;
    EXPECT_TRUE(b.calculateFeatures(g.pixels.data(), g.width, g.height, kWhole));
    EXPECT_GT(a.numMinutiae(), 5);
    EXPECT_EQ(minutiaeOf(a), minutiaeOf(b));

    // A new extraction replaces the old features entirely.
    Gray other = impression(2);
    b.calculateFeatures(other.pixels.data(), other.width, other.height, kWhole);
    b.calculateFeatures(g.pixels.data(), g.width, g.height, kWhole);
    EXPECT_EQ(minutiaeOf(a), minutiaeOf(b));
}

TEST(Fingerprint, MinutiaeLieInsideTheImageWithAnglesInRange) {
    Gray g = impression(2);
    Fingerprint f(g.pixels.data(), g.width, g.height, kWhole);
    ASSERT_GT(f.numMinutiae(), 0);
    for (MinutiaRecord const& m : minutiaeOf(f)) {
        EXPECT_GE(m.x, 0);
        EXPECT_LT(m.x, g.width);
        EXPECT_GE(m.y, 0);
        EXPECT_LT(m.y, g.height);
        EXPECT_GE(m.angle, 0);
        EXPECT_LT(m.angle, 360);
    }
    int x, y, a;
    EXPECT_FALSE(f.minutia(-1, x, y, a));
    EXPECT_FALSE(f.minutia(f.numMinutiae(), x, y, a));
}

TEST(Fingerprint, WindowPositionsAreReportedInImageCoordinates) {
    Gray g = impression(1);
    int const ox = 37, oy = 21;
    int const w = g.width + 2 * ox, h = g.height + 2 * oy;
    std::vector<unsigned char> canvas(std::size_t(w) * std::size_t(h), 240);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(g.pixels.data() + std::size_t(y * g.width), g.width, canvas.data() + std::size_t((y + oy) * w + ox));
    Fingerprint whole(g.pixels.data(), g.width, g.height, kWhole);
    Fingerprint framed(canvas.data(), w, h, image_window{ox, oy, ox + g.width, oy + g.height});
    std::vector<MinutiaRecord> expected = minutiaeOf(whole);
    for (MinutiaRecord& m : expected) m.x += ox, m.y += oy;
    EXPECT_EQ(minutiaeOf(framed), expected);
    EXPECT_DOUBLE_EQ(whole.similarity(framed), 1.0);
}

TEST(Fingerprint, ReconstructionStaysWithinTheGivenSize) {
    Gray g = impression(1);
    Fingerprint f(g.pixels.data(), g.width, g.height, kWhole);
    std::vector<unsigned char> out(std::size_t(g.width * g.height) + 64, 77);
    ASSERT_TRUE(f.reconImage(out.data(), g.width, g.height));
    for (std::size_t i = std::size_t(g.width * g.height); i < out.size(); ++i) ASSERT_EQ(out[i], 77);
    // Binary ridge image: ridges 0, elsewhere 255, with both present.
    EXPECT_GT(std::count(out.begin(), out.begin() + g.width * g.height, 0), g.width * g.height / 10);
    EXPECT_EQ(std::count_if(out.begin(), out.begin() + g.width * g.height, [](unsigned char v) { return v != 0 && v != 255; }), 0);

    // A smaller target gets the top-left part only.
    std::vector<unsigned char> part(10 * 8 + 16, 77);
    ASSERT_TRUE(f.reconImage(part.data(), 10, 8));
    for (std::size_t i = 80; i < part.size(); ++i) ASSERT_EQ(part[i], 77);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(part[std::size_t(y * 10 + x)], out[std::size_t(y * g.width + x)]);

    Fingerprint empty;
    EXPECT_FALSE(empty.reconImage(out.data(), g.width, g.height));
    EXPECT_FALSE(f.reconImage(nullptr, g.width, g.height));
}

TEST(Fingerprint, ScoresAreSymmetricOneForItselfAndSeparateFingers) {
    Gray a1 = impression(1), a2 = impression(1, 20, 12, -9, 17), b1 = impression(2, -15, -10, 6, 9);
    Fingerprint f1(a1.pixels.data(), a1.width, a1.height, kWhole);
    Fingerprint f2(a2.pixels.data(), a2.width, a2.height, kWhole);
    Fingerprint g1(b1.pixels.data(), b1.width, b1.height, kWhole);
    Fingerprint copy = f1;

    EXPECT_EQ(f1.similarity(f1), 1.0);
    EXPECT_EQ(f1.similarity(copy), 1.0);
    for (double t : {0.32, 0.35, 1.0}) {
        f1.setMatchingThreshold(t);
        EXPECT_TRUE(f1 == copy) << t;
    }
    EXPECT_EQ(f1.similarity(f2), f2.similarity(f1));
    EXPECT_EQ(f1.similarity(g1), g1.similarity(f1));
    double const genuine = f1.similarity(f2), impostor = f1.similarity(g1);
    EXPECT_GE(impostor, 0);
    EXPECT_LE(genuine, 1);
    // Same finger turned by 20 degrees and shifted matches; another finger does not.
    EXPECT_GT(genuine, 0.35);
    EXPECT_LT(impostor, 0.32);

    // The left operand's threshold decides.
    f1.setMatchingThreshold(genuine);
    f2.setMatchingThreshold(std::nextafter(genuine, 2.0));
    EXPECT_TRUE(f1 == f2);
    EXPECT_FALSE(f2 == f1);
    EXPECT_EQ(f1.matchingThreshold(), genuine);
}

// Parallel ridges (period 10) with one phase singularity at the centre: one ridge more
// above it than below, so the minutia there (an ending or a fork, by polarity) points
// down. Turned counter-clockwise on screen by `turn` degrees.
Gray singularity(double turn, bool darkRidges) {
    Gray g{{}, 200, 200};
    g.pixels.resize(200 * 200);
    double const a = turn * M_PI / 180;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // Screen to pattern coordinates: undo the turn (y points down).
            double const dx = x - 100.0, dy = y - 100.0;
            double const u = dx * std::cos(a) - dy * std::sin(a);
            double const v = dx * std::sin(a) + dy * std::cos(a);
            double const phase = 2 * M_PI * u / 10 + std::atan2(v, u);
            double const c = std::cos(phase);
            g.pixels[std::size_t(y * 200 + x)] = (unsigned char)(128 + (darkRidges ? 80 : -80) * c);
        }
    return g;
}

class MinutiaAngle : public ::testing::TestWithParam<std::tuple<double, bool>> {};

TEST_P(MinutiaAngle, TurnsCounterClockwiseOnScreen) {
    auto const [turn, dark] = GetParam();
    Gray g = singularity(turn, dark);
    Fingerprint f(g.pixels.data(), g.width, g.height, kWhole);
    int best = -1;
    double bestDistance = 1e9;
    std::vector<MinutiaRecord> const all = minutiaeOf(f);
    for (std::size_t i = 0; i < all.size(); ++i) {
        double const d = std::hypot(all[i].x - 100.0, all[i].y - 100.0);
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    ASSERT_GE(best, 0) << "no minutia found";
    EXPECT_LT(bestDistance, 8.0);
    double const expected = std::fmod(270.0 + turn, 360.0);
    double diff = std::fabs(all[std::size_t(best)].angle - expected);
    diff = std::min(diff, 360 - diff);
    EXPECT_LT(diff, 20.0) << "angle " << all[std::size_t(best)].angle << " expected " << expected;
}

INSTANTIATE_TEST_SUITE_P(Turns, MinutiaAngle,
                         ::testing::Combine(::testing::Values(0.0, 30.0, 90.0, 135.0, 200.0, 315.0),
                                            ::testing::Bool()));

}  // namespace
