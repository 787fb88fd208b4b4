/*
 * Checks the path from a grey plane to merged barcode results. The scan lines are compared with a
 * plain rewrite of their table, and drawn symbols are read end to end: lines that decode give
 * candidates, and candidates of one symbol merge into one result with a common box. One test calls
 * the decoding of a single profile directly to see how positions along a line become plane
 * coordinates. The rest cover symbology selection, the reported time, rejected planes and the
 * limits put on parameters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/barcode_render.h"
#include "operators/recognition/barcode_decoder_ean.h"
#include "operators/recognition/barcode_operator.h"
#include "operators/recognition/barcode_reader.h"
#include "operators/recognition/bcr_scan_lines.h"

using namespace barcodes;

namespace {

// The defaulted comparison covers start point, direction and samples, so whole lists can be
// compared and a wrong order of lines fails too.
struct Line {
    int x0, y0, direction;
    std::vector<unsigned char> samples;
    bool operator==(Line const&) const = default;
};

// The scan lines written out from their table, one family after another.
std::vector<Line> referenceLines(Plane const& p, int mode, int step) {
    int const w = p.width, h = p.height;
    auto px = [&](int x, int y) { return p.pixels[static_cast<std::size_t>(y) * w + x]; };
    auto inside = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h; };
    std::vector<Line> out;
    auto keep = [&](Line l) {
        // Lines of a single sample are dropped, such as the diagonal that only touches a corner.
        if (l.samples.size() >= 2) out.push_back(l);
    };
    // Modes are compared as thresholds, except that 1 alone means vertical. So 17 gives rows only,
    // like 16, and 300 gives rows and columns, like 256.
    if (mode >= 16)
        for (int y = 0; y < h; y += step) {
            Line l{0, y, 0, {}};
            // Rows and columns leave out their last sample: a plane 7 wide gives rows of 6, and
            // one 2 wide gives no rows at all, since a single sample is too short to keep.
            for (int x = 0; x <= w - 2; ++x) l.samples.push_back(px(x, y));
            keep(l);
        }
    if (mode == 1 || mode >= 256)
        for (int x = 0; x < w; x += step) {
            Line l{x, 0, 1, {}};
            for (int y = 0; y <= h - 2; ++y) l.samples.push_back(px(x, y));
            keep(l);
        }
    if (mode >= 4096) {
        // Direction 2 runs down and to the right, first from the top edge and then from the left
        // one. Unlike rows and columns, diagonals go right up to the plane's border.
        for (int s = 0; s < w; s += step) {
            Line l{s, 0, 2, {}};
            for (int t = 0; inside(s + t, t); ++t) l.samples.push_back(px(s + t, t));
            keep(l);
        }
        // Starts at 1 because the diagonal from the corner (0, 0) was already taken from the top
        // edge. The step counts anew from there: height 5 and step 3 give rows 1 and 4.
        for (int r = 1; r < h; r += step) {
            Line l{0, r, 2, {}};
            for (int t = 0; inside(t, r + t); ++t) l.samples.push_back(px(t, r + t));
            keep(l);
        }
        // Direction 3 runs up and to the right, from the bottom edge first.
        for (int s = 0; s < w; s += step) {
            Line l{s, h - 1, 3, {}};
            for (int t = 0; inside(s + t, h - 1 - t); ++t) l.samples.push_back(px(s + t, h - 1 - t));
            keep(l);
        }
        // The bottom left corner was the start of the first line above, so the left edge begins
        // one row higher.
        for (int r = h - 2; r >= 0; r -= step) {
            Line l{0, r, 3, {}};
            for (int t = 0; inside(t, r - t); ++t) l.samples.push_back(px(t, r - t));
            keep(l);
        }
    }
    return out;
}

// The input only points into the plane's pixels, so the plane has to outlive it and must not be
// resized meanwhile.
BarcodeReaderInput inputFor(Plane& p, int mode = SearchAllDirections, double netIntensity = 0.5) {
    BarcodeReaderInput in;
    in.pixels = p.pixels.data();
    in.width = p.width;
    in.height = p.height;
    in.resolution = 4.0;
    in.netIntensity = netIntensity;
    in.smoothThreshold = 0.1;
    in.searchMode = mode;
    return in;
}

}  // namespace

TEST(BarcodeScanLines, MatchTheirTableOnRandomPlanes) {
    std::mt19937 rng(2);
    struct Size {
        int w, h;
    };
    // Planes one pixel wide or high lose a whole family of lines, and the unequal sizes would show
    // width and height being swapped.
    Size const sizes[] = {{7, 5}, {5, 7}, {1, 6}, {6, 1}, {2, 2}, {100, 50}, {13, 13}};
    for (Size sz : sizes)
        for (int mode : {1, 16, 256, 4096, 17, 300})
            for (int step : {1, 2, 3, 7}) {
                SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + " mode " + std::to_string(mode) +
                             " step " + std::to_string(step));
                Plane p = blankPlane(sz.w, sz.h);
                for (auto& v : p.pixels) v = static_cast<unsigned char>(rng());
                std::vector<Line> seen;
                // The longer side is enough room for any line, as a diagonal has at most as many
                // samples as the shorter side.
                std::vector<unsigned char> buffer(static_cast<std::size_t>(std::max(sz.w, sz.h)));
                forEachScanLine(p.pixels.data(), p.width, p.height, p.width, mode, step, buffer.data(),
                                [&](unsigned char const* s, int n, int x0, int y0, int dir) {
                                    // The samples are copied, because the buffer is shared by the
                                    // lines and may be overwritten by the next one.
                                    seen.push_back({x0, y0, dir, std::vector<unsigned char>(s, s + n)});
                                });
                EXPECT_EQ(seen, referenceLines(p, mode, step));
            }
}

TEST(BarcodeReader, RowsCrossingOneSymbolMergeIntoOneResult) {
    struct Case {
        double netIntensity;
        int step;
    };
    // The row distance is the reciprocal of the net intensity: 0.5 scans every second row, 0.1
    // every tenth and 1.0 each one.
    Case const cases[] = {{0.5, 2}, {0.1, 10}, {1.0, 1}};
    Plane base = blankPlane(300, 140);
    Symbol s;
    s.code = "4006381333931";
    s.module = 2;
    s.height = 80;
    s.cx = 150.2;
    s.cy = 70.3;
    drawSymbol(base, s);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.netIntensity);
        // Reading works on a copy, so the comparison with base at the end shows that the scan left
        // the pixels alone.
        Plane p = base;
        BarcodeReaderInput const in = inputFor(p, SearchHorizontal, c.netIntensity);
        BarcodeReaderOutput out;
        BarcodeReader reader;
        EXPECT_TRUE(reader.read(in, out));
        // At least two rows have to hit the symbol, or the single result below would say nothing
        // about merging.
        ASSERT_GT(out.candidates.size(), 1u);
        int lowest = 1 << 30, highest = -1;
        for (BarcodeCandidate const& k : out.candidates) {
            EXPECT_EQ(k.symbology(), "EAN-13");
            EXPECT_EQ(k.code(), "4006381333931");
            EXPECT_EQ(k.y1, k.y2);
            EXPECT_EQ(k.y1 % c.step, 0);
            // On a row starting at x = 0, positions along the line are x coordinates, so the box
            // and the raw start and end agree.
            EXPECT_EQ(k.x1, k.start);
            EXPECT_EQ(k.x2, k.end);
            lowest = std::min(lowest, k.y1);
            highest = std::max(highest, k.y1);
        }
        ASSERT_EQ(out.results.size(), 1u);
        BarcodeResult const& r = out.results[0];
        EXPECT_EQ(r.members.size(), out.candidates.size());
        EXPECT_EQ(r.y1, lowest);
        EXPECT_EQ(r.y2, highest);
        // The symbol is 80 rows high, and the rows that read it must cover a good part of that:
        // more than 40 at a step of 10, more than 58 at a step of 1.
        EXPECT_GT(highest - lowest, 60 - 2 * c.step);
        EXPECT_EQ(p.pixels, base.pixels);
    }
}

// The time reported lies within the call's own: never more, and on a plane that takes many
// milliseconds to scan along every direction, more than nothing.
TEST(BarcodeReader, ReportsTheTimeItsScanTook) {
    Plane p = blankPlane(400, 400);
    std::mt19937 rng(4);
    for (auto& v : p.pixels) v = static_cast<unsigned char>(rng());
    BarcodeReaderInput const in = inputFor(p, SearchAllDirections, 1.0);
    BarcodeReaderOutput out;
    BarcodeReader reader;
    // The clock encloses the whole call, so its time is an upper bound for the one reported.
    auto const start = std::chrono::steady_clock::now();
    reader.read(in, out);
    double const call = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("scan %.3f s of a call of %.3f s\n", out.seconds, call);
    // Guards the test itself: with a call under 5 ms, a reported time of zero could be mere
    // rounding.
    EXPECT_GE(call, 0.005) << "the plane scans too fast to show a time";
    EXPECT_GT(out.seconds, 0.0);
    EXPECT_LE(out.seconds, call + 0.001);  // whole milliseconds of the watch
}

TEST(BarcodeReader, ReadsOnlySelectedSymbologies) {
    Plane p = blankPlane(420, 200);
    Symbol ean;
    ean.code = "4006381333931";
    ean.module = 2;
    ean.cx = 210;
    ean.cy = 50;
    Symbol itf = ean;
    itf.code = "10012345678902";
    itf.cy = 150;
    drawSymbol(p, ean);
    drawSymbol(p, itf);
    struct Case {
        int symbologies;
        std::set<std::string> expected;
    };
    // Each hex digit switches symbologies separately. 0x0111 finds the EAN-13 and 0x0101 does not,
    // so the bit 0x0010 selects it, while 0x1000 selects the ITF-14.
    Case const cases[] = {
        {0x1111, {"EAN-13", "ITF-14"}},
        {0x0111, {"EAN-13"}},
        {0x1000, {"ITF-14"}},
        {0x0101, {}},
    };
    for (Case const& c : cases) {
        BarcodeReaderInput in = inputFor(p, SearchHorizontal);
        in.symbologies = c.symbologies;
        BarcodeReaderOutput out;
        BarcodeReader().read(in, out);
        // One symbol is hit by many rows, so a set reduces the candidates to the names that
        // occurred.
        std::set<std::string> seen;
        for (auto const& k : out.candidates) seen.insert(k.symbology());
        EXPECT_EQ(seen, c.expected) << std::hex << c.symbologies;
    }
}

TEST(BarcodeReader, DiagonalBoxesAreNormalisedBeforeMerging) {
    Symbol s;
    s.code = "5901234123457";
    s.module = 4;
    s.angle = -45;  // read by lines running up and to the right
    s.height = 60;
    // A rectangle turned by 45 degrees needs a square of (length + height) / sqrt(2) around it;
    // the 100 added leaves a light margin.
    double const extent = (symbolLength(s) + s.height) / 1.41421356 + 100;
    Plane p = blankPlane(static_cast<int>(extent), static_cast<int>(extent));
    s.cx = p.width / 2.0;
    s.cy = p.height / 2.0;
    drawSymbol(p, s);
    BarcodeReaderInput in = inputFor(p);
    in.resolution = 6;
    BarcodeReaderOutput out;
    BarcodeReader().read(in, out);
    ASSERT_EQ(out.results.size(), 1u);
    BarcodeResult const& r = out.results[0];
    EXPECT_EQ(r.code(), s.code);
    // A line running up ends at a smaller y than it starts, so its raw box has y1 above y2. The
    // members must come out ordered and lie inside the merged box.
    for (BarcodeCandidate const& m : r.members) {
        EXPECT_LE(m.x1, m.x2);
        EXPECT_LE(m.y1, m.y2);
        EXPECT_GE(m.x1, r.x1);
        EXPECT_LE(m.x2, r.x2);
        EXPECT_GE(m.y1, r.y1);
        EXPECT_LE(m.y2, r.y2);
    }
}

TEST(BarcodeReader, CandidateBoxesFollowTheLineDirection) {
    // One rendered EAN-8 line decoded as if it ran in each direction from (10, 100).
    std::vector<int> const elements = scaled(eanModules("96385074"), 2);
    // The 30 light pixels before and after the symbol give the outer bars a margin. The 67 modules
    // of an EAN-8 at 2 px fill positions 30 to 163.
    std::vector<unsigned char> line(30, 220);
    for (std::size_t j = 0; j < elements.size(); ++j) line.insert(line.end(), elements[j], j % 2 == 0 ? 30 : 220);
    line.insert(line.end(), 30, 220);
    quorvex::Data1D<unsigned char> const profile(25, line.data(), static_cast<unsigned>(line.size()));
    BCRProfileEvaluator evaluator(&profile, 18);
    BarcodeDecoderEAN decoder;
    decoder.setLength(8);
    for (int direction = 0; direction < 4; ++direction) {
        std::vector<BarcodeCandidate> hits;
        BarcodeReader().decodeProfile(evaluator, &decoder, "EAN-8", hits, 10, 100, direction);
        ASSERT_EQ(hits.size(), 1u);
        BarcodeCandidate const& c = hits[0];
        EXPECT_EQ(c.code(), "96385074");
        EXPECT_EQ(c.symbology(), "EAN-8");
        EXPECT_TRUE(c.checksumValid);
        EXPECT_EQ(c.quality, 13);
        int const l = c.start, h = c.end;
        // Start and end are positions along the line and fall in the light margins, outside the
        // first and last bar.
        EXPECT_LT(l, 30);
        EXPECT_GT(h, 30 + 67 * 2 - 1);
        // Direction 0 adds the position to x, 1 to y, 2 to both, and 3 adds it to x and takes it
        // from y. The last box is therefore still upside down here; ordering it is not part of
        // decodeProfile.
        std::tuple<int, int, int, int> const expected[] = {
            {l, 100, h, 100}, {10, l, 10, h}, {10 + l, 100 + l, 10 + h, 100 + h}, {10 + l, 100 - l, 10 + h, 100 - h}};
        EXPECT_EQ(std::make_tuple(c.x1, c.y1, c.x2, c.y2), expected[direction]) << direction;
    }
}

TEST(BarcodeReader, BadPlanesThrowTheImageModelError) {
    struct Case {
        unsigned char* pixels;
        int width, height;
    };
    unsigned char one = 7;
    // The pixel pointer is valid in the last two rows, so it is the size alone that gets them
    // rejected.
    Case const cases[] = {{nullptr, 4, 4}, {&one, 0, 1}, {&one, 1, -1}};
    for (Case const& c : cases) {
        BarcodeReaderInput in;
        in.pixels = c.pixels;
        in.width = c.width;
        in.height = c.height;
        BarcodeReaderOutput out;
        // Stays -1 when nothing is thrown, which the check for 1 then reports; an exception of
        // another type leaves the loop and fails the test.
        int thrown = -1;
        try {
            BarcodeReader().read(in, out);
        } catch (int e) {
            thrown = e;
        }
        EXPECT_EQ(thrown, 1);
        EXPECT_TRUE(out.results.empty());
    }
}

TEST(BarcodeRecognitionParameters, LimitsAsTheReaderTakesThem) {
    struct Count {
        int value, cap, expected;
    };
    // Zero is raised to 1 and values above the cap are cut to it, but negative ones pass
    // unchanged: -5 stays -5.
    Count const counts[] = {{0, 100, 1}, {250, 100, 100}, {100, 100, 100}, {-5, 91, -5}, {31, 91, 31}, {181, 180, 180}};
    for (Count const& c : counts) EXPECT_EQ(quorvex::barcodeLimitedCount(c.value, c.cap), c.expected) << c.value;
    EXPECT_DOUBLE_EQ(quorvex::barcodeLimitedKernelSize(0), 1.0);
    EXPECT_DOUBLE_EQ(quorvex::barcodeLimitedKernelSize(500), 180.0);
    EXPECT_DOUBLE_EQ(quorvex::barcodeLimitedKernelSize(-3), -3.0);
    EXPECT_DOUBLE_EQ(quorvex::barcodeLimitedKernelSize(9), 9.0);
    struct Mode {
        char const* text;
        int mode;
    };
    // The text has to match exactly, including case. Anything else, even an empty text, falls back
    // to 4096, which searches in all directions.
    Mode const modes[] = {{"search horizontal", 16},
                          {"search vertical", 1},
                          {"search horizontal and vertical", 256},
                          {"search all directions", 4096},
                          {"Search Vertical", 4096},
                          {"", 4096}};
    for (Mode const& m : modes) EXPECT_EQ(quorvex::barcodeSearchMode(m.text), m.mode) << m.text;
}
