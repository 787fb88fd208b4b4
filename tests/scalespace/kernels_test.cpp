// The sampled-correlation kernels on every vector path against sums written plainly here, and the
// isotropic Gabor kernel's shortcut against its full formula.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "imagemodel/cpu_dispatch.h"
#include "support/simd_levels.h"
#include "linear/reference.h"
#include "operators/orientation/kernels/sampled_correlation.h"
#include "operators/orientation/kernels/scale_space_kernels.h"

using namespace quorvex;

namespace {

// Checks the sampled-correlation kernels by computing every expected value a second time with
// plain loops, and an isotropic Gabor kernel by evaluating its formula element by element. Random
// test kernels are shaped by symmetric and inFrame, then packed for the routines under test, while
// plainSums and plainResponse work on the unpacked weights. Both sides read the same random plane,
// mirrored at its edges, and must agree exactly. All random data comes from fixed seeds, so a
// failure can be repeated. The TEST_P bodies run once per vector level; the plain TEST bodies run
// once.
struct TestKernel {
    int width, height;
    std::vector<int> w;
    int frameWidth = 0, frameHeight = 0;  // the dot-product frame; 0 for the kernel's own size
};

// Draws row by row from a seeded generator, so the same arguments give the same kernel. With the
// default magnitude the weights lie in -126 to 126.
TestKernel randomKernel(int width, int height, unsigned seed, int magnitude = 126) {
    std::mt19937 rng(seed);
    TestKernel k{width, height, {}, 0, 0};
    for (int i = 0; i < width * height; ++i) {
        // The remainder is unsigned and has to become an int before the subtraction, or small
        // draws would wrap instead of turning negative. A draw of 0 gives -126 and one of 252
        // gives 126.
        int v = static_cast<int>(rng() % (2 * magnitude + 1)) - magnitude;
        if (rng() % 5 == 0) v = 0;
        k.w.push_back(v);
    }
    // A nonzero centre means that the kernel is never all zeros, so its divisor is at least 1.
    if (k.w[static_cast<std::size_t>(width * height / 2)] == 0) k.w[static_cast<std::size_t>(width * height / 2)] = 1;
    return k;
}

// The kernel made even (sign +1) or odd (sign -1) about its centre: each element of the upper half
// becomes sign times its point reflection below.
TestKernel symmetric(TestKernel k, int sign) {
    std::size_t const n = k.w.size();
    // In row order the point reflection of element i is element n - 1 - i: in a 3 by 3 kernel,
    // element 0 takes its value from element 8. This relies on odd sizes, where n / 2 is the
    // centre.
    for (std::size_t i = 0; i < n / 2; ++i) k.w[i] = sign * k.w[n - 1 - i];
    // The centre is its own reflection, and an odd kernel can have nothing but 0 there.
    if (sign < 0) k.w[n / 2] = 0;
    // Clearing the centre may leave no weight at all, and then the divisor would be 0. Setting the
    // first and last element restores one; in a 1 by 1 kernel both writes hit the same element,
    // which ends up equal to sign.
    if (std::all_of(k.w.begin(), k.w.end(), [](int v) { return v == 0; })) k.w[0] = 1, k.w[n - 1] = sign;
    return k;
}

// The sum of the absolute weights, which scales both the packed kernel and the plain results. It
// has to be nonzero, which randomKernel and symmetric see to.
int divisorOf(TestKernel const& k) {
    int d = 0;
    for (int v : k.w) d += std::abs(v);
    return d;
}

PackedKernel packed(TestKernel const& k) {
    return packKernel(k.w.data(), k.width, k.height, divisorOf(k), k.frameWidth, k.frameHeight);
}

// Takes the kernel by value and returns the changed copy; the weights stay the same and just the
// frame used for packing grows.
TestKernel inFrame(TestKernel k, int frameWidth, int frameHeight) {
    k.frameWidth = frameWidth;
    k.frameHeight = frameHeight;
    return k;
}

// The rows follow each other without gaps, so pixel (x, y) is at y * width + x. Each byte is the
// low byte of one draw.
std::vector<unsigned char> randomPlane(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> p(static_cast<std::size_t>(width) * height);
    for (auto& v : p) v = static_cast<unsigned char>(rng());
    return p;
}

// Holds a reference to the pixels, so the vector must outlive it.
struct Plane {
    std::vector<unsigned char> const& px;
    int width, height;
    int at(int x, int y) const {
        return px[static_cast<std::size_t>(lintest::reflect(y, height)) * width + lintest::reflect(x, width)];
    }
};

// Correlation and pixel sum of a kernel centred on (x, y), with the plane mirrored as often as needed.
void plainSums(Plane const& p, TestKernel const& k, int x, int y, std::int64_t* f, std::int64_t* s) {
    *f = 0;
    *s = 0;
    for (int r = 0; r < k.height; ++r)
        for (int c = 0; c < k.width; ++c) {
            // The window starts half a kernel up and left of (x, y): with a width of 9, column 4
            // lies on x. Coordinates outside the plane are mirrored by at.
            int const v = p.at(x + c - k.width / 2, y + r - k.height / 2);
            *f += std::int64_t{k.w[static_cast<std::size_t>(r * k.width + c)]} * v;
            *s += v;
        }
}

// For a 3 by 1 kernel 1, 0, -1 on the pixels 10, 20, 30, f is -20 and s is 60. -20 / 60 * 3 is -1,
// the weights sum to 0 and the divisor is 2, which gives 0.5 and a response of 50000.
int plainResponse(std::int64_t f, std::int64_t s, TestKernel const& k, bool square) {
    // A window of zeros has no mean to divide by, so it answers 0.
    if (s == 0) return 0;
    int sum = 0;
    for (int v : k.w) sum += v;
    double const b = square ? k.width : k.height;
    // Results are compared for equality, so the order of these floating point operations matters;
    // regrouping them could move a value across a truncation step.
    double const r = std::trunc(std::fabs((static_cast<double>(f) / s * k.width * b - sum) / divisorOf(k)) * 100000);
    // Converting a double beyond the int range is undefined in C++, so large responses are capped
    // first.
    return r > 2147483647.0 ? 2147483647 : static_cast<int>(r);
}

// The padding that the largest window needs on each side, counting a frame that is wider than its
// kernel. A 41 by 1 kernel needs 20 and a 21 by 21 frame needs 10.
int borderOf(std::vector<TestKernel> const& bank) {
    int b = 0;
    for (TestKernel const& k : bank)
        b = std::max({b, std::max(k.width, k.frameWidth) / 2, std::max(k.height, k.frameHeight) / 2});
    return b;
}

}  // namespace

