/*
 * Exercises the Fingerprint class from pixels to score, then a few of the functions beneath it.
 * Most tests take a synthetic print from impression, or draw a pattern whose result can be worked
 * out beforehand, extract features and look at the minutiae, the rebuilt ridge image or the
 * similarity. Inputs that are no prints must end with no features and match nothing, not even at a
 * threshold of 0. The kernel tests compare optimised code with plain loops. The last part runs
 * extraction in child processes with limited address space, since such a limit would otherwise hit
 * the tests that follow.
 */
#include "dermalyn/cylinder_sums.h"
#include "dermalyn/cylinder.h"
#include "dermalyn/fingerprint.h"
#include "dermalyn/pipeline.h"
#include "dermalyn/template.h"
#include "tools/fpgen_render.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Passed as the window wherever the whole image is to be analysed.
constexpr image_window kWhole = {0, 0, 0, 0};

// Row by row without padding: pixel (x, y) is at y * width + x.
struct Gray {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
};

// Small synthetic fingers, grown once: growth dominates the cost of these tests.
std::vector<float> const& finger(unsigned seed) {
    // There is one slot for each remainder of the seed by 3, and a filled slot is returned without
    // looking at the seed again. Seeds used in one process must therefore differ modulo 3; the
    // tests use 1 and 2.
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

// The 320 passed to impress must equal the pattern size set in finger. Calls with the same seed
// show the same finger, while rotation, shift and noise make it a different impression of it.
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

// The defaulted comparison lets whole vectors of minutiae be compared in one expectation, order
// included.
struct MinutiaRecord {
    int x, y, angle;
    bool operator==(MinutiaRecord const&) const = default;
};

// Also checks that every index below numMinutiae can be read.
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
    // Sizes of zero or below count as 1 here, because a negative one converted to size_t would ask
    // for an enormous buffer. The declared size still reaches calculateFeatures unchanged.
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
    // With a threshold of 0 even a score of 0 would be enough, so the refusals below must come
    // from the missing features and not from a low score. Even comparing the empty print with
    // itself has to fail.
    f.setMatchingThreshold(0);
    good.setMatchingThreshold(0);
    EXPECT_FALSE(f == f);
    // Both orders are tried because the empty print may stand on either side.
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
    // One print is extracted by the constructor and the other by calculateFeatures, so the two
    // routes are compared as well.
    Fingerprint a(g.pixels.data(), g.width, g.height, kWhole);
    EXPECT_EQ(g.pixels, before);
    Fingerprint b;
    EXPECT_TRUE(b.calculateFeatures(g.pixels.data(), g.width, g.height, kWhole));
    EXPECT_GT(a.numMinutiae(), 5);
    EXPECT_EQ(minutiaeOf(a), minutiaeOf(b));

    // A new extraction replaces the old features entirely.
    Gray other = impression(2);
    // The other finger is extracted in between, so anything left over from it would show in the
    // comparison.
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
    // The valid indices run from 0 to numMinutiae() - 1; the values just outside on both sides are
    // refused.
    EXPECT_FALSE(f.minutia(-1, x, y, a));
    EXPECT_FALSE(f.minutia(f.numMinutiae(), x, y, a));
}

TEST(Fingerprint, WindowPositionsAreReportedInImageCoordinates) {
    Gray g = impression(1);
    int const ox = 37, oy = 21;
    // The print sits in a 362 x 362 canvas, 37 pixels from the left and 21 from the top, with a
    // light margin around it.
    int const w = g.width + 2 * ox, h = g.height + 2 * oy;
    std::vector<unsigned char> canvas(std::size_t(w) * std::size_t(h), 240);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(g.pixels.data() + std::size_t(y * g.width), g.width, canvas.data() + std::size_t((y + oy) * w + ox));
    Fingerprint whole(g.pixels.data(), g.width, g.height, kWhole);
    // The window is given as left, top, right and bottom, with the right and bottom edges one past
    // the last pixel.
    Fingerprint framed(canvas.data(), w, h, image_window{ox, oy, ox + g.width, oy + g.height});
    std::vector<MinutiaRecord> expected = minutiaeOf(whole);
    // Positions must count from the canvas corner, so a minutia at (10, 10) in the print is
    // expected at (47, 31).
    for (MinutiaRecord& m : expected) m.x += ox, m.y += oy;
    EXPECT_EQ(minutiaeOf(framed), expected);
    EXPECT_DOUBLE_EQ(whole.similarity(framed), 1.0);
}

