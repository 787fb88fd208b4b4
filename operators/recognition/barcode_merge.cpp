#include "operators/recognition/barcode_merge.h"

#include <algorithm>

namespace {

BarcodeResult singleResult(BarcodeCandidate const& candidate) {
    BarcodeResult result;
    static_cast<BarcodeCandidate&>(result) = candidate;
    result.members.push_back(candidate);
    return result;
}

// Marks the members of one group in a reusable flag buffer (one byte per candidate).
void markMembers(std::vector<char>& flags, std::vector<int> const& group, char value) {
    for (int index : group) flags[static_cast<std::size_t>(index)] = value;
}

}  // namespace

std::vector<BarcodeResult> mergeBarcodeCandidates(std::vector<BarcodeCandidate> const& all) {
    std::size_t const n = all.size();
    std::vector<BarcodeResult> results;
    if (n == 0) return results;
    if (n == 1) {
        results.push_back(singleResult(all[0]));
        return results;
    }

    // Similarities below the diagonal only: S(i, g) for g < i.
    std::vector<float> similar(n * n, 0.0f);
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t g = 0; g < i; ++g) similar[i * n + g] = all[i].similarity(all[g]);

    // Group v: its head v, then every later candidate at least half similar to it; formed only when
    // one of them is more than half similar. Lists stay ascending, head first.
    std::vector<std::vector<int>> groups(n);
    for (std::size_t v = 0; v < n; ++v) {
        bool formed = false;
        for (std::size_t i = v + 1; i < n && !formed; ++i) formed = similar[i * n + v] > 0.5f;
        if (!formed) continue;
        groups[v].push_back(static_cast<int>(v));
        for (std::size_t i = v + 1; i < n; ++i)
            if (similar[i * n + v] >= 0.5f) groups[v].push_back(static_cast<int>(i));
    }

    // Flags instead of linear searches keep both passes quadratic at worst.
    std::vector<char> held(n, 0);

    // A group wholly inside an earlier one is dropped.
    for (std::size_t v = 0; v + 1 < n; ++v) {
        if (groups[v].empty()) continue;
        markMembers(held, groups[v], 1);
        for (std::size_t p = v + 1; p < n; ++p) {
            auto& group = groups[p];
            if (!group.empty() && std::all_of(group.begin(), group.end(), [&](int i) { return held[i]; }))
                group.clear();
        }
        markMembers(held, groups[v], 0);
    }

    // Members an earlier group holds leave later groups; a head always stays in its own group.
    for (std::size_t w = 0; w + 1 < n; ++w) {
        if (groups[w].empty()) continue;
        markMembers(held, groups[w], 1);
        for (std::size_t p = w + 1; p < n; ++p) {
            auto& group = groups[p];
            std::erase_if(group, [&](int i) { return held[i] && static_cast<std::size_t>(i) != p; });
        }
        markMembers(held, groups[w], 0);
    }

    std::vector<char> grouped(n, 0);
    for (auto const& group : groups) {
        if (group.empty()) continue;
        BarcodeResult result;
        result.members.reserve(group.size());
        for (int index : group) {
            result.members.push_back(all[static_cast<std::size_t>(index)]);
            grouped[static_cast<std::size_t>(index)] = 1;
        }
        // All members share the head's symbology, so the ordering applies.
        auto best = std::max_element(result.members.begin(), result.members.end(),
                                     [](BarcodeCandidate const& a, BarcodeCandidate const& b) { return a < b; });
        static_cast<BarcodeCandidate&>(result) = *best;
        results.push_back(std::move(result));
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!grouped[i]) results.push_back(singleResult(all[i]));
    return results;
}

std::vector<int> vectorIntersection(std::vector<int> const& a, std::vector<int> const& b) {
    std::vector<int> out;
    for (int x : b)
        if (std::find(a.begin(), a.end(), x) != a.end()) out.push_back(x);
    return out;
}

std::vector<int> vectorUnion(std::vector<int> const& a, std::vector<int> const& b) {
    std::vector<int> out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::vector<int> vectorDifference(std::vector<int> const& a, std::vector<int> const& b) {
    std::vector<int> out;
    for (int x : b)
        if (std::find(a.begin(), a.end(), x) == a.end()) out.push_back(x);
    return out;
}