class SampledCorrelation : public qvtest::OnSimdLevel {};

TEST_P(SampledCorrelation, ResponsesOnEveryPathMatchThePlainSums) {
    std::vector<TestKernel> bank;
    unsigned seed = 1;
    // Runs of kernels that share a frame are taken six or four at a time: plain, odd and even ones,
    // some in frames wider than themselves.
    for (int i = 0; i < 7; ++i) bank.push_back(randomKernel(9, 9, ++seed));
    // The heights alternate between 17 and 15 under one common frame, so a run mixes kernel sizes.
    for (int i = 0; i < 6; ++i) bank.push_back(inFrame(symmetric(randomKernel(17, 17 - 2 * (i % 2), ++seed), -1), 21, 21));
    for (int i = 0; i < 4; ++i) bank.push_back(inFrame(symmetric(randomKernel(7, 5, ++seed), 1), 11, 9));
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 5}, {7, 7}, {9, 3}, {15, 15}, {17, 11},
                                                        {25, 25}, {33, 7}, {35, 35}, {41, 1}})
        bank.push_back(randomKernel(w, h, ++seed));
    // Kernels even and odd about their centre take the half-kernel vector path.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {9, 5}, {17, 17}, {35, 35}, {1, 7}})
        for (int sign : {1, -1}) bank.push_back(symmetric(randomKernel(w, h, ++seed), sign));
    int const slots = 6;

    struct Case {
        int width, height, grid;
        bool mixed;  // cells start at different kernels, some at none
        bool large;  // with a kernel whose window sums leave 32 bits, which the 64-bit sum serves
    };
    // Without the large kernel the border is exactly the largest half size, so windows reach the
    // ends of the padded planes.
    for (Case c : {Case{23, 17, 2, false, false}, Case{40, 30, 4, true, false}, Case{5, 4, 1, true, true},
                   Case{64, 9, 3, false, false}, Case{13, 50, 5, true, true}, Case{36, 36, 1, false, false}}) {
        // At full weight and brightness this kernel's sum reaches 259 * 259 * 126 * 255 =
        // 2155312530, just above the largest signed 32-bit value, 2147483647. It is the last
        // entry, so the pop_back at the end of the round removes it again.
        if (c.large) bank.push_back({259, 259, std::vector<int>(259 * 259, 126)});
        std::vector<PackedKernel> packedBank;
        for (TestKernel const& k : bank) packedBank.push_back(packed(k));
        std::vector<unsigned char> const px = randomPlane(c.width, c.height, ++seed);
        Plane const plane{px, c.width, c.height};
        int const border = borderOf(bank);
        WidePlane const wide(px.data(), c.width, c.height, c.width, border);
        WindowSums const sums(wide);
        int const cellsX = c.width / c.grid, cellsY = c.height / c.grid;
        std::size_t const cells = static_cast<std::size_t>(cellsX) * cellsY;
        std::vector<int> first(cells, 0);
        std::mt19937 rng(seed);
        // A cell uses the kernels first to first + slots - 1, so the last permitted start is slots
        // before the end of the bank. With 39 kernels and 6 slots the starts are 0 to 33.
        int const starts = static_cast<int>(bank.size()) - slots + 1;
        for (std::size_t i = 0; i < cells; ++i) {
            // Every third cell starts at kernel 0 and the others at a start that climbs slowly
            // with the cell number: cell 8 starts at 8 / 7 = 1, cell 9 at 0 again.
            if (!c.mixed) first[i] = static_cast<int>(i % 3 == 0 ? 0 : (i / 7) % starts);
            else first[i] = rng() % 4 == 0 ? -1 : static_cast<int>(rng() % starts);
        }
        for (bool square : {false, true}) {
            KernelArea const area = square ? KernelArea::WidthSquared : KernelArea::WidthTimesHeight;
            std::vector<std::vector<int>> want(slots, std::vector<int>(cells));
            for (int J = 0; J < cellsY; ++J)
                for (int K = 0; K < cellsX; ++K) {
                    std::size_t const cell = static_cast<std::size_t>(J) * cellsX + K;
                    for (int t = 0; t < slots; ++t) {
                        if (first[cell] < 0) {
                            want[t][cell] = 0;
                            continue;
                        }
                        TestKernel const& k = bank[static_cast<std::size_t>(first[cell] + t)];
                        std::int64_t f = 0, s = 0;
                        // The window is centred on the top left pixel of the cell, not on its
                        // middle.
                        plainSums(plane, k, K * c.grid, J * c.grid, &f, &s);
                        want[t][cell] = plainResponse(f, s, k, square);
                    }
                }
            // A response is never negative, so a cell that the routine fails to write stays at -7
            // and shows up as a difference.
            std::vector<std::vector<int>> got(slots, std::vector<int>(cells, -7));
            std::vector<int*> out;
            for (auto& g : got) out.push_back(g.data());
            sampledResponses(wide, sums, cellsX, cellsY, c.grid, packedBank, area, slots, first.data(), out.data());
            EXPECT_EQ(got, want) << levelName() << " " << c.width << "x" << c.height << " grid "
                                 << c.grid << (square ? " square" : "");
        }
        if (c.large) bank.pop_back();
    }
}

