// The running extremum against a plain window scan over a mirrored border, on every vector path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "imagemodel/cpu_dispatch.h"
#include "support/simd_levels.h"
#include "morphology/reference.h"
#include "operators/morphology/kernels/box_extremum.h"
#include "operators/morphology/kernels/grey_composites.h"

using namespace quorvex;

namespace {

using morphtest::Bytes;
using morphtest::randomBytes;

Bytes reference(Bytes const& in, int width, int height, int boxWidth, int boxHeight, bool maximum) {
    return morphtest::extremum(in, width, height, boxWidth, boxHeight, maximum);
}

// The kernel from a plane with a row gap into another with a different gap.
Bytes run(Bytes const& in, int width, int height, int boxWidth, int boxHeight, Extremum kind) {
    int const srcStride = width + 3, dstStride = width + 5;
    Bytes src(static_cast<std::size_t>(srcStride * height), 7), dst(static_cast<std::size_t>(dstStride * height), 9);
    for (int y = 0; y < height; ++y) std::copy_n(in.begin() + y * width, width, src.begin() + y * srcStride);
    boxExtremum(src.data(), srcStride, width, height, dst.data(), dstStride, boxWidth, boxHeight, kind);
    Bytes out(in.size());
    for (int y = 0; y < height; ++y) {
        std::copy_n(dst.begin() + y * dstStride, width, out.begin() + y * width);
        for (int g = width; g < dstStride; ++g) EXPECT_EQ(dst[y * dstStride + g], 9) << "row gap written";
    }
    return out;
}

}  // namespace

class BoxExtremum : public qvtest::OnSimdLevel {
protected:
    // Both extrema of a random plane (few grey levels when the seed is even) against the window scan.
    void expectBothMatch(int width, int height, int boxWidth, int boxHeight, unsigned seed) {
        Bytes const in = randomBytes(width * height, seed, seed % 2 ? 256 : 4);
        for (Extremum kind : {Extremum::Minimum, Extremum::Maximum}) {
            bool const maximum = kind == Extremum::Maximum;
            ASSERT_EQ(run(in, width, height, boxWidth, boxHeight, kind),
                      reference(in, width, height, boxWidth, boxHeight, maximum))
                << levelName() << " " << width << "x" << height << " window " << boxWidth << "x" << boxHeight
                << (maximum ? " max" : " min");
        }
    }
};

// Sizes from one pixel to larger than a strip of 32 rows and a vector of 32 columns, windows odd and
// even up to 31 (wider and taller than the smallest planes) and beyond 32, where the row pass takes
// another road; few grey levels in every other case, so that ties abound.
TEST_P(BoxExtremum, MatchesWindowScanOnEveryPath) {
    struct Size {
        int width, height;
    };
    Size const sizes[] = {{1, 1},   {1, 9},   {9, 1},   {2, 2},  {3, 5},   {5, 3},  {17, 31},
                          {31, 33}, {32, 32}, {33, 17}, {64, 3}, {65, 40}, {70, 50}};
    int const sides[] = {1, 2, 3, 4, 5, 6, 8, 11, 16, 21, 30, 31, 32, 33, 48, 101};
    unsigned seed = 1;
    for (Size const& s : sizes)
        for (int boxWidth : sides)
            for (int boxHeight : {1, 2, 5, 12, 40}) {
                expectBothMatch(s.width, s.height, boxWidth, boxHeight, ++seed);
                if (HasFatalFailure()) return;
            }
}

// Every window side from 1 to 31 across a plane wider and taller than a vector and a strip.
TEST_P(BoxExtremum, EveryWindowSideOnEveryPath) {
    int const width = 70, height = 50;
    Bytes const in = randomBytes(width * height, 99);
    for (int side = 1; side <= 31; ++side) {
        ASSERT_EQ(run(in, width, height, side, 32 - side, Extremum::Minimum),
                  reference(in, width, height, side, 32 - side, false))
            << levelName() << " side " << side;
        ASSERT_EQ(run(in, width, height, 32 - side, side, Extremum::Maximum),
                  reference(in, width, height, 32 - side, side, true))
            << levelName() << " side " << side;
    }
}

TEST_P(BoxExtremum, InPlaceAndHugeWindows) {
    int const width = 37, height = 35;
    Bytes const in = randomBytes(width * height, 5);
    Bytes plane = in;
    boxExtremum(plane.data(), width, width, height, plane.data(), width, 7, 4, Extremum::Maximum);
    EXPECT_EQ(plane, reference(in, width, height, 7, 4, true)) << levelName();
    // Taller than the rows the column pass keeps at once.
    Bytes const tall = randomBytes(width * 180, 6);
    plane = tall;
    boxExtremum(plane.data(), width, width, 180, plane.data(), width, 7, 11, Extremum::Minimum);
    EXPECT_EQ(plane, reference(tall, width, 180, 7, 11, false)) << levelName();
    // A window far beyond the plane takes the whole plane's extremum.
    plane = in;
    boxExtremum(plane.data(), width, width, height, plane.data(), width, 1 << 30, 2147483647, Extremum::Minimum);
    EXPECT_EQ(plane, Bytes(in.size(), *std::min_element(in.begin(), in.end()))) << levelName();
}

