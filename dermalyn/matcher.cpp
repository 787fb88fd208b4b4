#include "dermalyn/angles.h"
#include "dermalyn/cylinder_sums.h"
#include "dermalyn/cylinder.h"
#include "dermalyn/template.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace dermalyn {

namespace {

float sigmoid(float v, float mu, float tau) { return 1.0f / (1.0f + std::exp(-tau * (v - mu))); }

// A difference of two directions, to [-pi, pi); cheaper than a remainder for the small
// multiples of 2 pi that occur here. The first step of each loop subtracts +0 or adds -0
// when it has nothing to do, which leaves every value as it is; the step is chosen by bit
// masks, which the compiler cannot turn back into a branch, so the usual case, a
// difference of two angles in [0, 2 pi), takes no branch that depends on the angles.
float signedGap(float a) {
    constexpr std::uint32_t turn = std::bit_cast<std::uint32_t>(2 * kPi), negativeZero = 0x80000000u;
    std::uint32_t const above = -std::uint32_t(a >= kPi);
    a -= std::bit_cast<float>(turn & above);
    while (a >= kPi) a -= 2 * kPi;
    std::uint32_t const below = -std::uint32_t(a < -kPi);
    a += std::bit_cast<float>((turn & below) | (negativeZero & ~below));
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// Sorts keys ascending by their upper 32 bits, keeping the given order among equals: least
// significant byte first, each pass stable; a pass that would leave every key in one
// bucket is skipped. No comparisons, so no branches that depend on the data.
void sortByUpperHalf(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare) {
    spare.resize(keys.size());
    for (int shift = 32; shift < 64; shift += 8) {
        std::uint32_t count[256] = {};
        for (std::uint64_t k : keys) ++count[k >> shift & 0xff];
        if (count[keys[0] >> shift & 0xff] == keys.size()) continue;
        std::uint32_t at = 0;
        for (std::uint32_t& c : count) {
            std::uint32_t const n = c;
            c = at;
            at += n;
        }
        for (std::uint64_t k : keys) spare[count[k >> shift & 0xff]++] = k;
        keys.swap(spare);
    }
}

// Similarity of two cylinders over the cells valid in both, 0 when too few are. Cells
// are zero where invalid, so the cross product needs no mask; each side's energy over
// the common cells is its per-cell energy summed where the other side is valid.
float cylinderSimilarity(Template const& a, std::size_t i, Template const& b, std::size_t j, CylinderSumsFn sumsOf) {
    using namespace cylinder;
    int const ns = layout().spatialCells();
    int const minCommon = int(kMinCommonCells * float(ns));
    std::size_t const ci = i * std::size_t(ns), cj = j * std::size_t(ns), nc = std::size_t(ns * kDirections);
    CylinderSums const sums = sumsOf(
        {a.cells.data() + i * nc, a.cellEnergy.data() + ci, a.validMask.data() + ci, a.validBits.data() + i * kBitWords, a.energy[i]},
        {b.cells.data() + j * nc, b.cellEnergy.data() + cj, b.validMask.data() + cj, b.validBits.data() + j * kBitWords, b.energy[j]},
        ns, minCommon);
    if (sums.common < minCommon) return 0;
    float const saa = float(sums.energyA), sbb = float(sums.energyB), sab = float(sums.cross);
    float const denom = std::sqrt(saa) + std::sqrt(sbb);
    if (denom <= 0) return 0;
    return std::max(0.0f, 1.0f - std::sqrt(std::max(0.0f, saa + sbb - 2 * sab)) / denom);
}

bool sameMinutiae(Template const& a, Template const& b) {
    if (a.minutiae.size() != b.minutiae.size()) return false;
    for (std::size_t i = 0; i < a.minutiae.size(); ++i) {
        Minutia const& p = a.minutiae[i];
        Minutia const& q = b.minutiae[i];
        if (p.x != q.x || p.y != q.y || p.theta != q.theta || p.type != q.type) return false;
    }
    return true;
}

// A fixed order of the two operands, so the score does not depend on which is left.
bool precedes(Template const& a, Template const& b) {
    if (a.minutiae.size() != b.minutiae.size()) return a.minutiae.size() < b.minutiae.size();
    for (std::size_t i = 0; i < a.minutiae.size(); ++i) {
        Minutia const& p = a.minutiae[i];
        Minutia const& q = b.minutiae[i];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        if (p.theta != q.theta) return p.theta < q.theta;
    }
    return true;
}

struct Pair {
    int a, b;
    float sim;
};

constexpr int kSeeds = 6;
// Fewer minutiae in the common area than this are weak evidence either way: the count
// is normalised as if there were this many.
constexpr int kMinOverlap = 12;
// Flow agreement (mean cosine of the doubled angle difference) at or below which an
// alignment counts nothing; genuine alignments reach 0.95, unrelated prints of the same
// pattern type about 0.7.
constexpr double kMinFlowAgreement = 0.5;
// Pairing tolerance: about one ridge period, plus 5% of the distance from the seed for
// skin distortion. Wider boxes let dense unrelated templates pair up by chance.
constexpr float kTolBase = 10.0f;
constexpr float kTolGrow = 0.05f;
// Flow coherence from which a place is fully trusted. Below it (smudges, scars, the
// hallucinated ridges of a blurred part) minutiae come and go between impressions, so a
// minutia there counts in proportion, in both prints: a smudged part then neither
// inflates the minutiae expected in the common area nor adds chance pairs. About nine
// in ten places of the development prints reach it.
constexpr double kReliableCoherence = 0.4;

double reliability(float coherence) { return std::min(1.0, double(coherence) / kReliableCoherence); }

double relaxedScore(Template const& A, Template const& B, std::vector<Pair>& seeds) {
    std::size_t const na = A.minutiae.size(), nb = B.minutiae.size();
    std::vector<std::uint32_t> usableB;
    for (std::size_t j = 0; j < nb; ++j)
        if (B.usable[j]) usableB.push_back(std::uint32_t(j));
    // Each pair as one key that sorts the most similar first and, among equals, in the
    // order the pairs were made: the similarity's bits (positive floats order as their
    // bits do) inverted, then the two indices (fewer than 2^16 minutiae).
    std::vector<std::uint64_t> keys, spare;
    keys.reserve(na * usableB.size());
    // B's minutiae of a direction close enough to A's, gathered without a branch per pair.
    std::vector<std::uint32_t> turnable(usableB.size());
    CylinderSumsFn const sumsOf = cylinderSums();
    for (std::size_t i = 0; i < na; ++i) {
        if (!A.usable[i]) continue;
        float const ta = A.minutiae[i].theta;
        std::size_t n = 0;
        for (std::uint32_t j : usableB) {
            turnable[n] = j;
            n += !(std::fabs(signedGap(ta - B.minutiae[j].theta)) > cylinder::kMaxDirectionGap);
        }
        for (std::size_t k = 0; k < n; ++k) {
            std::uint32_t const j = turnable[k];
            float const s = cylinderSimilarity(A, i, B, j, sumsOf);
            if (s > 0) keys.push_back(std::uint64_t(~std::bit_cast<std::uint32_t>(s)) << 32 | std::uint64_t(i) << 16 | j);
        }
    }
    if (keys.empty()) return 0;
    // The pairs were made in ascending order of their indices, so this is the order of the
    // whole keys.
    sortByUpperHalf(keys, spare);

    // Best local pairs, each minutia used once.
    std::size_t const nr = std::min(na, nb);
    std::vector<std::uint8_t> usedA(na, 0), usedB(nb, 0);
    std::vector<Pair> top;
    for (std::uint64_t key : keys) {
        Pair const p{int(key >> 16 & 0xffff), int(key & 0xffff), std::bit_cast<float>(~std::uint32_t(key >> 32))};
        if (usedA[std::size_t(p.a)] || usedB[std::size_t(p.b)]) continue;
        usedA[std::size_t(p.a)] = usedB[std::size_t(p.b)] = 1;
        top.push_back(p);
        if (top.size() == nr) break;
    }

    // Relaxation: a pair keeps its similarity in proportion to how well the other
    // pairs agree with it on distance, relative direction and radial angle.
    std::size_t const m = top.size();
    std::vector<float> rho(m * m, 0.0f);
    for (std::size_t t = 0; t < m; ++t)
        for (std::size_t k = t + 1; k < m; ++k) {
            std::size_t const a1 = std::size_t(top[t].a), a2 = std::size_t(top[k].a);
            std::size_t const b1 = std::size_t(top[t].b), b2 = std::size_t(top[k].b);
            float const d1 = std::fabs(A.distance[a1 * na + a2] - B.distance[b1 * nb + b2]);
            float const da = signedGap(A.minutiae[a1].theta - A.minutiae[a2].theta);
            float const db = signedGap(B.minutiae[b1].theta - B.minutiae[b2].theta);
            float const d2 = std::fabs(signedGap(da - db));
            float const d3 = std::fabs(signedGap(A.radial[a1 * na + a2] - B.radial[b1 * nb + b2]));
            // Beyond these gaps one factor is below 1e-6: the product counts as 0, which
            // spares the exponentials for most pairs of pairs.
            if (d1 > 14.0f || d2 > kPi / 12 + 0.46f || d3 > kPi / 12 + 0.46f) continue;
            float const r = sigmoid(d1, 5.0f, -1.6f) * sigmoid(d2, kPi / 12, -30.0f) * sigmoid(d3, kPi / 12, -30.0f);
            rho[t * m + k] = rho[k * m + t] = r;
        }
    // Most pairs of pairs disagree: each row keeps only its nonzero terms, in the order of
    // the row, which leaves every sum as it was.
    std::vector<std::uint32_t> rowStart(m + 1, 0), agreeing;
    std::vector<float> weight;
    for (std::size_t t = 0; t < m; ++t) {
        for (std::size_t k = 0; k < m; ++k)
            if (rho[t * m + k] != 0) agreeing.push_back(std::uint32_t(k)), weight.push_back(rho[t * m + k]);
        rowStart[t + 1] = std::uint32_t(agreeing.size());
    }
    std::vector<float> lambda(m), next(m);
    for (std::size_t t = 0; t < m; ++t) lambda[t] = top[t].sim;
    if (m > 1)
        for (int it = 0; it < 5; ++it) {
            for (std::size_t t = 0; t < m; ++t) {
                float s = 0;
                for (std::uint32_t e = rowStart[t]; e < rowStart[t + 1]; ++e) s += weight[e] * lambda[agreeing[e]];
                next[t] = 0.5f * lambda[t] + 0.5f * s / float(m - 1);
            }
            lambda.swap(next);
        }

    // Average over the pairs that kept most of their similarity.
    std::size_t const smaller = std::min(na, nb);
    int const np = 4 + int(std::lround(sigmoid(float(smaller), 20.0f, 0.4f) * 8.0f));
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
        return lambda[p] / top[p].sim > lambda[q] / top[q].sim;
    });
    double sum = 0;
    for (std::size_t i = 0; i < std::min(m, std::size_t(np)); ++i) sum += lambda[order[i]];
    for (std::size_t i = 0; i < std::min(m, std::size_t(kSeeds)); ++i) seeds.push_back(top[order[i]]);
    return sum / np;
}