// A window whose pixels are all equal answers 0, and so does one of zeros; a common factor of the
// pixels leaves the response as it is.
TEST(SampledCorrelation, ResponsesIgnoreContrast) {
    TestKernel const k = randomKernel(9, 9, 5);
    std::vector<PackedKernel> const bank = {packed(k)};
    auto respond = [&](std::vector<unsigned char> const& px) {
        // A border of 4 is exactly half of the 9 by 9 kernel. The single cell sits at pixel (0,
        // 0), so its window reaches 4 pixels into the mirrored border.
        WidePlane const wide(px.data(), 12, 12, 12, 4);
        int r = -1;
        int* out[] = {&r};
        // With a null array of starts, the cell starts at kernel 0, the one entry of this bank.
        sampledResponses(wide, WindowSums(wide), 1, 1, 12, bank, KernelArea::WidthTimesHeight, 1, nullptr, out);
        return r;
    };
    EXPECT_EQ(respond(std::vector<unsigned char>(144, 0)), 0);
    // On a flat window f / s times the area equals the sum of the weights, so the difference in
    // the response vanishes.
    EXPECT_EQ(respond(std::vector<unsigned char>(144, 200)), 0);
    std::vector<unsigned char> base = randomPlane(12, 12, 9), doubled = base;
    // Halving first leaves at most 127, so the doubled value is at most 254 and still fits a byte.
    for (auto& v : base) v /= 2;
    for (std::size_t i = 0; i < base.size(); ++i) doubled[i] = static_cast<unsigned char>(2 * base[i]);
    // Without this, two responses of 0 would satisfy the comparison below.
    EXPECT_GT(respond(base), 0);
    EXPECT_EQ(respond(base), respond(doubled));
}

