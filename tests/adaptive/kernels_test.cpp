// The per-pixel kernel convolutions on every vector path against a naive reference, the isotropic
// Gabor kernel's shortcut against its definition, and the steered filters built as members, the way
// composite operators hold them.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "imagemodel/cpu_dispatch.h"
#include "support/simd_levels.h"
#include "operators/linear/kernels/gabor_kernels.h"
#include "operators/orientation/gauss_adaptive2.h"
#include "operators/orientation/gauss_anisotropic.h"
#include "operators/orientation/kernels/oriented_convolution.h"
#include "plugin/operator_support.h"
#include "support/host.h"

using namespace quorvex;

namespace {

// Weights are stored row by row. The test keeps these plain copies next to the bank, so the
// expected sums never read the bank's own storage.
struct DenseKernel {
    int width, height, divisor;
    std::vector<int> weights;
};

// A padded byte plane with the read slack the convolution needs.
struct Padded {
    // The margin surrounds the image on all four sides, so a kernel may reach that many pixels
    // past any edge without a bounds check.
    int width, height, margin;
    std::vector<unsigned char> px;
    std::ptrdiff_t stride() const { return width + 2 * margin; }
    // Address of image pixel (0, 0), which lies margin rows down and margin bytes in. Coordinates
    // from -margin up to width + margin - 1 are therefore valid in at().
    unsigned char const* origin() const { return px.data() + margin * stride() + margin; }
    unsigned char at(int x, int y) const { return origin()[y * stride() + x]; }
};

Padded randomPadded(int width, int height, int margin, std::mt19937& rng) {
    Padded p{width, height, margin, {}};
    // The extra bytes after the last row allow for vector loads that run past the pixels they
    // need. They are random like the rest, so a path that let them into a sum would give a wrong
    // result.
    p.px.resize(static_cast<std::size_t>(p.stride()) * (height + 2 * margin) + kOrientedReadSlack);
    for (auto& v : p.px) v = static_cast<unsigned char>(rng());
    return p;
}

// Per-pixel steering data together with a plain version of the lookup that the convolution
// performs.
struct Fixture {
    int bins, levels;
    std::vector<unsigned char> orientation, coherence;
    // Indexed by the coherence byte, so it needs all 256 entries; a negative entry means no
    // kernel.
    std::vector<int> levelOf;
    // The result only points into this fixture's vectors, so the fixture must outlive it and must
    // not grow meanwhile.
    PixelKernelChoice choice(int width, bool withCoherence) const {
        PixelKernelChoice c;
        c.orientation = orientation.data();
        c.orientationStride = width;
        // A null map selects the single-level mode, in which the orientation alone decides.
        c.coherence = withCoherence ? coherence.data() : nullptr;
        c.coherenceStride = width;
        c.bins = bins;
        c.levelOf = levelOf.data();
        return c;
    }
    // The entry of pixel i, or -1.
    int entry(int i, bool withCoherence) const {
        int const v = orientation[static_cast<std::size_t>(i)];
        // Orientation 0 and values above the bin count select nothing.
        if (v == 0 || v > bins) return -1;
        int const level = withCoherence ? levelOf[coherence[static_cast<std::size_t>(i)]] : 0;
        // Entries are laid out level by level and orientations count from 1. With 5 bins, level 2
        // and orientation 3 give 2 * 5 + 3 - 1 = 12.
        return level < 0 ? -1 : level * bins + v - 1;
    }
};

Fixture randomFixture(int width, int height, int bins, int levels, std::mt19937& rng) {
    Fixture f{bins, levels, {}, {}, {}};
    for (int i = 0; i < width * height; ++i) {
        // Deliberately runs past the valid range: with 5 bins the values are 0 to 7, and 0, 6 and
        // 7 must leave their pixel alone.
        f.orientation.push_back(static_cast<unsigned char>(rng() % (bins + 3)));
        f.coherence.push_back(static_cast<unsigned char>(rng()));
    }
    // One coherence value in seven has no kernel, which gives a second, independent reason to skip
    // a pixel.
    for (int c = 0; c < 256; ++c) f.levelOf.push_back(c % 7 == 0 ? -1 : static_cast<int>(rng() % levels));
    return f;
}

}  // namespace