// Mean agreement in [-1, 1] of A's ridge flow, turned by rot about (ax, ay) onto
// (bx, by) as the alignment moves A's minutiae, with B's flow where both areas hold
// ridges; 1 when either flow is unknown. Each place weighs by the coherence of both
// flows there: a smudged or scarred part has no reliable direction and should neither
// confirm nor refute an alignment. A's flow samples, every third cell in each
// direction, are plenty for a field this smooth.
double flowAgreement(CoarseMask const& A, CoarseMask const& B, float ax, float ay, float bx, float by, float rot) {
    if (A.flowCos.empty() || B.flowCos.empty()) return 1;
    float const c = std::cos(rot), s = std::sin(rot), c2 = std::cos(2 * rot), s2 = std::sin(2 * rot);
    float const perCellB = 1.0f / float(B.cell);
    double sum = 0, weight = 0;
    for (CoarseMask::FlowSample const& p : A.flowSamples) {
        float const px = p.x - ax, py = p.y - ay;
        float const x = (bx + c * px - s * py) * perCellB, y = (by + s * px + c * py) * perCellB;
        if (!(x >= 0 && y >= 0 && x < float(B.cols) && y < float(B.rows))) continue;
        int const bc = int(x), br = int(y);
        std::size_t const j = std::size_t(br) * std::size_t(B.cols) + std::size_t(bc);
        if (!B.inside[j]) continue;
        float const u = float(A.flowCos[p.cell]), v = float(A.flowSin[p.cell]);
        float const w = float(A.flowCoherence[p.cell]) * float(B.flowCoherence[j]);
        sum += w * ((u * c2 - v * s2) * float(B.flowCos[j]) + (v * c2 + u * s2) * float(B.flowSin[j]));
        weight += w;
    }
    return weight > 0 ? sum / (weight * 127.0 * 127.0) : 1;
}

