#include "dermalyn/angles.h"
#include "dermalyn/cylinder.h"
#include "dermalyn/template.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dermalyn {

namespace {

float sigmoid(float v, float mu, float tau) { return 1.0f / (1.0f + std::exp(-tau * (v - mu))); }

// Similarity of two cylinders over the cells valid in both, 0 when too few are.
float cylinderSimilarity(Template const& a, std::size_t i, Template const& b, std::size_t j) {
    using namespace cylinder;
    int const ns = layout().spatialCells();
    float const* va = a.validity.data() + i * std::size_t(ns);
    float const* vb = b.validity.data() + j * std::size_t(ns);
    float const* ca = a.cells.data() + i * std::size_t(ns) * kDirections;
    float const* cb = b.cells.data() + j * std::size_t(ns) * kDirections;
    float saa = 0, sbb = 0, sab = 0;
    int common = 0;
    for (int k = 0; k < ns; ++k) {
        if (va[k] == 0 || vb[k] == 0) continue;
        ++common;
        for (int d = 0; d < kDirections; ++d) {
            float const x = ca[k * kDirections + d], y = cb[k * kDirections + d];
            saa += x * x;
            sbb += y * y;
            sab += x * y;
        }
    }
    if (common < int(kMinCommonCells * float(ns))) return 0;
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

double relaxedScore(Template const& A, Template const& B) {
    std::size_t const na = A.minutiae.size(), nb = B.minutiae.size();
    std::vector<Pair> pairs;
    pairs.reserve(na * nb / 2);
    for (std::size_t i = 0; i < na; ++i) {
        if (!A.usable[i]) continue;
        for (std::size_t j = 0; j < nb; ++j) {
            if (!B.usable[j]) continue;
            if (std::fabs(signedAngle(A.minutiae[i].theta - B.minutiae[j].theta)) > cylinder::kMaxDirectionGap) continue;
            float const s = cylinderSimilarity(A, i, B, j);
            if (s > 0) pairs.push_back({int(i), int(j), s});
        }
    }
    if (pairs.empty()) return 0;
    std::stable_sort(pairs.begin(), pairs.end(), [](Pair const& p, Pair const& q) { return p.sim > q.sim; });

    // Best local pairs, each minutia used once.
    std::size_t const nr = std::min(na, nb);
    std::vector<std::uint8_t> usedA(na, 0), usedB(nb, 0);
    std::vector<Pair> top;
    for (Pair const& p : pairs) {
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
            Minutia const& a1 = A.minutiae[std::size_t(top[t].a)];
            Minutia const& a2 = A.minutiae[std::size_t(top[k].a)];
            Minutia const& b1 = B.minutiae[std::size_t(top[t].b)];
            Minutia const& b2 = B.minutiae[std::size_t(top[k].b)];
            float const d1 = std::fabs(std::hypot(a2.x - a1.x, a2.y - a1.y) - std::hypot(b2.x - b1.x, b2.y - b1.y));
            float const d2 = std::fabs(signedAngle(signedAngle(a1.theta - a2.theta) - signedAngle(b1.theta - b2.theta)));
            float const ra = signedAngle(a1.theta - std::atan2(a2.y - a1.y, a2.x - a1.x));
            float const rb = signedAngle(b1.theta - std::atan2(b2.y - b1.y, b2.x - b1.x));
            float const d3 = std::fabs(signedAngle(ra - rb));
            float const r = sigmoid(d1, 5.0f, -1.6f) * sigmoid(d2, kPi / 12, -30.0f) * sigmoid(d3, kPi / 12, -30.0f);
            rho[t * m + k] = rho[k * m + t] = r;
        }
    std::vector<float> lambda(m), next(m);
    for (std::size_t t = 0; t < m; ++t) lambda[t] = top[t].sim;
    if (m > 1)
        for (int it = 0; it < 5; ++it) {
            for (std::size_t t = 0; t < m; ++t) {
                float s = 0;
                for (std::size_t k = 0; k < m; ++k) s += rho[t * m + k] * lambda[k];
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
    return sum / np;
}

}  // namespace

double compareTemplates(Template const& a, Template const& b) {
    if (a.empty() || b.empty()) return 0;
    if (sameMinutiae(a, b)) return 1;
    double const s = std::clamp(precedes(a, b) ? relaxedScore(a, b) : relaxedScore(b, a), 0.0, 1.0);
    // Relaxation leaves unrelated prints near 0.03 and mates spread above; this
    // monotone map (0 and 1 fixed) spreads the decision region over the usual thresholds.
    constexpr double k = 0.1;
    return s / (s + k) * (1 + k);
}

}  // namespace dermalyn