// Runs its tests once per vector level; the instantiation after the test supplies the levels.
class OrientedConvolution : public qvtest::OnSimdLevel {};

TEST_P(OrientedConvolution, EveryPathMatchesTheNaiveSum) {
    std::mt19937 rng(5);
    struct Case {
        int maxWeight;  // beyond 16 bits the wide path sums in 64 bits
        int bins, levels, width, height;
        bool coherence;
    };
    // The case without coherence has one level, since entry() then uses level 0 only. Weights of
    // 30000 still fit 16 bits, but their sums come close to the 32-bit limit.
    for (Case const& c : std::vector<Case>{{126, 5, 3, 29, 17, true}, {126, 4, 1, 21, 9, false},
                                           {1 << 20, 3, 2, 13, 11, true}, {30000, 2, 2, 9, 7, true}}) {
        SCOPED_TRACE(c.maxWeight);
        std::vector<DenseKernel> kernels;
        KernelBank bank;
        for (int e = 0; e < c.bins * c.levels; ++e) {
            // Possible only from the second level on, where e - bins exists. The list and the bank
            // both gain an entry, which keeps their numbering equal.
            if (e >= c.bins && rng() % 3 == 0) {  // some levels share the kernels of the one below
                kernels.push_back(kernels[static_cast<std::size_t>(e - c.bins)]);
                bank.repeat(e - c.bins);
                continue;
            }
            // Odd sizes, up to 21 x 19, so each kernel has a centre tap.
            DenseKernel k{1 + 2 * static_cast<int>(rng() % 11), 1 + 2 * static_cast<int>(rng() % 10), 0, {}};
            for (int i = 0; i < k.width * k.height; ++i) {
                k.weights.push_back(static_cast<int>(rng() % (2 * c.maxWeight + 1)) - c.maxWeight);
                k.divisor += std::abs(k.weights.back());
            }
            // A third of the absolute sum lets quotients go well beyond a byte, so the paths must
            // wrap as the cast below does: 127 + 200 = 327 becomes 71, where clamping would give
            // 255. The lower bound of 1 prevents a division by zero when all weights are 0.
            k.divisor = std::max(k.divisor / 3, 1);
            bank.add(k.weights.data(), k.width, k.height, k.divisor);
            kernels.push_back(k);
        }
        // Comes after the last kernel and before the bank is queried or used.
        bank.finish();
        // 32-bit sums need 255 times the largest absolute sum to fit, so that sum may be at most
        // 8421504, besides each weight fitting 16 bits.
        EXPECT_EQ(bank.narrow(), c.maxWeight <= 30000 && 255 * bank.maxSumAbs() <= INT32_MAX);
        // Half the largest side is the furthest any kernel reaches from its centre.
        int const margin = std::max(bank.maxWidth(), bank.maxHeight()) / 2;
        Padded const src = randomPadded(c.width, c.height, margin, rng);
        Fixture const f = randomFixture(c.width, c.height, c.bins, c.levels, rng);
        // The output starts with the same fill, so a skipped pixel that gets written shows up.
        std::vector<unsigned char> expected(static_cast<std::size_t>(c.width * c.height), 77);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                int const e = f.entry(y * c.width + x, c.coherence);
                if (e < 0) continue;
                DenseKernel const& k = kernels[static_cast<std::size_t>(e)];
                std::int64_t sum = 0;
                for (int r = 0; r < k.height; ++r)
                    for (int q = 0; q < k.width; ++q)
                        sum += std::int64_t{k.weights[static_cast<std::size_t>(r * k.width + q)]} *
                               src.at(x + q - k.width / 2, y + r - k.height / 2);
                // Integer division truncates toward zero, so negative sums round up; a shift or a
                // floor would be off by one there.
                expected[static_cast<std::size_t>(y * c.width + x)] = static_cast<unsigned char>(127 + sum / k.divisor);
            }
        std::vector<unsigned char> out(expected.size(), 77);
        convolveOriented(src.origin(), src.stride(), out.data(), c.width, c.width, c.height,
                         f.choice(c.width, c.coherence), bank, 127);
        EXPECT_EQ(out, expected) << levelName();
    }
}