TEST_P(SampledCorrelation, AdaptiveQuotientsOnEveryPathMatchThePlainSums) {
    std::vector<TestKernel> table;
    unsigned seed = 40;
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {5, 5}, {9, 7}, {17, 17}, {27, 27}, {31, 3}})
        table.push_back(randomKernel(w, h, ++seed));
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {7, 7}, {27, 27}, {13, 3}})
        for (int sign : {1, -1}) table.push_back(symmetric(randomKernel(w, h, ++seed), sign));
    struct Case {
        int width, height;
        bool large;  // with a kernel whose sums leave 32 bits; without it the border is tight
    };
    for (auto [width, height, large] : {Case{37, 29, false}, Case{8, 3, true}, Case{1, 1, false}, Case{70, 12, true},
                                        Case{40, 33, true}}) {
        if (large) table.push_back({201, 201, std::vector<int>(201 * 201, -126)});
        std::vector<PackedKernel> packedTable;
        for (TestKernel const& k : table) packedTable.push_back(packed(k));
        // Addresses are taken only once packedTable is complete, since a push_back that
        // reallocates would leave the earlier pointers dangling.
        std::vector<PackedKernel const*> pointers;
        for (PackedKernel const& k : packedTable) pointers.push_back(&k);
        int const border = borderOf(table);
        std::vector<unsigned char> const px = randomPlane(width, height, ++seed);
        Plane const plane{px, width, height};
        // Runs of equal kernels of every length up to 6, and unfiltered pixels between them.
        std::mt19937 rng(seed);
        std::vector<int> index;
        while (static_cast<int>(index.size()) < width * height) {
            int const run = 1 + static_cast<int>(rng() % 6);
            // -1 marks a pixel that is not filtered. The large kernel is kept out of the draw and
            // placed by hand below.
            int const k = rng() % 5 == 0 ? -1 : static_cast<int>(rng() % (table.size() - (large ? 1 : 0)));
            for (int i = 0; i < run; ++i) index.push_back(k);
        }
        // The last run may go past the end of the plane and is cut off here.
        index.resize(static_cast<std::size_t>(width) * height);
        // Puts the large kernel on exactly one pixel, so it is used for certain: in the 8 by 3
        // plane at index 12, which is pixel (4, 1).
        if (large) index[index.size() / 2] = static_cast<int>(table.size() - 1);
        std::vector<int> want(index.size(), -999);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int const i = index[static_cast<std::size_t>(y) * width + x];
                if (i < 0) continue;
                std::int64_t f = 0, s = 0;
                plainSums(plane, table[static_cast<std::size_t>(i)], x, y, &f, &s);
                // Integer division drops the fraction towards zero, so -7 / 2 gives -3. The
                // magnitude is at most 255 because the divisor is the sum of the absolute weights,
                // so -999 cannot be a real quotient.
                want[static_cast<std::size_t>(y) * width + x] =
                    static_cast<int>(f / divisorOf(table[static_cast<std::size_t>(i)]));
            }
        WidePlane const wide(px.data(), width, height, width, border);
        std::vector<int> got(index.size(), -999);
        // Pixels with index -1 must be left untouched, which is why got starts with the same -999
        // as want.
        adaptiveQuotients(wide, index.data(), pointers, got.data());
        EXPECT_EQ(got, want) << levelName() << " " << width << "x" << height;
        if (large) table.pop_back();
    }
}