// Global consolidation: align B on A by each seed pair and count minutiae that find a
// partner of similar direction nearby, one to one, each as far as both prints are
// reliable where it lies. Tolerance grows with the distance from the seed, where skin
// distortion accumulates. The pairs that B's density of minutiae would give by chance
// are taken off, so dense templates of unrelated prints gain nothing from their number.
// The count is normalised by the minutiae that fall into the other print's area, so
// partial overlap is not punished. Unrelated prints can still place a few minutiae on
// each other; their ridge flows then disagree somewhere in the common area, which
// scales the count down.
double alignedPairing(Template const& A, Template const& B, std::vector<Pair> const& seeds) {
    std::size_t const na = A.minutiae.size(), nb = B.minutiae.size();
    struct Candidate {
        float d2;  // squared distance
        int i, j;
    };
    std::vector<Candidate> cand;
    std::vector<std::uint8_t> usedA(na), usedB(nb);
    std::vector<double> weightA(na);
    struct Placement {
        double count;
        std::size_t seed;
    };
    std::vector<Placement> placements;
    double const areaB = double(B.area.insideCells) * double(B.area.cell) * double(B.area.cell);
    // Chance partners are counted as matches are: by how reliable their places are.
    double reliableB = 0;
    for (Minutia const& q : B.minutiae) reliableB += reliability(q.quality);
    double const densityB = areaB > 0 ? reliableB / areaB : 0;
    for (std::size_t si = 0; si < seeds.size(); ++si) {
        Pair const& seed = seeds[si];
        double expected = 0;
        Minutia const& a0 = A.minutiae[std::size_t(seed.a)];
        Minutia const& b0 = B.minutiae[std::size_t(seed.b)];
        float const rot = b0.theta - a0.theta, c = std::cos(rot), s = std::sin(rot);
        cand.clear();
        double overlapA = 0;
        for (std::size_t i = 0; i < na; ++i) {
            Minutia const& p = A.minutiae[i];
            float const x = b0.x + c * (p.x - a0.x) - s * (p.y - a0.y);
            float const y = b0.y + s * (p.x - a0.x) + c * (p.y - a0.y);
            float const tol = kTolBase + kTolGrow * std::sqrt((x - b0.x) * (x - b0.x) + (y - b0.y) * (y - b0.y));
            weightA[i] = reliability(p.quality) * reliability(B.area.coherenceAt(x, y));
            if (B.area.contains(x, y)) {
                overlapA += weightA[i];
                // Chance of an unrelated partner within the tolerance circle and the
                // direction tolerance (a sixth of all directions).
                expected += weightA[i] * std::min(1.0, densityB * kPi * tol * tol / 6);
            }
            float const turned = p.theta + rot;
            B.grid.around(x, y, tol, [&](std::uint32_t j) {
                Minutia const& q = B.minutiae[j];
                float const dx = q.x - x, dy = q.y - y;
                float const d2 = dx * dx + dy * dy;
                if (d2 > tol * tol) return;
                if (std::fabs(signedGap(turned - q.theta)) > kPi / 6) return;
                cand.push_back({d2, int(i), int(j)});
            });
        }
        double overlapB = 0;
        for (std::size_t j = 0; j < nb; ++j) {
            Minutia const& q = B.minutiae[j];
            float const x = a0.x + c * (q.x - b0.x) + s * (q.y - b0.y);
            float const y = a0.y - s * (q.x - b0.x) + c * (q.y - b0.y);
            if (A.area.contains(x, y)) overlapB += reliability(q.quality) * reliability(A.area.coherenceAt(x, y));
        }
        // Nearest first; among equals, by A then B index.
        std::sort(cand.begin(), cand.end(), [](Candidate const& p, Candidate const& q) {
            if (p.d2 != q.d2) return p.d2 < q.d2;
            return p.i != q.i ? p.i < q.i : p.j < q.j;
        });
        std::fill(usedA.begin(), usedA.end(), 0);
        std::fill(usedB.begin(), usedB.end(), 0);
        double matched = 0;
        for (Candidate const& k : cand) {
            if (usedA[std::size_t(k.i)] || usedB[std::size_t(k.j)]) continue;
            usedA[std::size_t(k.i)] = usedB[std::size_t(k.j)] = 1;
            matched += weightA[std::size_t(k.i)];
        }
        double const excess = std::max(0.0, matched - expected);
        double const count =
            std::min(1.0, excess * excess / (std::max(overlapA, double(kMinOverlap)) * std::max(overlapB, double(kMinOverlap))));
        if (count > 0) placements.push_back({count, si});
    }
    // The flow can only lower a count: placements are weighed from the highest count
    // down until no count left could beat the best weighted one.
    std::stable_sort(placements.begin(), placements.end(),
                     [](Placement const& p, Placement const& q) { return p.count > q.count; });
    double best = 0;
    for (Placement const& p : placements) {
        if (p.count <= best) break;
        Minutia const& a0 = A.minutiae[std::size_t(seeds[p.seed].a)];
        Minutia const& b0 = B.minutiae[std::size_t(seeds[p.seed].b)];
        double const agreement = flowAgreement(A.area, B.area, a0.x, a0.y, b0.x, b0.y, b0.theta - a0.theta);
        best = std::max(best, p.count * std::clamp((agreement - kMinFlowAgreement) / (1 - kMinFlowAgreement), 0.0, 1.0));
    }
    return best;
}

}  // namespace