QV_ON_EVERY_SIMD_LEVEL(OrientedConvolution);

TEST(OrientedConvolution, SparseKernelsSumTheirListedTaps) {
    std::mt19937 rng(9);
    // The margin of 4 matches the furthest tap offset drawn below.
    int const width = 23, height = 14, margin = 4, bins = 3, levels = 2;
    Padded const src = randomPadded(width, height, margin, rng);
    struct Sparse {
        std::vector<int> weights, offsets;
        int divisor;
    };
    for (int maxWeight : {126, 1 << 24}) {  // beyond 16 bits the sums are 64-bit
        SCOPED_TRACE(maxWeight);
        std::vector<Sparse> kernels;
        SparseKernelBank bank;
        for (int e = 0; e < bins * levels; ++e) {
            Sparse k{{}, {}, 1 + static_cast<int>(rng() % 500)};
            // May be 0; such a kernel has no taps and writes 0 rather than skipping the pixel.
            int const count = static_cast<int>(rng() % 40);
            for (int i = 0; i < count; ++i) {
                k.weights.push_back(static_cast<int>(rng() % (2 * maxWeight + 1)) - maxWeight);
                int const dx = static_cast<int>(rng() % 9) - 4, dy = static_cast<int>(rng() % 9) - 4;
                // Taps are stored as distances in the padded plane, so they hold for this stride
                // only. The stride is 23 + 2 * 4 = 31, and 3 rows down, 2 left becomes 3 * 31 - 2
                // = 91.
                k.offsets.push_back(dy * static_cast<int>(src.stride()) + dx);
            }
            // The bank is given separate heap arrays, which this test does not free; k keeps its
            // own copies for the expected sums.
            int* w = new int[static_cast<std::size_t>(count)];
            int* o = new int[static_cast<std::size_t>(count)];
            std::copy(k.weights.begin(), k.weights.end(), w);
            std::copy(k.offsets.begin(), k.offsets.end(), o);
            bank.add(w, o, count, k.divisor);
            kernels.push_back(k);
        }
        // With weights up to 126 and at most 39 taps, a sum stays below 39 * 126 * 255 = 1253070.
        // With 1 << 24 a single large tap times 255 can already pass 32 bits.
        EXPECT_EQ(bank.sumsFitInt32(), maxWeight == 126);
        Fixture const f = randomFixture(width, height, bins, levels, rng);
        std::vector<unsigned char> expected(static_cast<std::size_t>(width * height), 5);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int const e = f.entry(y * width + x, true);
                if (e < 0) continue;
                Sparse const& k = kernels[static_cast<std::size_t>(e)];
                std::int64_t sum = 0;
                for (std::size_t i = 0; i < k.weights.size(); ++i)
                    sum += std::int64_t{k.weights[i]} * src.origin()[y * src.stride() + x + k.offsets[i]];
                // No offset is added here, unlike in the dense convolution.
                expected[static_cast<std::size_t>(y * width + x)] = static_cast<unsigned char>(sum / k.divisor);
            }
        std::vector<unsigned char> out(expected.size(), 5);
        convolveOrientedSparse(src.origin(), src.stride(), out.data(), width, width, height, f.choice(width, true),
                               bank);
        EXPECT_EQ(out, expected);
    }
}