TEST(Fingerprint, ReconstructionStaysWithinTheGivenSize) {
    Gray g = impression(1);
    Fingerprint f(g.pixels.data(), g.width, g.height, kWhole);
    // The 64 extra bytes hold 77, which is neither a ridge nor a background value, so a write past
    // the image is noticed.
    std::vector<unsigned char> out(std::size_t(g.width * g.height) + 64, 77);
    ASSERT_TRUE(f.reconImage(out.data(), g.width, g.height));
    for (std::size_t i = std::size_t(g.width * g.height); i < out.size(); ++i) ASSERT_EQ(out[i], 77);
    // Binary ridge image: ridges 0, elsewhere 255, with both present.
    EXPECT_GT(std::count(out.begin(), out.begin() + g.width * g.height, 0), g.width * g.height / 10);
    // This also catches pixels that were never written, since they would still be 77.
    EXPECT_EQ(std::count_if(out.begin(), out.begin() + g.width * g.height, [](unsigned char v) { return v != 0 && v != 255; }), 0);

    // A smaller target gets the top-left part only.
    std::vector<unsigned char> part(10 * 8 + 16, 77);
    // The target is 80 bytes with 16 guard bytes behind it, and its rows are 10 apart, not as wide
    // as the print.
    ASSERT_TRUE(f.reconImage(part.data(), 10, 8));
    for (std::size_t i = 80; i < part.size(); ++i) ASSERT_EQ(part[i], 77);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(part[std::size_t(y * 10 + x)], out[std::size_t(y * g.width + x)]);

    Fingerprint empty;
    EXPECT_FALSE(empty.reconImage(out.data(), g.width, g.height));
    EXPECT_FALSE(f.reconImage(nullptr, g.width, g.height));
}

TEST(Fingerprint, ScoresAreSymmetricOneForItselfAndSeparateFingers) {
    // The second impression is the first finger turned by 20 degrees, shifted and with other
    // noise; the third is another finger.
    Gray a1 = impression(1), a2 = impression(1, 20, 12, -9, 17), b1 = impression(2, -15, -10, 6, 9);
    Fingerprint f1(a1.pixels.data(), a1.width, a1.height, kWhole);
    Fingerprint f2(a2.pixels.data(), a2.width, a2.height, kWhole);
    Fingerprint g1(b1.pixels.data(), b1.width, b1.height, kWhole);
    Fingerprint copy = f1;

    EXPECT_EQ(f1.similarity(f1), 1.0);
    EXPECT_EQ(f1.similarity(copy), 1.0);
    // The score for identical features is exactly 1.0, so they still match at the highest
    // threshold tried, which needs the comparison to include equality.
    for (double t : {0.32, 0.35, 1.0}) {
        f1.setMatchingThreshold(t);
        EXPECT_TRUE(f1 == copy) << t;
    }
    // Compared exactly, without a tolerance: swapping the operands must not change even the last
    // bit.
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
            // At a turn of 0 this gives u = dx and v = dy. At 90 degrees u = -dy, so the pattern's
            // own x axis points up on the screen.
            double const u = dx * std::cos(a) - dy * std::sin(a);
            double const v = dx * std::sin(a) + dy * std::cos(a);
            // The first term makes straight ridges 10 pixels apart. The second grows by a full 2
            // pi on one trip round the centre, which adds exactly one ridge there and leaves the
            // pattern continuous elsewhere.
            double const phase = 2 * M_PI * u / 10 + std::atan2(v, u);
            double const c = std::cos(phase);
            // The swing of 80 around 128 keeps the grey between 48 and 208, and its sign swaps
            // ridges and valleys.
            g.pixels[std::size_t(y * 200 + x)] = (unsigned char)(128 + (darkRidges ? 80 : -80) * c);
        }
    return g;
}

class MinutiaAngle : public ::testing::TestWithParam<std::tuple<double, bool>> {};

