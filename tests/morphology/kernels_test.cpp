// The running extremum against a plain window scan over a mirrored border, on every vector path.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "imagemodel/cpu_dispatch.h"
#include "operators/morphology/kernels/box_extremum.h"

using namespace quorvex;

namespace {

using Bytes = std::vector<unsigned char>;

// Reflection about the edges with the edge pixel repeated, as often as the index needs.
int reflect(int k, int n) {
    while (k < 0 || k >= n) k = k < 0 ? -1 - k : 2 * n - 1 - k;
    return k;
}

// The window of pixel i on a line of n read through the mirrored border: an odd side is centred; an
// even side 2r takes r before and r - 1 after, but r after at the first pixel.
unsigned char lineExtremum(Bytes const& line, int i, int side, bool maximum) {
    int const n = static_cast<int>(line.size()), r = side / 2;
    int const last = side % 2 == 1 || i == 0 ? i + r : i + r - 1;
    unsigned char m = line[static_cast<std::size_t>(reflect(i - r, n))];
    for (int k = i - r; k <= last; ++k) {
        unsigned char const v = line[static_cast<std::size_t>(reflect(k, n))];
        m = maximum ? std::max(m, v) : std::min(m, v);
    }
    return m;
}

// Rows first, then columns, each pixel by scanning its window.
Bytes reference(Bytes const& in, int width, int height, int boxWidth, int boxHeight, bool maximum) {
    Bytes rows(in.size()), out(in.size());
    for (int y = 0; y < height; ++y) {
        Bytes const line(in.begin() + y * width, in.begin() + (y + 1) * width);
        for (int x = 0; x < width; ++x) rows[y * width + x] = lineExtremum(line, x, boxWidth, maximum);
    }
    for (int x = 0; x < width; ++x) {
        Bytes line(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) line[y] = rows[y * width + x];
        for (int y = 0; y < height; ++y) out[y * width + x] = lineExtremum(line, y, boxHeight, maximum);
    }
    return out;
}

Bytes randomBytes(int n, unsigned seed, int levels = 256) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, levels - 1);
    Bytes b(static_cast<std::size_t>(n));
    for (auto& v : b) v = static_cast<unsigned char>(d(rng) * (255 / std::max(levels - 1, 1)));
    return b;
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

// Sizes from one pixel to larger than a strip of 32 rows and a vector of 32 columns, windows odd and
// even up to 31 (wider and taller than the smallest planes) and beyond 32, where the row pass takes
// another road; few grey levels in every other case, so that ties abound.
TEST(BoxExtremum, MatchesWindowScanOnEveryPath) {
    struct Size {
        int width, height;
    };
    Size const sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 5}, {5, 3}, {17, 31}, {31, 33},
                          {32, 32}, {33, 17}, {64, 3}, {65, 40}, {70, 50}};
    int const sides[] = {1, 2, 3, 4, 5, 6, 8, 11, 16, 21, 30, 31, 32, 33, 48, 101};
    unsigned seed = 1;
    for (SimdLevel level : supportedSimdLevels()) {
        ScopedSimdLevel pin(level);
        for (Size const& s : sizes)
            for (int boxWidth : sides)
                for (int boxHeight : {1, 2, 5, 12, 31, 40}) {
                    ++seed;
                    Bytes const in = randomBytes(s.width * s.height, seed, seed % 2 ? 256 : 4);
                    for (Extremum kind : {Extremum::Minimum, Extremum::Maximum}) {
                        bool const maximum = kind == Extremum::Maximum;
                        ASSERT_EQ(run(in, s.width, s.height, boxWidth, boxHeight, kind),
                                  reference(in, s.width, s.height, boxWidth, boxHeight, maximum))
                            << simdLevelName(level) << " " << s.width << "x" << s.height << " window " << boxWidth
                            << "x" << boxHeight << (maximum ? " max" : " min");
                    }
                }
    }
}

// Every window side from 1 to 31 across a plane wider and taller than a vector and a strip.
TEST(BoxExtremum, EveryWindowSideOnEveryPath) {
    int const width = 70, height = 50;
    Bytes const in = randomBytes(width * height, 99);
    for (SimdLevel level : supportedSimdLevels()) {
        ScopedSimdLevel pin(level);
        for (int side = 1; side <= 31; ++side) {
            ASSERT_EQ(run(in, width, height, side, 32 - side, Extremum::Minimum),
                      reference(in, width, height, side, 32 - side, false))
                << simdLevelName(level) << " side " << side;
            ASSERT_EQ(run(in, width, height, 32 - side, side, Extremum::Maximum),
                      reference(in, width, height, 32 - side, side, true))
                << simdLevelName(level) << " side " << side;
        }
    }
}

TEST(BoxExtremum, InPlaceAndHugeWindows) {
    int const width = 37, height = 35;
    Bytes const in = randomBytes(width * height, 5);
    for (SimdLevel level : supportedSimdLevels()) {
        ScopedSimdLevel pin(level);
        Bytes plane = in;
        boxExtremum(plane.data(), width, width, height, plane.data(), width, 7, 4, Extremum::Maximum);
        EXPECT_EQ(plane, reference(in, width, height, 7, 4, true)) << simdLevelName(level);
        // A window far beyond the plane takes the whole plane's extremum.
        plane = in;
        boxExtremum(plane.data(), width, width, height, plane.data(), width, 1 << 30, 2147483647, Extremum::Minimum);
        EXPECT_EQ(plane, Bytes(in.size(), *std::min_element(in.begin(), in.end()))) << simdLevelName(level);
    }
}