// Doubles are compared without a tolerance, so the shortcut must add the same terms in the same
// order as the direct sum. Reordering either side can change the last bit.
TEST(GaborKernels, IsotropicKernelIsItsDefinitionToTheLastBit) {
    for (double f : {0.125, 0.25, 0.4, 1.0}) {
        int const radius = static_cast<int>(gaborRadius(f));
        std::vector<double> const kernel = isotropicGaborKernel(radius, f);
        int const n = 2 * radius + 1;
        double const pi = 4 * std::atan(1.0);
        // Kept as a multiplication by this constant: an equivalent division may round differently,
        // and the comparison is exact.
        double const s = (radius - 0.33) * 0.29850746268656714;
        std::vector<double> direct;
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x) {
                double sum = 0;
                for (int t = 0; t < 180; ++t) {
                    double const a = t * pi / 180;
                    double const u = x * std::cos(a) + y * std::sin(a), v = y * std::cos(a) - x * std::sin(a);
                    sum += std::exp(-(u * u + v * v) / (2 * (s * s))) * std::cos(2 * pi * f * v);
                }
                direct.push_back(sum);
            }
        // The mean is taken over the whole square and subtracted from each tap, so the kernel sums
        // to zero up to rounding.
        double total = 0;
        for (double e : direct) total += e;
        if (total != 0)
            for (double& e : direct) e -= total / (static_cast<double>(n) * n);
        EXPECT_EQ(kernel, direct) << f;
    }
    // int(3 / 0.125 + 0.5) = 24 and int(3 / 0.25 + 0.5) = 12.
    EXPECT_EQ(gaborRadius(0.125), 24);
    EXPECT_EQ(gaborRadius(0.25), 12);
}

// Builds the operators directly instead of through the module and drives both over the same
// images.
TEST(SteeredMembers, RunThroughTheirPortsAsCompositesDriveThem) {
    OperatorGaussAdaptive2<unsigned char> second(nullptr);
    OperatorGaussAnisotropic<unsigned char> fast(nullptr);
    // On a uniform image a normalised smoothing kernel returns the same grey, so 150 is expected
    // whichever kernel the steering picks.
    Image<unsigned char> in(1, 12, 10, 150), orientation(1, 12, 10, 30), coherence(1, 12, 10, 255), out;
    in.setName("member");
    for (ImagingOperator* op : std::initializer_list<ImagingOperator*>{&second, &fast}) {
        // Created anew in each round; its bindings end with the round, which the null input
        // checked after the loop confirms.
        PortBindings bind(*op);
        bind.input("input image", &in);
        bind.input("orientation image", &orientation);
        bind.input("coherence image", &coherence);
        bind.output("output image", &out);
        op->execute();
        EXPECT_EQ(qvtest::pixels(out), std::vector<unsigned char>(120, 150));
    }
    EXPECT_EQ(out.name().toUtf8(), "member");
    EXPECT_EQ(second.input("input image")->object(), nullptr);

    // One sparse kernel of the default deviations: at most 15 x 15 taps, offsets for the given stride.
    int *weights = nullptr, *offsets = nullptr, count = 0, divisor = 0;
    fast.createKernel(0.4, 2.0, 0, 100, &weights, &offsets, &count, &divisor);
    // The caller owns both arrays, so they are wrapped straight after the call.
    std::unique_ptr<int[]> w(weights), o(offsets);
    ASSERT_GT(count, 0);
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += std::abs(weights[i]);
        // Splits an offset of dy * 100 + dx. For -295 the remainder is -95, adding 150 gives 55,
        // less 50 gives dx = 5, and (-295 - 5) / 100 gives dy = -3. Adding 150 keeps the remainder
        // from going negative, and dx is recovered for -50 to 49.
        int const dx = (offsets[i] % 100 + 150) % 100 - 50, dy = (offsets[i] - dx) / 100;
        EXPECT_LE(std::abs(dx), 7);
        EXPECT_LE(std::abs(dy), 7);
    }
    // The divisor is the sum of the absolute weights, which is what lets a uniform image keep its
    // grey.
    EXPECT_EQ(sum, divisor);
    // A deviation of 0 is refused with an operator exception. The first kernel's arrays still
    // belong to w and o.
    EXPECT_THROW(fast.createKernel(0, 2, 0, 100, &weights, &offsets, &count, &divisor), ImagingOperator::ExceptionEnum);
}