TEST_P(MinutiaAngle, TurnsCounterClockwiseOnScreen) {
    auto const [turn, dark] = GetParam();
    Gray g = singularity(turn, dark);
    Fingerprint f(g.pixels.data(), g.width, g.height, kWhole);
    // Only the minutia nearest to the centre is judged; others that the extraction may report are
    // left out.
    int best = -1;
    double bestDistance = 1e9;
    std::vector<MinutiaRecord> const all = minutiaeOf(f);
    for (std::size_t i = 0; i < all.size(); ++i) {
        double const d = std::hypot(all[i].x - 100.0, all[i].y - 100.0);
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    ASSERT_GE(best, 0) << "no minutia found";
    EXPECT_LT(bestDistance, 8.0);
    // Down is 270 degrees, and the turn is added: 135 gives 405, which wraps to 45.
    double const expected = std::fmod(270.0 + turn, 360.0);
    double diff = std::fabs(all[std::size_t(best)].angle - expected);
    // Angles wrap round, so 350 against 10 differs by 20 and not by 340.
    diff = std::min(diff, 360 - diff);
    EXPECT_LT(diff, 20.0) << "angle " << all[std::size_t(best)].angle << " expected " << expected;
}

// Six turns in both polarities make twelve cases.
INSTANTIATE_TEST_SUITE_P(Turns, MinutiaAngle,
                         ::testing::Combine(::testing::Values(0.0, 30.0, 90.0, 135.0, 200.0, 315.0),
                                            ::testing::Bool()));

// Images without ridge structure that a careless user might feed.
enum class Texture { UniformNoise, BlurredNoise, BlobNoise, FlatGrey, Stripes, Checkerboard };

// Separable Gaussian blur with clamped borders, then stretched to the full grey range.
std::vector<unsigned char> blurredNoise(int w, int h, unsigned seed, double sigma) {
    std::mt19937 rng(seed);
    std::vector<double> v(std::size_t(w) * std::size_t(h)), t(v.size());
    for (double& p : v) p = double(rng() & 255);
    // The kernel reaches three standard deviations to each side: a sigma of 2 gives a radius of 6
    // and 13 weights.
    int const r = int(std::ceil(3 * sigma));
    std::vector<double> k(std::size_t(2 * r + 1));
    for (int i = -r; i <= r; ++i) k[std::size_t(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    // Blurs along one axis, chosen by (dx, dy). Dividing by the sum of the weights keeps the mean
    // grey level, so the weights need no scaling beforehand.
    auto pass = [&](std::vector<double> const& in, std::vector<double>& out, int dx, int dy) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double s = 0, n = 0;
                for (int i = -r; i <= r; ++i) {
                    double const g = k[std::size_t(i + r)];
                    int const xx = std::clamp(x + i * dx, 0, w - 1), yy = std::clamp(y + i * dy, 0, h - 1);
                    s += g * in[std::size_t(yy * w + xx)], n += g;
                }
                out[std::size_t(y * w + x)] = s / n;
            }
    };
    // The second pass reads what the first one wrote, and the finished result is back in v. Input
    // and output must be different buffers, as a pass still needs neighbours it has already
    // handled.
    pass(v, t, 1, 0);
    pass(t, v, 0, 1);
    auto const [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::vector<unsigned char> out(v.size());
    // Maps the lowest value to 0 and the highest to 255. The two must differ, which random input
    // ensures here and a constant image would not.
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = (unsigned char)std::lround((v[i] - *lo) / (*hi - *lo) * 255);
    return out;
}

// Two different images of one kind (seed 1 and 2): other noise, another grey, another
// stripe direction, another checker size.
Gray texture(Texture kind, int size, unsigned seed) {
    Gray g{std::vector<unsigned char>(std::size_t(size) * std::size_t(size)), size, size};
    std::mt19937 rng(seed);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char& p = g.pixels[std::size_t(y * size + x)];
            // The stripe direction in radians: 0.7 for seed 1 and 1.4 for seed 2.
            double const a = seed * 0.7;
            switch (kind) {
                case Texture::UniformNoise: p = (unsigned char)(rng() & 255); break;
                // Gives the greys 130 and 170 for the two seeds.
                case Texture::FlatGrey: p = (unsigned char)(90 + 40 * seed); break;
                case Texture::Stripes:  // period 9, like ridges at 500 dpi
                    p = (unsigned char)(128 + 100 * std::cos(2 * M_PI * (x * std::cos(a) + y * std::sin(a)) / 9));
                    break;
                case Texture::Checkerboard: {
                    // Cells of 5 pixels for seed 1 and 7 for seed 2.
                    int const cell = 3 + int(seed) * 2;
                    p = ((x / cell + y / cell) & 1) ? 220 : 30;
                    break;
                }
                // The two blurred kinds are left at zero here and filled after the loop, as
                // blurring needs the whole image at once.
                default: break;
            }
        }
    if (kind == Texture::BlurredNoise) g.pixels = blurredNoise(size, size, seed, 2.0);
    if (kind == Texture::BlobNoise) g.pixels = blurredNoise(size, size, seed, 6.0);
    return g;
}

// The name is used as the test's name, so it may hold only letters and digits and must differ
// between cases.
struct TextureCase {
    char const* what;
    Texture kind;
    int size;
};

class TexturesAreNoPrints : public ::testing::TestWithParam<TextureCase> {};

TEST_P(TexturesAreNoPrints, HaveNoFeaturesAndMatchNothing) {
    TextureCase const& c = GetParam();
    // Two different images of one kind, so a match could not be explained by identical input.
    Gray a = texture(c.kind, c.size, 1), b = texture(c.kind, c.size, 2);
    Fingerprint fa, fb;
    EXPECT_FALSE(fa.calculateFeatures(a.pixels.data(), a.width, a.height, kWhole));
    EXPECT_FALSE(fb.calculateFeatures(b.pixels.data(), b.width, b.height, kWhole));
    EXPECT_EQ(fa.numMinutiae(), 0);
    EXPECT_EQ(fb.numMinutiae(), 0);
    EXPECT_EQ(fa.similarity(fb), 0.0);
    fa.setMatchingThreshold(0);
    EXPECT_FALSE(fa == fb);

    Gray print = impression(1);
    Fingerprint real(print.pixels.data(), print.width, print.height, kWhole);
    ASSERT_GT(real.numMinutiae(), 0);
    // A texture must not match a real print either; the check above makes sure that print has
    // features to compare.
    EXPECT_EQ(real.similarity(fa), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TexturesAreNoPrints,
    ::testing::Values(TextureCase{"UniformNoise160", Texture::UniformNoise, 160},
                      TextureCase{"UniformNoise400", Texture::UniformNoise, 400},
                      TextureCase{"BlurredNoise160", Texture::BlurredNoise, 160},
                      TextureCase{"BlurredNoise400", Texture::BlurredNoise, 400},
                      TextureCase{"BlobNoise400", Texture::BlobNoise, 400},
                      TextureCase{"FlatGrey400", Texture::FlatGrey, 400},
                      TextureCase{"Stripes160", Texture::Stripes, 160},
                      TextureCase{"Stripes400", Texture::Stripes, 400},
                      TextureCase{"Checkerboard160", Texture::Checkerboard, 160},
                      TextureCase{"Checkerboard400", Texture::Checkerboard, 400}),
    [](auto const& info) { return info.param.what; });

// Unrelated templates of n random minutiae in one 256 x 256 area: the denser they are,
// the more pairs agree by chance, which the score must not reward.
dermalyn::Template randomTemplate(int n, unsigned seed) {
    dermalyn::Template t;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < n; ++i) {
        dermalyn::Minutia m;
        // Positions fall between 16 and 240, which leaves a margin of 16 to each side of the area.
        m.x = 16 + 224 * u(rng);
        m.y = 16 + 224 * u(rng);
        // The factor keeps the angle below a full turn even if the random draw is rounded up to 1.
        m.theta = 2 * float(M_PI) * u(rng) * 0.999f;
        m.type = std::uint8_t(rng() & 1);
        t.minutiae.push_back(m);
    }
    // 32 cells of 8 pixels give the 256 pixel side, and every cell is marked as inside the print.
    t.area.cols = t.area.rows = 32;
    t.area.cell = 8;
    t.area.inside.assign(32 * 32, 1);
    // Called last, once the minutiae and the area are complete.
    dermalyn::buildDescriptors(t);
    return t;
}

TEST(FingerprintMatcher, UnrelatedScoresDoNotGrowWithTheNumberOfMinutiae) {
    std::vector<double> mean;
    for (int n : {16, 32, 64, Fingerprint::kMaxMinutiae}) {
        double sum = 0, highest = 0;
        for (unsigned s = 0; s < 6; ++s) {
            // The seeds run 1 and 2, 3 and 4, up to 11 and 12, so no template is used twice for
            // one n.
            dermalyn::Template const a = randomTemplate(n, 2 * s + 1), b = randomTemplate(n, 2 * s + 2);
            double const score = dermalyn::compareTemplates(a, b);
            EXPECT_EQ(score, dermalyn::compareTemplates(b, a));
            sum += score, highest = std::max(highest, score);
        }
        EXPECT_LT(highest, 0.2) << n << " minutiae";
        mean.push_back(sum / 6);
    }
    // Each mean is held against that of the sparsest templates, 16 minutiae, with 0.02 to spare.
    // The means need not fall from one step to the next.
    for (std::size_t i = 1; i < mean.size(); ++i) EXPECT_LT(mean[i], mean.front() + 0.02) << mean[i];
}

TEST(Fingerprint, KeepsAtMostTheBoundedNumberOfMinutiae) {
    // Vertical ridges of period 10, every other one cut by gaps of 25 pixels every 50:
    // about 150 endings.
    constexpr int n = 320;
    std::vector<unsigned char> pixels(std::size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double c = std::cos(2 * M_PI * x / 10.0);
            // The number of the nearest ridge: x from 5 to 14 belongs to ridge 1, centred at 10.
            int const ridge = int(std::floor(x / 10.0 + 0.5));
            // Cuts on neighbouring broken ridges are staggered by half a period: ridge 0 is cut at
            // y from 0 to 24, ridge 2 from 25 to 49, ridge 4 as ridge 0 again.
            bool const cut = ridge % 2 == 0 && (y + ridge / 2 * 25) % 50 < 25;
            // Turns the ridge half of the wave into the lightest valley grey, 208, and leaves the
            // valleys beside it as they are.
            if (cut && c > 0) c = -1;
            pixels[std::size_t(y * n + x)] = (unsigned char)(128 - 80 * c);
        }
    Fingerprint f(pixels.data(), n, n, kWhole);
    // The pattern offers more endings than the limit, so the count must land exactly on it.
    EXPECT_EQ(f.numMinutiae(), Fingerprint::kMaxMinutiae);
    Fingerprint again(pixels.data(), n, n, kWhole);
    EXPECT_EQ(minutiaeOf(f), minutiaeOf(again));
    EXPECT_EQ(f.similarity(again), 1.0);
}

// The vector path of the cylinder sums against the plain loops, on cells at the extremes
// of their range and on random ones, with cells invalid on one side or both: many (the
// masked sums) or a few (the whole energies less the cells one side lacks); with one
// common cell too few, both leave the sums 0.
TEST(FingerprintKernels, CylinderSumsAgreeOnEveryPath) {
    using dermalyn::cylinder::kBitWords;
    using dermalyn::cylinder::kDirections;
    int const ns = dermalyn::cylinder::layout().spatialCells(), nc = ns * kDirections;
    std::mt19937 rng(5);
    // Variant 0 has every cell valid. Variants 1 to 3 drop about a quarter at random on each side,
    // with variant 1 holding the largest value, 255, throughout.
    for (int variant = 0; variant < 6; ++variant) {
        std::vector<std::int16_t> cells[2];
        std::vector<std::int32_t> energy[2], mask[2];
        std::vector<std::uint64_t> bits[2];
        for (int side = 0; side < 2; ++side) {
            cells[side].assign(std::size_t(nc), 0);
            energy[side].assign(std::size_t(ns), 0);
            mask[side].assign(std::size_t(ns), 0);
            bits[side].assign(kBitWords, 0);
            for (int k = 0; k < ns; ++k) {
                // Invalid: zero cells, mask and bit. Variant 4 lacks a few cells on one side,
                // variant 5 a few on both.
                bool const invalid = variant == 4   ? side == 0 && k % 23 == 5
                                     : variant == 5 ? k % 29 == 3 * side
                                                    : variant > 0 && rng() % 4 == 0;
                if (invalid) continue;
                // All bits set, so the mask can be combined with a 32-bit energy by a bitwise and.
                // The bit set below says the same in packed form: cell 70 is bit 6 of word 1. The
                // two must agree, since the paths under test may use either.
                mask[side][std::size_t(k)] = -1;
                bits[side][std::size_t(k / 64)] |= std::uint64_t(1) << (k % 64);
                for (int d = 0; d < kDirections; ++d) {
                    std::int16_t const v = variant == 1 ? 255 : std::int16_t(rng() % 256);
                    cells[side][std::size_t(k * kDirections + d)] = v;
                    // The energy of a spatial cell is the sum of the squares of its values over
                    // the directions.
                    energy[side][std::size_t(k)] += std::int32_t(v) * v;
                }
            }
        }
        auto whole = [&](int side) { return std::accumulate(energy[side].begin(), energy[side].end(), std::int32_t(0)); };
        // The views hold plain pointers into the vectors, which must stay alive and unchanged
        // while the views are used.
        dermalyn::CylinderView const a{cells[0].data(), energy[0].data(), mask[0].data(), bits[0].data(), whole(0)};
        dermalyn::CylinderView const b{cells[1].data(), energy[1].data(), mask[1].data(), bits[1].data(), whole(1)};
        // The expected sums. Energies count only where both sides are valid, but the cross sum can
        // run over all cells because an invalid one holds zeros and adds nothing.
        std::int64_t common = 0, ea = 0, eb = 0, cross = 0;
        for (int k = 0; k < ns; ++k) {
            if (mask[0][std::size_t(k)] && mask[1][std::size_t(k)])
                ++common, ea += energy[0][std::size_t(k)], eb += energy[1][std::size_t(k)];
            for (int d = 0; d < kDirections; ++d) {
                std::size_t const c = std::size_t(k * kDirections + d);
                cross += std::int64_t(cells[0][c]) * cells[1][c];
            }
        }
        auto expectSums = [&](dermalyn::CylinderSums const& s, int minCommon, char const* path) {
            bool const summed = common >= minCommon;
            EXPECT_EQ(s.common, common) << path << " variant " << variant << " minCommon " << minCommon;
            EXPECT_EQ(s.energyA, summed ? ea : 0) << path << " variant " << variant << " minCommon " << minCommon;
            EXPECT_EQ(s.energyB, summed ? eb : 0) << path << " variant " << variant << " minCommon " << minCommon;
            EXPECT_EQ(s.cross, summed ? cross : 0) << path << " variant " << variant << " minCommon " << minCommon;
        };
        // Tries no minimum, a minimum that is just met and one that is missed by a single cell. In
        // the last case the sums must be 0 while the common count is still reported.
        for (int minCommon : {0, int(common), int(common) + 1}) {
            expectSums(dermalyn::cylinderSumsPortable(a, b, ns, minCommon), minCommon, "portable");
#if defined(__x86_64__)
            // Without these processor features the call would stop the test with an illegal
            // instruction.
            if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
                expectSums(dermalyn::cylinderSumsAvx2(a, b, ns, minCommon), minCommon, "avx2");
#endif
        }
    }
}

TEST(FingerprintKernels, KeepsTheMinutiaeNearestToTheCentreInTheirOrder) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0, 400);
    std::vector<dermalyn::Minutia> all(60);
    // Whole-number positions survive the copy unchanged, so minutiae can be recognised by
    // comparing coordinates exactly.
    for (dermalyn::Minutia& m : all) m.x = std::round(u(rng)), m.y = std::round(u(rng));
    // The limits cover a single one, a part, exactly all 60 and more than there are; in the last
    // two cases nothing may be dropped.
    for (std::size_t limit : {std::size_t(1), std::size_t(25), std::size_t(60), std::size_t(80)}) {
        float const cx = 150, cy = 220;
        std::vector<dermalyn::Minutia> kept = all;
        dermalyn::keepCentralMinutiae(kept, limit, cx, cy);
        // Plainly: the limit-th smallest distance bounds the kept ones.
        std::vector<float> d;
        for (dermalyn::Minutia const& m : all) d.push_back(std::hypot(m.x - cx, m.y - cy));
        std::vector<float> sorted = d;
        std::sort(sorted.begin(), sorted.end());
        std::size_t const n = std::min(limit, all.size());
        ASSERT_EQ(kept.size(), n);
        // The search only moves forward through the original list, so a kept minutia that stands
        // out of order is not found and next runs to the end.
        std::size_t next = 0;
        for (dermalyn::Minutia const& m : kept) {
            while (next < all.size() && (all[next].x != m.x || all[next].y != m.y)) ++next;
            ASSERT_LT(next, all.size()) << "not in the original order";
            // Equality is allowed because several minutiae may lie at the limiting distance.
            EXPECT_LE(d[next], sorted[n - 1]);
            ++next;
        }
    }
}