double compareTemplates(Template const& a, Template const& b) {
    if (a.empty() || b.empty()) return 0;
    if (sameMinutiae(a, b)) return 1;
    Template const& first = precedes(a, b) ? a : b;
    Template const& second = precedes(a, b) ? b : a;
    std::vector<Pair> seeds;
    double const relaxed = std::clamp(relaxedScore(first, second, seeds), 0.0, 1.0);
    double const paired = alignedPairing(first, second, seeds);
    // The two views fail differently: local structures survive distortion, the global
    // count rejects prints whose agreeing pairs do not form one rigid placement. The
    // relaxed score of unrelated prints stays near 0.02; a monotone map keeping 0 and 1
    // spreads it out. Once the flow has scaled the count, the local view is the more
    // telling of the two.
    constexpr double k = 0.2;
    double const blend =
        std::clamp(0.65 * (relaxed / (relaxed + k) * (1 + k)) + 0.35 * paired, 0.0, 1.0);
    // Calibration: the blend that about one pair of unrelated prints in a thousand
    // reaches (just above the highest of 1280 such pairs of the development prints,
    // optical and synthetic) becomes 0.32, the default threshold; linear on either side,
    // so 0 and 1 stay.
    constexpr double kBlendAtThreshold = 0.14, kThreshold = 0.32;
    return blend <= kBlendAtThreshold
               ? blend * (kThreshold / kBlendAtThreshold)
               : kThreshold + (blend - kBlendAtThreshold) * ((1 - kThreshold) / (1 - kBlendAtThreshold));
}

}  // namespace dermalyn
