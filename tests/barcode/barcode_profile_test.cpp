/*
 * Checks how a line of grey samples is smoothed, searched for extrema, cut into bar runs and
 * turned into edge positions. Two plain, slow reference functions redo the extrema search and the
 * smoothing, and random profiles from fixed seeds must give the same answer both ways. Tables of
 * short hand-worked profiles pin the border cases. The last test runs the steps in the order they
 * depend on each other: smooth the profile, find the run with the expected bar count, take its
 * edges, turn edge distances into widths and decode them.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "tools/barcode_symbols.h"
#include "operators/recognition/barcode_decoder_ean.h"
#include "operators/recognition/barcode_decoder_itf.h"
#include "operators/recognition/bcr_profile_evaluator.h"

using quorvex::Data1D;
using Extrema = std::vector<std::pair<int, int>>;

namespace {

// Smoothing happens while the profile is constructed, so the threshold has to be given here. The
// default of 0 leaves the samples as they are, which the extrema and edge tests rely on.
Data1D<unsigned char> profileOf(std::vector<unsigned char> const& samples, unsigned char threshold = 0) {
    return Data1D<unsigned char>(threshold, samples.data(), static_cast<unsigned>(samples.size()));
}

std::vector<unsigned char> samplesOf(Data1D<unsigned char> const& p) { return {p.begin(), p.end()}; }

// Extrema written plainly from their definition; plateau scans stop at `limit` and count only when
// they stop before it.
Extrema referenceExtrema(std::vector<unsigned char> const& d, int from, int to, int limit) {
    Extrema out;
    // Both neighbours have to lie inside the half-open range, so its first and last samples are
    // never extrema: 0 to 5 tests positions 1, 2 and 3.
    for (int i = from + 1; i <= to - 2; ++i) {
        int const c = d[i], next = d[i + 1], prev = d[i - 1];
        // The second number is the kind, 1 for a minimum and 2 for a maximum; referenceSmooth gets
        // the opposite kind as 3 minus it.
        if (c < next && c < prev) out.push_back({i, 1});
        else if (c > next && c > prev) out.push_back({i, 2});
        else if ((c < prev || c > prev) && c == next) {
            // Only the first sample of a plateau gets here, since later ones equal their
            // predecessor. Entered from above it can only be a minimum, entered from below only a
            // maximum.
            bool const down = c < prev;
            int p = i + 1;
            bool spoilt = false;
            while (p < limit) {
                if (down ? d[p] > c : d[p] < c) break;
                if (down ? d[p] < c : d[p] > c) {
                    spoilt = true;
                    break;
                }
                ++p;
            }
            // p is the first sample past the plateau. For 200, 50, 50, 50, 200 the scan starts at
            // i = 1 and stops at p = 4, giving the middle (1 + 4) / 2 = 2.
            if (!spoilt && p > i + 1 && p < limit) out.push_back({(i + p) / 2, down ? 1 : 2});
        }
    }
    return out;
}

// The smoothing written plainly: searches the list for the nearest opposite extrema every time.
std::vector<unsigned char> referenceSmooth(std::vector<unsigned char> d, int threshold) {
    int const n = static_cast<int>(d.size());
    for (;;) {
        // With the limit n - 1, a plateau followed only by the last sample does not count while
        // smoothing. The list is taken once per pass while the samples change under it, so later
        // extrema see levels already flattened.
        Extrema const e = referenceExtrema(d, 0, n, n - 1);
        bool changed = false;
        for (std::size_t k = 0; k < e.size(); ++k) {
            int const pos = e[k].first, opposite = 3 - e[k].second;
            int left = -1, right = -1;
            // Both scans move towards k and overwrite earlier hits, so what remains is the nearest
            // opposite extremum on either side.
            for (std::size_t j = 0; j < k; ++j)
                if (e[j].second == opposite) left = e[j].first;
            for (std::size_t j = e.size(); j-- > k + 1;)
                if (e[j].second == opposite) right = e[j].first;
            if (left < 0 && right < 0) continue;
            // A missing side is replaced by the extremum itself, which makes its share of the
            // contrast zero and ends the fill at pos.
            if (left < 0) left = pos;
            if (right < 0) right = pos;
            // Contrast is the sum of the height differences to both sides. For 100, 90, 100, 20,
            // 200 the minimum at 1 has only a right side: 90 + 100 - 180 = 10. Below a threshold
            // of 30, samples 1 and 2 become 95.
            int const contrast = e[k].second == 1 ? d[left] + d[right] - 2 * d[pos] : 2 * d[pos] - d[left] - d[right];
            if (contrast < threshold) {
                // The cast drops the half, so 195 and 200 average to 197; the tested smoothing has
                // to round the same way to match.
                auto const v = static_cast<unsigned char>(static_cast<int>((d[left] + d[right]) * 0.5));
                for (int i = left; i <= right; ++i) {
                    // A fill that writes back the level already there does not ask for another
                    // pass.
                    changed = changed || d[i] != v;
                    d[i] = v;
                }
            }
        }
        if (!changed) return d;
    }
}

// Random profiles with many plateaus: values from a small set, runs of random length.
std::vector<unsigned char> randomProfile(std::mt19937& rng, int n) {
    std::vector<unsigned char> d;
    // Levels 40 and 41 differ by one, so tiny contrasts and rounding are exercised beside strong
    // steps. Equal draws in a row join into longer plateaus.
    unsigned char const levels[] = {10, 40, 41, 90, 120, 200, 230};
    while (static_cast<int>(d.size()) < n) {
        unsigned char const v = levels[rng() % 7];
        for (int r = 1 + static_cast<int>(rng() % 3); r > 0 && static_cast<int>(d.size()) < n; --r) d.push_back(v);
    }
    return d;
}

// A light line with dark bars of the given pixel widths: elements alternate bar, space, ...
std::vector<unsigned char> barsProfile(std::vector<int> const& elements, int margin, unsigned char dark = 30,
                                       unsigned char light = 220) {
    std::vector<unsigned char> d(static_cast<std::size_t>(margin), light);
    // Even indexes are bars, so an odd element count begins and ends dark, between the light
    // margins.
    for (std::size_t j = 0; j < elements.size(); ++j) d.insert(d.end(), elements[j], j % 2 == 0 ? dark : light);
    d.insert(d.end(), margin, light);
    return d;
}

}  // namespace

TEST(BarcodeProfile, ExtremaCases) {
    struct Case {
        std::vector<unsigned char> d;
        int from, to;
        Extrema expected;
    };
    // Starting at 1 drops the maximum there, because the range's border has no neighbour inside
    // it. A range reaching outside the samples, such as 0 to 6 on five of them, gives an empty
    // list instead of being clipped.
    Case const cases[] = {
        {{200, 50, 50, 50, 200}, 0, 5, {{2, 1}}},
        {{200, 50, 50, 50}, 0, 4, {}},  // plateau runs into the end
        {{50, 200, 200, 200, 50}, 0, 5, {{2, 2}}},
        {{200, 50, 50, 20, 200}, 0, 5, {{3, 1}}},  // a plateau that falls on is no minimum
        {{10, 50, 10, 50, 10}, 0, 5, {{1, 2}, {2, 1}, {3, 2}}},
        {{10, 50, 10, 50, 10}, 1, 5, {{2, 1}, {3, 2}}},
        {{10, 50, 10, 50, 10}, 5, 5, {}},
        {{10, 50, 10, 50, 10}, 0, 0, {}},
        {{10, 50, 10, 50, 10}, 0, 6, {}},
        {{10, 50, 10, 50, 10}, -1, 5, {}},
        {{}, 0, 0, {}},
    };
    for (Case const& c : cases) EXPECT_EQ(profileOf(c.d).extrema(c.from, c.to), c.expected);
}

TEST(BarcodeProfile, ExtremaMatchPlainReferenceOnRandomProfiles) {
    std::mt19937 rng(3);
    for (int round = 0; round < 500; ++round) {
        std::vector<unsigned char> const d = randomProfile(rng, 3 + static_cast<int>(rng() % 40));
        int const n = static_cast<int>(d.size());
        int const from = static_cast<int>(rng() % n);
        // The end lies between from + 1 and n, so the random ranges are never empty and never pass
        // the samples.
        int const to = from + 1 + static_cast<int>(rng() % (n - from));
        EXPECT_EQ(profileOf(d).extrema(from, to), referenceExtrema(d, from, to, to)) << "round " << round;
    }
}

TEST(BarcodeProfile, SmoothingCases) {
    struct Case {
        std::vector<unsigned char> d;
        unsigned char threshold;
        std::vector<unsigned char> expected;
    };
    // In the third row the walks leave samples 1 to 4 as 195, 197, 197, 197, then 196, 196, 196,
    // 197, then 196 throughout; the fourth finds nothing to change.
    Case const cases[] = {
        // The minimum at 1 has no maximum before it: its contrast is 100 - 90.
        {{100, 90, 100, 20, 200}, 30, {100, 95, 95, 20, 200}},
        {{100, 90, 100, 20, 200}, 0, {100, 90, 100, 20, 200}},
        {{200, 190, 200, 195, 200, 40, 200}, 20, {200, 196, 196, 196, 196, 40, 200}},  // four walks
        // Levels creep by one per walk: more walks than samples before nothing changes.
        {{168, 126, 17, 221, 206, 61, 35}, 232, {168, 134, 134, 134, 134, 61, 35}},
        {{0, 229, 83, 28, 199, 78, 243, 52}, 174, {0, 140, 140, 140, 140, 160, 160, 52}},
        {{7}, 255, {7}},
        {{}, 30, {}},
    };
    for (Case const& c : cases) EXPECT_EQ(samplesOf(profileOf(c.d, c.threshold)), c.expected);
}

TEST(BarcodeProfile, SmoothingMatchesPlainReferenceOnRandomProfiles) {
    std::mt19937 rng(11);
    for (int round = 0; round < 500; ++round) {
        std::vector<unsigned char> const d = randomProfile(rng, 1 + static_cast<int>(rng() % 60));
        int const threshold = round % 5 == 0 ? 0 : static_cast<int>(rng() % 200);
        // Every fifth round has threshold 0, which must return the input unchanged, so the
        // reference is not run for it.
        std::vector<unsigned char> const expected = threshold == 0 ? d : referenceSmooth(d, threshold);
        EXPECT_EQ(samplesOf(profileOf(d, static_cast<unsigned char>(threshold))), expected) << "round " << round;
    }
}

TEST(BarcodeProfile, LineSegmentIntersection) {
    using quorvex::Point2D;
    struct Case {
        LineSegment2D a, b;
        bool bounded;
        bool hit;
        double x, y;
    };
    Case const cases[] = {
        {{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}, true, true, 0.5, 0.5},
        {{{0, 0}, {1, 1}}, {{2, 0}, {3, -1}}, false, true, 1.0, 1.0},
        {{{0, 0}, {1, 1}}, {{2, 0}, {3, -1}}, true, false, 0, 0},  // the crossing is this piece's end
        {{{0, 0}, {1, 1}}, {{0, 1}, {5, 6}}, false, false, 0, 0},  // parallel
        {{{0, 4}, {1, 0}}, {{0, 2}, {9, 2}}, true, true, 0.5, 2.0},
        {{{3, 20}, {4, 200}}, {{0, 20}, {9, 20}}, true, false, 0, 0},  // touching a level is no crossing
    };
    for (Case const& c : cases) {
        // The marker -7 shows that a miss leaves the x of the output point untouched.
        Point2D<double> out(-7, -7);
        EXPECT_EQ(c.a.intersect(c.b, out, c.bounded), c.hit);
        if (c.hit) {
            EXPECT_DOUBLE_EQ(out.x, c.x);
            EXPECT_DOUBLE_EQ(out.y, c.y);
        } else {
            EXPECT_EQ(out.x, -7);
        }
    }
}

TEST(BarcodeProfile, EdgesCrossTheMeanLevelOfTheExtrema) {
    struct Case {
        std::vector<unsigned char> d;
        std::vector<int> edges;
    };
    // An edge is the index of the sample before the crossing. In the third row the extrema 230,
    // 30, 230, 30, 230 have the mean 150, which is crossed just after samples 1, 3, 6 and 7.
    Case const cases[] = {
        {{200, 20, 200}, {}},  // the only extremum is the level itself
        {{200, 210, 200, 20, 20, 200, 210, 200}, {2, 4}},
        {{220, 230, 30, 30, 230, 230, 230, 30, 230, 225}, {1, 3, 6, 7}},
        {{5}, {}},
        {{}, {}},
    };
    Data1D<unsigned char> const none;
    // findEdges gets its profile as an argument, so an empty one is enough for the constructor
    // here.
    BCRProfileEvaluator evaluator(&none, 10);
    for (Case const& c : cases) {
        Data1D<int> const e = evaluator.findEdges(profileOf(c.d));
        EXPECT_EQ(std::vector<int>(e.begin(), e.end()), c.edges);
    }
}

TEST(BarcodeProfile, SegmentsHoldExactlyTheRequestedBars) {
    // Bars 2 px wide, 3 px apart; a lone bar 40 px further on closes the run.
    auto profile = [](int bars, bool leadingBump) {
        std::vector<int> elements;
        for (int b = 0; b < bars; ++b) {
            elements.push_back(2);
            elements.push_back(b + 1 < bars ? 3 : 40);
        }
        elements.push_back(2);
        std::vector<unsigned char> d = barsProfile(elements, 12);
        // The brighter sample makes a maximum at 3, where the span then starts. Without it the
        // flat margin holds no extremum and the span starts at 0.
        if (leadingBump) d[3] = 240;
        return d;
    };
    struct Case {
        char const* what;
        int bars;
        bool leadingBump;
        std::vector<std::pair<int, int>> spans;
    };
    // Run of 6 bars from 12 on; the 40 px gap after the last bar spans 39..78, its maximum in the middle.
    Case const cases[] = {
        {"exact", 6, false, {{0, 59}}},
        {"from the first maximum", 6, true, {{3, 59}}},
        {"one bar more", 7, false, {}},
        {"one bar less", 5, false, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> const d = profile(c.bars, c.leadingBump);
        Data1D<unsigned char> const p = profileOf(d);
        BCRProfileEvaluator evaluator(&p, 8);
        std::vector<quorvex::Point2D<int>> spans;
        // The count has to match exactly: runs of 5 or 7 bars yield nothing when 6 are asked for,
        // rather than a trimmed segment.
        auto const segments = evaluator.findSegments(6, spans);
        ASSERT_EQ(segments.size(), c.spans.size());
        ASSERT_EQ(spans.size(), c.spans.size());
        for (std::size_t s = 0; s < spans.size(); ++s) {
            EXPECT_EQ(spans[s].x, c.spans[s].first);
            EXPECT_EQ(spans[s].y, c.spans[s].second);
            // A span's end is inclusive, hence the + 1: the span 0 to 59 is a segment of 60
            // samples.
            EXPECT_EQ(samplesOf(segments[s]),
                      std::vector<unsigned char>(d.begin() + spans[s].x, d.begin() + spans[s].y + 1));
        }
    }
}

TEST(BarcodeProfile, NoSegmentsWithoutExtrema) {
    // A bar count of zero asks for nothing a profile lacks; flat and empty lines still hold no run.
    std::vector<std::vector<unsigned char>> const lines = {{}, {90}, {90, 90, 90, 90}, {10, 20, 30, 40}};
    for (auto const& line : lines) {
        Data1D<unsigned char> const p = profileOf(line);
        BCRProfileEvaluator evaluator(&p, 8);
        for (int bars : {0, -1, 1}) {
            std::vector<quorvex::Point2D<int>> spans;
            EXPECT_TRUE(evaluator.findSegments(bars, spans).empty()) << line.size() << " " << bars;
            EXPECT_TRUE(spans.empty());
        }
    }
}

TEST(BarcodeProfile, ProfileOfPrintedSymbolsDecodes) {
    // The whole one-line chain: smoothed profile, bar run, edges, widths, decoder.
    using namespace barcodes;
    struct Case {
        char const* code;
        int module;
    };
    Case const cases[] = {{"4006381333931", 2}, {"96385074", 2}, {"012345678905", 2}, {"10012345678902", 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        std::string const code = c.code;
        // The length alone picks the decoder: 13 and 8 digits go to EAN, 12 and 14 to ITF.
        bool const ean = code.size() == 13 || code.size() == 8;
        std::vector<int> const elements =
            ean ? scaled(eanModules(code), c.module) : itfElements(code, c.module, c.module * 5 / 2);
        std::vector<unsigned char> d = barsProfile(elements, 15 * c.module);
        std::mt19937 rng(5);
        // The noise stays within 4 of the levels 30 and 220, so no byte wraps. Inside a bar or
        // space its contrast is at most 16, under the smoothing threshold of 25.
        for (auto& v : d) v = static_cast<unsigned char>(v + static_cast<int>(rng() % 9) - 4);  // mild noise

        BarcodeDecoderEAN eanDecoder;
        BarcodeDecoderITF itfDecoder;
        BarcodeDecoder& decoder = ean ? static_cast<BarcodeDecoder&>(eanDecoder) : itfDecoder;
        decoder.setLength(static_cast<int>(code.size()));
        int const n = decoder.numElements();

        Data1D<unsigned char> const p = profileOf(d, 25);
        BCRProfileEvaluator evaluator(&p, static_cast<int>(4.0 * 4.5));
        std::vector<quorvex::Point2D<int>> spans;
        // The symbol starts and ends with a bar, so n is odd: the 59 elements of an EAN-13 are 30
        // bars and 29 spaces.
        auto const segments = evaluator.findSegments((n + 1) / 2, spans);
        ASSERT_EQ(segments.size(), 1u);
        Data1D<int> const edges = evaluator.findEdges(segments[0]);
        ASSERT_EQ(static_cast<int>(edges.size()), n + 1);
        std::vector<int> bars(n + 1, 0), spaces(n + 1, 0);
        // Neighbouring edges bound one element, so n elements need n + 1 edges. Even elements go
        // to bars and odd ones to spaces, each packed from index 0.
        for (int j = 0; j < n; ++j) (j % 2 == 0 ? bars[j / 2] : spaces[j / 2]) = std::abs(edges[j] - edges[j + 1]);
        std::string text;
        EXPECT_TRUE(decoder.decode(bars.data(), spaces.data(), text));
        EXPECT_EQ(text, code);
    }
}
