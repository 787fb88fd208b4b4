/*
 * Checks the value type for one barcode reading and the merge that joins similar readings into
 * results. Small tables pin down equality, ranking, similarity and grouping; a randomised test
 * then compares the merge with a slow, plainly written model of the same rules. Readings carry an
 * id in their start field, so a merged result can be checked as a list of ids plus the id of its
 * representative.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "operators/recognition/barcode_candidate.h"
#include "operators/recognition/barcode_merge.h"

namespace {

BarcodeCandidate candidate(std::string const& symbology, std::string const& code, int quality = 13,
                           bool checked = true, int id = 0) {
    BarcodeCandidate c;
    c.setSymbology(symbology);
    c.setCode(code);
    c.quality = quality;
    c.checksumValid = checked;
    c.start = id;  // identifies the candidate in merged lists
    return c;
}

std::vector<int> ids(std::vector<BarcodeCandidate> const& members) {
    std::vector<int> out;
    for (auto const& m : members) out.push_back(m.start);
    return out;
}

}  // namespace

TEST(BarcodeCandidate, DefaultsAndCopies) {
    BarcodeCandidate const fresh;
    EXPECT_EQ(fresh.code(), "");
    EXPECT_EQ(fresh.symbology(), "UNKNOWN");
    EXPECT_FALSE(fresh.checksumValid);
    EXPECT_EQ(fresh.quality, 0);

    // The numeric fields get different values (14, 7, 9, 1, 2, 3, 4), so a copy that drops or
    // swaps one of them shows up.
    BarcodeCandidate d = candidate("ITF-14", "10012345678902", 14, true, 7);
    d.end = 9, d.x1 = 1, d.x2 = 2, d.y1 = 3, d.y2 = 4;
    BarcodeCandidate assigned;
    assigned = d;
    BarcodeCandidate const copied(d);
    for (BarcodeCandidate const& x : {assigned, copied}) {
        EXPECT_TRUE(x == d);
        EXPECT_EQ(x.start, 7);
        EXPECT_EQ(x.end, 9);
        EXPECT_EQ((std::vector<int>{x.x1, x.x2, x.y1, x.y2}), (std::vector<int>{1, 2, 3, 4}));
    }
}

TEST(BarcodeCandidate, Ordering) {
    struct Case {
        int qa;
        bool ca;
        int qb;
        bool cb;
        bool less;
    };
    Case const cases[] = {
        {12, true, 13, false, true},   // quality first
        {13, false, 13, true, true},   // then the checked one ranks higher
        {13, true, 13, false, false},
        {13, true, 13, true, false},
        {13, false, 12, true, false},
        {13, true, -1, false, true},   // qualities compare as unsigned
    };
    for (Case const& c : cases) {
        BarcodeCandidate const a = candidate("EAN-13", "4006381333931", c.qa, c.ca);
        BarcodeCandidate const b = candidate("EAN-13", "4006381333931", c.qb, c.cb);
        EXPECT_EQ(a < b, c.less) << c.qa << c.ca << " vs " << c.qb << c.cb;
        EXPECT_EQ(a > b, !c.less && !(a == b));
    }
    // The four comparisons differ from a in one field each: code, symbology, quality and checksum
    // flag. Equality has to look at all four.
    BarcodeCandidate const a = candidate("EAN-13", "4006381333931");
    EXPECT_FALSE(a == candidate("EAN-13", "4006381333932"));
    EXPECT_FALSE(a == candidate("EAN-8", "4006381333931"));
    EXPECT_FALSE(a == candidate("EAN-13", "4006381333931", 12));
    EXPECT_FALSE(a == candidate("EAN-13", "4006381333931", 13, false));
}

TEST(BarcodeCandidate, Similarity) {
    struct Case {
        char const* sa;
        char const* a;
        char const* sb;
        char const* b;
        float expected;
    };
    // An EAN-13 pair is compared on 12 digits, so one '@' gives 11/12, even when both codes have
    // it in the same place. In the first row, dropping the leading 0 of the second code and
    // reversing the rest gives 006381333931, the tail of the first. Two empty codes give 0, where
    // a plain quotient would be 0/0.
    Case const cases[] = {
        // The first EAN-13 digit derives from the rest and is left out; reversed reading matches.
        {"EAN-13", "4006381333931", "EAN-13", "0139333183600", 1.0f},
        {"EAN-13", "4006381333931", "EAN-13", "9006381333931", 1.0f},
        {"EAN-13", "4@06381333931", "EAN-13", "4006381333931", 11.0f / 12.0f},
        {"EAN-13", "4@06381333931", "EAN-13", "4@06381333931", 11.0f / 12.0f},
        {"ITF-12", "012345678905", "ITF-12", "012345678900", 11.0f / 12.0f},
        {"ITF-12", "012345678905", "ITF-12", "509876543210", 1.0f},
        {"EAN-8", "96385074", "EAN-13", "4006381333931", 0.0f},
        {"ITF-12", "012345678905", "ITF-14", "012345678905", 0.0f},
        {"ITF-12", "012345678905", "ITF-12", "01234567890", 0.0f},
        {"EAN-8", "", "EAN-8", "", 0.0f},
    };
    for (Case const& c : cases) {
        BarcodeCandidate const a = candidate(c.sa, c.a);
        BarcodeCandidate const b = candidate(c.sb, c.b);
        EXPECT_FLOAT_EQ(a.similarity(b), c.expected) << c.a << " " << c.b;
        // The result has to be the same both ways round, because the reference merge below
        // computes it for just one order of each pair.
        EXPECT_FLOAT_EQ(b.similarity(a), c.expected) << c.b << " " << c.a;
    }
}

TEST(BarcodeMerge, IndexLists) {
    // The intersection follows the order of the second list, so 3 comes before 1. The union is
    // plain concatenation with duplicates kept, and the difference holds what the second list has
    // and the first lacks. referenceMerge depends on this argument order.
    std::vector<int> const a{1, 2, 3};
    std::vector<int> const b{3, 4, 1, 5};
    EXPECT_EQ(vectorIntersection(a, b), (std::vector<int>{3, 1}));
    EXPECT_EQ(vectorUnion(a, b), (std::vector<int>{1, 2, 3, 3, 4, 1, 5}));
    EXPECT_EQ(vectorDifference(a, b), (std::vector<int>{4, 5}));
}

TEST(BarcodeMerge, Cases) {
    struct Case {
        char const* what;
        std::vector<BarcodeCandidate> all;
        std::vector<std::vector<int>> members;  // per result, candidate ids in order
        std::vector<int> representatives;
    };
    std::string const a = "012345678905";
    // In the chain case, 0 and 1 share 9 of 12 digits and 1 and 2 share 7, both above one half,
    // but 0 and 2 share just 4. Candidate 1 represents both results, having quality 13 against 12.
    // Ungrouped candidates come after the groups, as the EAN-8 does in the last case.
    Case const cases[] = {
        {"none", {}, {}, {}},
        {"one", {candidate("ITF-12", a, 12, true, 0)}, {{0}}, {0}},
        {"same code thrice: later groups lie inside the first",
         {candidate("ITF-12", a, 12, true, 0), candidate("ITF-12", a, 12, true, 1),
          candidate("ITF-12", a, 13, true, 2)},
         {{0, 1, 2}},
         {2}},
        // 1 is like 0 and like 2, 2 not like 0: candidate 1 heads its own group too.
        {"chain",
         {candidate("ITF-12", "123456789012", 12, true, 0), candidate("ITF-12", "123456789999", 13, true, 1),
          candidate("ITF-12", "999996789999", 12, true, 2)},
         {{0, 1}, {1, 2}},
         {1, 1}},
        // Exactly one half similar: no group is formed.
        {"half", {candidate("ITF-12", "000000111111", 12, true, 0), candidate("ITF-12", "000000222222", 12, true, 1)},
         {{0}, {1}},
         {0, 1}},
        {"checked one represents",
         {candidate("EAN-13", "4006381333931", 13, false, 0), candidate("EAN-13", "4006381333931", 13, true, 1)},
         {{0, 1}},
         {1}},
        {"higher quality represents",
         {candidate("EAN-13", "4006381333931", 13, true, 0), candidate("EAN-13", "4006381@33931", 12, false, 1),
          candidate("EAN-8", "96385074", 13, true, 2)},
         {{0, 1}, {2}},
         {0, 2}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BarcodeResult> const results = mergeBarcodeCandidates(c.all);
        ASSERT_EQ(results.size(), c.members.size());
        for (std::size_t r = 0; r < results.size(); ++r) {
            EXPECT_EQ(ids(results[r].members), c.members[r]);
            EXPECT_EQ(results[r].start, c.representatives[r]);
        }
    }
    // The "half" case must really be one half.
    EXPECT_FLOAT_EQ(candidate("ITF-12", "000000111111").similarity(candidate("ITF-12", "000000222222")), 0.5f);
}

namespace {

// The merge written plainly with linear list searches, as a reference.
std::vector<BarcodeResult> referenceMerge(std::vector<BarcodeCandidate> const& all) {
    // The steps must run in this order: form groups, drop those contained in an earlier one, take
    // shared members out of later ones, then add the leftovers.
    int const n = static_cast<int>(all.size());
    std::vector<BarcodeResult> results;
    auto single = [&](int i) {
        BarcodeResult r;
        static_cast<BarcodeCandidate&>(r) = all[i];
        r.members.push_back(all[i]);
        results.push_back(r);
    };
    if (n == 0) return results;
    if (n == 1) {
        single(0);
        return results;
    }
    // Just the entries with i > g are filled, so column v compares v with later candidates and a
    // candidate cannot match itself.
    std::vector<std::vector<float>> s(n, std::vector<float>(n, 0.0f));
    for (int i = 0; i < n; ++i)
        for (int g = 0; g < i; ++g) s[i][g] = all[i].similarity(all[g]);
    std::vector<std::vector<int>> groups(n);
    for (int v = 0; v < n; ++v) {
        bool any = false;
        // A group needs one similarity strictly above one half, but once it exists it also takes
        // in members at exactly one half. With 6/12 alone there is no group; with 7/12 and 6/12
        // both candidates join.
        for (int i = 0; i < n; ++i) any = any || s[i][v] > 0.5f;
        if (!any) continue;
        groups[v].push_back(v);
        for (int i = v + 1; i < n; ++i)
            if (s[i][v] >= 0.5f) groups[v].push_back(i);
    }
    // An empty difference means that group p adds nothing to group v. For three equal codes the
    // groups start as {0, 1, 2}, {1, 2} and an empty one, and the second is cleared.
    for (int v = 0; v + 1 < n; ++v)
        for (int p = v + 1; p < n; ++p)
            if (!groups[v].empty() && !groups[p].empty() &&
                vectorDifference(groups[v], groups[p]).empty())
                groups[p].clear();
    // Shared members stay with the earlier group, except that p keeps its place at the head of its
    // own. A candidate can therefore end up in two results.
    for (int w = 0; w + 1 < n; ++w)
        for (int p = w + 1; p < n; ++p)
            for (int common : vectorIntersection(groups[w], groups[p]))
                if (common != p) groups[p].erase(std::find(groups[p].begin(), groups[p].end(), common));
    std::vector<int> held;
    for (int v = 0; v < n; ++v) {
        if (groups[v].empty()) continue;
        BarcodeResult r;
        for (int i : groups[v]) r.members.push_back(all[i]);
        // Sorting a copy keeps the members in index order. The highest rank ends up last; among
        // equals std::sort promises no order, so either may represent.
        std::vector<BarcodeCandidate> sorted = r.members;
        std::sort(sorted.begin(), sorted.end(), [](auto const& x, auto const& y) { return x < y; });
        static_cast<BarcodeCandidate&>(r) = sorted.back();
        results.push_back(r);
        held = vectorUnion(held, groups[v]);
    }
    // Counting up from 0 makes the single results follow the groups in index order.
    std::vector<int> everyone;
    for (int i = 0; i < n; ++i) everyone.push_back(i);
    for (int i : vectorDifference(held, everyone)) single(i);
    return results;
}

}  // namespace

TEST(BarcodeMerge, MatchesPlainReferenceOnRandomCandidates) {
    std::mt19937 rng(7);
    char const* symbologies[] = {"ITF-12", "EAN-13"};
    for (int round = 0; round < 400; ++round) {
        int const n = static_cast<int>(rng() % 14);
        std::vector<BarcodeCandidate> all;
        for (int i = 0; i < n; ++i) {
            std::string const symbology = symbologies[rng() % 2];
            // Roughly 7 of 9 characters become '0': two thirds directly and a ninth through the
            // second draw. '1' and '@' get about a ninth each.
            std::string code(symbology == "EAN-13" ? 13 : 12, '0');
            // A small alphabet makes partial similarities common.
            for (char& ch : code) ch = "01@"[rng() % 3 == 0 ? rng() % 3 : 0];
            if (rng() % 2) std::reverse(code.begin(), code.end());
            all.push_back(candidate(symbology, code, 10 + static_cast<int>(rng() % 4), rng() % 2 == 0, i));
        }
        std::vector<BarcodeResult> const fast = mergeBarcodeCandidates(all);
        std::vector<BarcodeResult> const plain = referenceMerge(all);
        ASSERT_EQ(fast.size(), plain.size()) << "round " << round;
        for (std::size_t r = 0; r < fast.size(); ++r) {
            EXPECT_EQ(ids(fast[r].members), ids(plain[r].members)) << "round " << round;
            // Equal-ranking representatives may differ; their rank may not.
            EXPECT_FALSE(fast[r] < plain[r] || plain[r] < fast[r]) << "round " << round;
            EXPECT_EQ(fast[r].symbology(), plain[r].symbology());
        }
    }
}