QV_ON_EVERY_SIMD_LEVEL(SampledCorrelation);

TEST(SampledCorrelation, APaddedPlaneReadsAsItsBytes) {
    std::vector<unsigned char> const px = randomPlane(6, 5, 3);
    // The border of 7 is larger than the 6 by 5 plane itself, so the far border pixels are
    // mirrored more than once.
    WidePlane const mirrored(px.data(), 6, 5, 6, 7);
    std::vector<unsigned char> padded;
    for (int y = -7; y < 12; ++y)
        for (int x = -7; x < 13; ++x) padded.push_back(static_cast<unsigned char>(*mirrored.at(x, y)));
    // The buffer includes the border, 20 by 19 bytes in row order starting at (-7, -7), while the
    // sizes passed are those of the inner plane.
    WidePlane const copy = WidePlane::fromPadded(padded.data(), 6, 5, 7);
    Plane const plane{px, 6, 5};
    for (int y = -7; y < 12; ++y)
        for (int x = -7; x < 13; ++x) {
            ASSERT_EQ(*mirrored.at(x, y), plane.at(x, y)) << x << "," << y;
            ASSERT_EQ(*copy.at(x, y), plane.at(x, y)) << x << "," << y;
        }
}

// The kernel is built from its upper half; every element must be what the formula gives.
TEST(ScaleSpaceKernels, IsotropicGaborKernelIsItsFormula) {
    double const pi = 4.0 * std::atan(1.0);
    for (int period : {3, 5, 8}) {
        double const f = 1.0 / period;
        int r = 0;
        std::vector<double> const k = isotropicGaborKernel(f, &r);
        // The kernel reports its radius through r: three periods, so 9, 15 and 24 for the periods
        // tried.
        ASSERT_EQ(r, 3 * period);
        double const s = (r - 0.33) / 3.35;
        int const n = 2 * r + 1;
        for (int i = -r; i <= r; ++i)
            for (int j = -r; j <= r; ++j) {
                double waves = 0;
                // Sums the waves of 180 directions one degree apart. At the centre every cosine is
                // 1, so the element there is 180.
                for (int a = 0; a < 180; ++a)
                    waves += std::cos(2 * pi * f * (i * std::cos(a * pi / 180) - j * std::sin(a * pi / 180)));
                double const want = std::exp(-static_cast<double>(i * i + j * j) / (2 * s * s)) * waves;
                // Exact equality can hold for a kernel built from one half: negating both i and j
                // flips just the sign of the cosine's argument, and the cosine is even. For period
                // 3, n is 19 and the centre is element 9 * 19 + 9 = 180.
                ASSERT_EQ(k[static_cast<std::size_t>((i + r) * n + (j + r))], want) << period << " " << i << "," << j;
            }
    }
}