// Planes taller than the rows the column pass keeps at once, so that those move along several times,
// with a last block of rows cut short; window heights that give every block length and split it
// from the shared rows differently, on rows narrower and wider than a vector.
TEST_P(BoxExtremum, TallPlanesEveryBlockOfRows) {
    struct Size {
        int width, height;
    };
    Size const sizes[] = {{5, 150}, {40, 301}};
    unsigned seed = 700;
    for (Size const& s : sizes)
        for (int boxHeight : {1, 2, 3, 4, 5, 7, 8, 9, 11, 16, 17, 31, 32})
            for (int boxWidth : {3, 17}) {
                expectBothMatch(s.width, s.height, boxWidth, boxHeight, ++seed);
                if (HasFatalFailure()) return;
            }
}

QV_ON_EVERY_SIMD_LEVEL(BoxExtremum);

// The per-pixel rules of the composites at the values that decide them.
// The opening and the closing with their two passes stepping together, against the two references
// one after the other: into a plane apart and onto the input itself, every row handed on once, in
// order, already final. Windows up to the doubling's and beyond, odd and even, on every path.
TEST(BoxExtremumPair, OpeningAndClosingOnEveryPath) {
    struct Size {
        int width, height;
    };
    struct Window {
        int width, height;
    };
    Size const sizes[] = {{1, 1}, {1, 7}, {9, 1}, {3, 5}, {17, 31}, {33, 17}, {70, 50}, {40, 203}};
    Window const windows[] = {{1, 1}, {2, 2}, {3, 4}, {11, 11}, {6, 1}, {1, 9}, {16, 5}, {33, 3}, {48, 40}, {5, 32}};
    struct Rows {
        Bytes const* expected;
        int width;
        std::vector<int> seen;
        bool final = true;
    };
    auto record = [](void* context, std::int64_t y, unsigned char* row) {
        Rows& r = *static_cast<Rows*>(context);
        r.seen.push_back(static_cast<int>(y));
        r.final = r.final && std::equal(row, row + r.width, r.expected->begin() + y * r.width);
    };
    unsigned seed = 300;
    for (SimdLevel level : supportedSimdLevels()) {
        ScopedSimdLevel pin(level);
        for (Size const& s : sizes)
            for (Window const& win : windows)
                for (Extremum first : {Extremum::Minimum, Extremum::Maximum}) {
                    bool const maximum = first == Extremum::Maximum;
                    ++seed;
                    Bytes const in = randomBytes(s.width * s.height, seed, seed % 2 ? 256 : 5);
                    Bytes const expected =
                        reference(reference(in, s.width, s.height, win.width, win.height, maximum), s.width, s.height,
                                  win.width, win.height, !maximum);
                    std::vector<int> order(static_cast<std::size_t>(s.height));
                    for (int y = 0; y < s.height; ++y) order[static_cast<std::size_t>(y)] = y;
                    std::string const where = std::string(simdLevelName(level)) + " " + std::to_string(s.width) + "x" +
                                              std::to_string(s.height) + " window " + std::to_string(win.width) + "x" +
                                              std::to_string(win.height) + (maximum ? " closing" : " opening");
                    Bytes apart(in.size(), 9);
                    Rows rows{&expected, s.width, {}};
                    boxExtremumPair(in.data(), s.width, s.height, apart.data(), win.width, win.height, first,
                                    RowFinish<unsigned char>{record, &rows});
                    EXPECT_EQ(apart, expected) << where;
                    EXPECT_EQ(rows.seen, order) << where;
                    EXPECT_TRUE(rows.final) << where;
                    Bytes self = in;
                    boxExtremumPair(self.data(), s.width, s.height, self.data(), win.width, win.height, first);
                    EXPECT_EQ(self, expected) << "in place, " << where;
                }
    }
}

TEST(CompositePixels, ToggleTakesTheFartherValueAndTiesTheClosing) {
    struct Case {
        unsigned char x, opening, closing, expected;
    };
    Case const cases[] = {{10, 4, 12, 4},   {10, 9, 14, 14},  {10, 8, 12, 12},     {0, 0, 0, 0},
                          {255, 0, 255, 0}, {200, 0, 255, 0}, {128, 128, 128, 128}};
    for (Case const& c : cases) {
        unsigned char out = 0;
        toggleContrast(&c.x, &c.opening, &c.closing, &out, 1);
        EXPECT_EQ(out, c.expected) << int(c.x) << " " << int(c.opening) << " " << int(c.closing);
    }
}

TEST(CompositePixels, StretchOnlyNarrowRanges) {
    struct Case {
        unsigned char x, lo, hi, expected;
    };
    Case const cases[] = {
        {103, 100, 103, 255},                                          // Z = 85
        {101, 100, 103, 85},  {100, 100, 103, 0}, {150, 0, 200, 150},  // Z = 1 keeps x
        {77, 77, 77, 77},                                              // flat: keeps x
        {1, 0, 127, 2},       {127, 0, 127, 254}, {128, 0, 128, 128},  // Z = 1 from 128 on
        {5, 4, 5, 255},       {250, 0, 255, 250},
    };
    for (Case const& c : cases) {
        unsigned char out = 0;
        contrastStretch(&c.x, &c.lo, &c.hi, &out, 1);
        EXPECT_EQ(out, c.expected) << int(c.x) << " in " << int(c.lo) << ".." << int(c.hi);
    }
}

TEST(CompositePixels, SaturatedSum) {
    unsigned char const x[] = {0, 100, 200, 255, 128};
    unsigned char const add[] = {0, 155, 56, 1, 127};
    unsigned char out[5];
    addSaturated(x, add, out, 5);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0, 255, 255, 255, 255}));
}