// A print larger than the analysis window: ridges over the whole of a long strip are analysed
// only within 2048 pixels around the centre of the print area. The ridge image reaches the
// window's edges, to within a block, and nothing beyond them.
TEST(Fingerprint, AnalysesALargePrintWithinTheWindowAroundItsCentre) {
    struct Strip {
        int width, height;
    };
    int const window = 2048, block = 16;
    for (Strip s : {Strip{3000, 160}, Strip{160, 2900}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        // The long side is horizontal in one strip and vertical in the other, so the window is
        // tested along both axes.
        bool const wide = s.width > s.height;
        std::vector<unsigned char> pixels(std::size_t(s.width) * std::size_t(s.height));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                // Ridges across the strip, period 10, every other one broken every 50 pixels.
                int const along = wide ? x : y, across = wide ? y : x;
                double c = std::cos(2 * M_PI * along / 10.0);
                // The same staggered cuts as in the test of the minutia limit, here to give the
                // strip endings along its whole length.
                int const ridge = int(std::floor(along / 10.0 + 0.5));
                if (ridge % 2 == 0 && (across + ridge / 2 * 25) % 50 < 25 && c > 0) c = -1;
                pixels[std::size_t(y) * std::size_t(s.width) + std::size_t(x)] = (unsigned char)(128 - 80 * c);
            }
        Fingerprint f(pixels.data(), s.width, s.height, kWhole);
        ASSERT_GT(f.numMinutiae(), 0);
        // Filled with a value that is not a ridge, so pixels left untouched are not counted in the
        // search for 0 below.
        std::vector<unsigned char> recon(pixels.size(), 7);
        ASSERT_TRUE(f.reconImage(recon.data(), s.width, s.height));
        // Start values beyond both ends; a strip without a ridge pixel leaves them so and fails
        // the checks.
        int first = 1 << 30, last = -1;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (recon[std::size_t(y) * std::size_t(s.width) + std::size_t(x)] == 0) {
                    int const along = wide ? x : y;
                    first = std::min(first, along);
                    last = std::max(last, along);
                }
        // For a length of 3000 the window runs from 476 to 2524, for 2900 from 426 to 2474.
        int const length = wide ? s.width : s.height, from = length / 2 - window / 2, to = length / 2 + window / 2;
        // The first and last ridge may miss the window's edges by one block of 16 pixels in either
        // direction. This shows both that the window is filled and that nothing far outside it is
        // analysed.
        EXPECT_GE(first, from - block);
        EXPECT_LE(first, from + block);
        EXPECT_LT(last, to + block);
        EXPECT_GE(last, to - block);
        for (int i = 0; i < f.numMinutiae(); ++i) {
            int x, y, a;
            ASSERT_TRUE(f.minutia(i, x, y, a));
            int const along = wide ? x : y;
            // Minutiae are reported in image coordinates, so the same limits apply to them as to
            // the ridges.
            EXPECT_GE(along, from - block);
            EXPECT_LT(along, to + block);
        }
    }
}

// The same print in a canvas as wide as allowed and one pixel wider, analysed in a
// window around the print: only the declared width differs.
TEST(Fingerprint, RefusesImagesAboveTheSizeLimitBeforeReadingThem) {
    Gray g = impression(1);
    Fingerprint alone(g.pixels.data(), g.width, g.height, kWhole);
    ASSERT_GT(alone.numMinutiae(), 0);
    // The offset plus the print's width of 288 must stay within kMaxImageSide, or the window would
    // not fit the narrower canvas.
    int const ox = 3000;
    image_window const around{ox, 0, ox + g.width, g.height};
    for (int width : {Fingerprint::kMaxImageSide, Fingerprint::kMaxImageSide + 1}) {
        std::vector<unsigned char> canvas(std::size_t(width) * std::size_t(g.height), 240);
        for (int y = 0; y < g.height; ++y)
            std::copy_n(g.pixels.data() + std::size_t(y * g.width), g.width, canvas.data() + std::size_t(y) * width + ox);
        Fingerprint f;
        // Both canvases hold the same print under the same window, so only the width can explain a
        // different outcome.
        bool const ok = f.calculateFeatures(canvas.data(), width, g.height, around);
        if (width <= Fingerprint::kMaxImageSide) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(f.numMinutiae(), alone.numMinutiae());
            EXPECT_EQ(f.similarity(alone), 1.0);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(f.numMinutiae(), 0);
        }
    }
    // Declared sizes far beyond the pixels given: refused without a read (the sanitizers
    // would report one) and without allocating for them.
    unsigned char pixel = 128;
    // Covers both sides too large, each side alone just one above the limit, and sizes whose
    // product does not fit in 32 bits.
    for (auto [w, h] : {std::pair{20000, 20000}, std::pair{Fingerprint::kMaxImageSide + 1, 64},
                        std::pair{64, Fingerprint::kMaxImageSide + 1}, std::pair{1 << 30, 1 << 30}}) {
        Fingerprint f;
        EXPECT_FALSE(f.calculateFeatures(&pixel, w, h, kWhole)) << w << " x " << h;
        std::vector<unsigned char> out(16, 7);
        // After the refusal there is no ridge image to give out either.
        EXPECT_FALSE(f.reconImage(out.data(), 4, 4));
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Address-space limits and the sanitizers' shadow memory do not mix; elsewhere the
// extraction runs in a child whose address space ends a little above what it uses.
std::size_t addressSpaceInUse() {
    long pages = 0;
    // The first number in statm is the total size of the address space in pages. If it can't be
    // read the result is 0, and the limit is then the headroom alone.
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return std::size_t(pages) * std::size_t(sysconf(_SC_PAGESIZE));
}

// Exit status 0 when the extraction under the limit ends with no features and no
// exception, 1 when it finds features.
int extractWithAddressSpaceLimit(std::vector<unsigned char>& pixels, int side, std::size_t headroom) {
    std::size_t const limit = addressSpaceInUse() + headroom;
    // Sets the soft and the hard limit, which an ordinary process cannot raise again. Call this
    // only in a child that exits afterwards.
    rlimit const r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) return 2;
    Fingerprint f;
    bool const ok = f.calculateFeatures(pixels.data(), side, side, kWhole);
    // Status 3 means the call failed but left minutiae behind, and 2 above means the limit could
    // not be set. No expectation accepts either.
    return ok && f.numMinutiae() > 0 ? 1 : f.numMinutiae() == 0 ? 0 : 3;
}

TEST(FingerprintDeathTest, RunningOutOfMemoryGivesNoFeaturesInsteadOfAnException) {
    if (QV_TEST_LAUNCHER[0] != '\0') GTEST_SKIP() << "under an emulator the address-space limit binds the emulator too";
    // The largest image allowed, tiled with a print, wants some hundred megabytes: the
    // limits end it at its first allocation and at later ones; with room to spare it
    // finds features.
    constexpr int n = Fingerprint::kMaxImageSide;
    Gray const g = impression(1);
    // Allocated before the child starts, so the image counts as memory already in use and the
    // headroom is left to the extraction.
    std::vector<unsigned char> pixels(std::size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            pixels[std::size_t(y) * n + std::size_t(x)] = g.pixels[std::size_t((y % g.height) * g.width + x % g.width)];
    EXPECT_EXIT(std::exit(extractWithAddressSpaceLimit(pixels, n, std::size_t(8) << 20)), ::testing::ExitedWithCode(0), "");
    // Where exactly the later limits strike depends on the extraction's memory profile;
    // either outcome is fine as long as the call returns.
    auto returned = [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1); };
    // An exception that escapes does not end in an exit with status 0 or 1, so it fails the test
    // here too.
    for (std::size_t headroom : {std::size_t(70) << 20, std::size_t(160) << 20})
        EXPECT_EXIT(std::exit(extractWithAddressSpaceLimit(pixels, n, headroom)), returned, "") << (headroom >> 20) << " MB";
    // The cast comes before the shift because 2 << 30 does not fit in an int. With 2 GB to spare
    // the extraction must succeed, which shows that the empty results above came from the limit
    // and not from the image.
    EXPECT_EXIT(std::exit(extractWithAddressSpaceLimit(pixels, n, std::size_t(2) << 30)), ::testing::ExitedWithCode(1), "");
}
#endif

}  // namespace
