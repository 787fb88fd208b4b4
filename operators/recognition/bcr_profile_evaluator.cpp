#include "operators/recognition/bcr_profile_evaluator.h"

#include <iostream>
#include <new>

namespace quorvex {

namespace {

// For every extremum the index of the nearest later one of the other kind, or -1.
void nextOpposites(std::vector<std::pair<int, int>> const& ext, std::vector<int>& next) {
    int const k = static_cast<int>(ext.size());
    next.assign(static_cast<std::size_t>(k), -1);
    int nextOfKind[3] = {-1, -1, -1};
    for (int idx = k - 1; idx >= 0; --idx) {
        int const kind = ext[idx].second;
        next[idx] = nextOfKind[3 - kind];
        nextOfKind[kind] = idx;
    }
}

// One walk over the extrema: every extremum whose contrast against its nearest opposite extrema
// (itself where one side has none) is below threshold is flattened from one neighbour to the other.
// Values are read as the walk leaves them. True when any sample changed.
bool flattenWeakExtrema(std::vector<unsigned char>& d, std::vector<std::pair<int, int>> const& ext,
                        std::vector<int> const& nextOpposite, int threshold) {
    bool changed = false;
    int lastOfKind[3] = {-1, -1, -1};
    for (std::size_t idx = 0; idx < ext.size(); ++idx) {
        int const pos = ext[idx].first;
        int const kind = ext[idx].second;
        int const before = lastOfKind[3 - kind];
        int const after = nextOpposite[idx];
        lastOfKind[kind] = static_cast<int>(idx);
        if (before < 0 && after < 0) continue;
        int const left = before < 0 ? pos : ext[before].first;
        int const right = after < 0 ? pos : ext[after].first;
        int const sides = d[left] + d[right];
        int const contrast = kind == 1 ? sides - 2 * d[pos] : 2 * d[pos] - sides;
        if (contrast >= threshold) continue;
        auto const level = static_cast<unsigned char>(static_cast<int>(sides * 0.5));
        unsigned char differs = 0;
        for (int i = left; i <= right; ++i) {
            differs |= d[i] ^ level;
            d[i] = level;
        }
        changed = changed || differs != 0;
    }
    return changed;
}

}  // namespace

void extremeSmooth(std::vector<unsigned char>& d, unsigned char const* data, unsigned length,
                   unsigned char threshold) {
    try {
        d.clear();
        if (data) d.assign(data, data + length);
        int const n = static_cast<int>(d.size());
        std::vector<std::pair<int, int>> ext;
        std::vector<int> nextOpposite;
        ext.reserve(d.size());
        nextOpposite.reserve(d.size());
        // Walks repeat until one changes nothing; a flattening may move a level by a single step, so
        // that can take more walks than there are samples. A walk depends on the samples alone, so a
        // profile that came back to an earlier state would cycle for ever: the walks stop there
        // (cycle detection by saving the state at power-of-two distances).
        std::vector<unsigned char> saved;
        std::size_t span = 1, sinceSaved = 0;
        for (;;) {
            ext.clear();
            // Plateaus that run into the last sample do not count here.
            detail::findExtrema(d.data(), 0, n, n - 1, ext);
            nextOpposites(ext, nextOpposite);
            bool changed = false;
            try {
                changed = flattenWeakExtrema(d, ext, nextOpposite, threshold);
            } catch (...) {
                std::cout << "An Memory-Exception in in extremeSmooth(): Code: " << 3 << std::endl;
                d.clear();
                return;
            }
            if (!changed) break;
            if (d == saved) break;
            if (++sinceSaved == span) {
                saved = d;
                span *= 2;
                sinceSaved = 0;
            }
        }
    } catch (std::bad_alloc const&) {
        std::cout << "An Memory-Exception in in extremeSmooth(): Code: " << 2 << std::endl;
        d.clear();
    } catch (...) {
        std::cout << "An Exception in extremeSmooth()" << std::endl;
        d.clear();
    }
}

}  // namespace quorvex

LineSegment2D::LineSegment2D(quorvex::Point2D<double> const& a, quorvex::Point2D<double> const& b)
    : first(a), second(b) {}

bool LineSegment2D::intersect(LineSegment2D const& other, quorvex::Point2D<double>& out, bool bounded) const {
    auto slope = [](LineSegment2D const& s) { return (s.second.y - s.first.y) / (s.second.x - s.first.x); };
    auto intercept = [](LineSegment2D const& s) {
        return (s.second.x * s.first.y - s.first.x * s.second.y) / (s.second.x - s.first.x);
    };
    double const m = slope(*this);
    double const mOther = slope(other);
    if (m == mOther) return false;
    double const c = intercept(*this);
    double const x = (intercept(other) - c) / (m - mOther);
    double const y = c + m * x;
    if (bounded) {
        auto strictlyBetween = [](double v, double a, double b) { return a < b ? a < v && v < b : b < v && v < a; };
        if (!strictlyBetween(x, first.x, second.x) || !strictlyBetween(y, first.y, second.y)) return false;
    }
    out = quorvex::Point2D<double>(x, y);
    return true;
}

BCRProfileEvaluator::BCRProfileEvaluator(quorvex::Data1D<unsigned char> const* p, int gap) : profile(p), maxGap(gap) {}

std::vector<quorvex::Data1D<unsigned char>> BCRProfileEvaluator::findSegments(
    int minBars, std::vector<quorvex::Point2D<int>>& spans) {
    std::vector<quorvex::Data1D<unsigned char>> segments;
    if (!profile) return segments;
    int const size = static_cast<int>(profile->size());
    auto const e = profile->extrema(0, size);
    int const m = static_cast<int>(e.size());
    int minima = 0;
    for (auto const& x : e) minima += x.second == 1;
    if (minima < minBars || m == 0) return segments;

    // e is taken as alternating; k steps over the minima.
    int const f = e[0].second == 2 ? 1 : 0;
    int start = f == 1 ? e[0].first : 0;
    int run = 0;
    for (int k = f; k < m - 2; k += 2) {
        if (e[k + 2].first - e[k].first > maxGap) {
            start = e[k + 1].first;  // the maximum between the two bars
            run = 0;
        } else {
            ++run;
        }
        if (run + 1 != minBars) continue;
        if (k + 4 < m && e[k + 4].first - e[k + 2].first <= maxGap) {
            // More bars follow within reach: longer than one symbol.
            start = e[k + 2].first;
            run = 0;
            continue;
        }
        int const end = k + 3 < m ? e[k + 3].first : size - 1;
        quorvex::Data1D<unsigned char> segment;
        segment.assign(profile->begin() + start, profile->begin() + end + 1);
        segments.push_back(std::move(segment));
        spans.emplace_back(start, end);
        start = end;
        run = 0;
    }
    return segments;
}

quorvex::Data1D<int> BCRProfileEvaluator::findEdges(quorvex::Data1D<unsigned char> const& segment) {
    quorvex::Data1D<int> edges;
    int const n = static_cast<int>(segment.size());
    auto const e = segment.extrema(0, n);
    if (e.empty()) return edges;
    double sum = 0;
    for (auto const& x : e) sum += segment[static_cast<std::size_t>(x.first)];
    double const level = sum / static_cast<double>(e.size());

    LineSegment2D const reference({0.0, level}, {n + 1.0, level});
    quorvex::Point2D<double> crossing;
    for (int i = 0; i + 1 < n; ++i) {
        LineSegment2D const piece({double(i), double(segment[i])}, {i + 1.0, double(segment[i + 1])});
        // A crossing lies strictly between i and i + 1, so its whole part is i.
        if (piece.intersect(reference, crossing, true)) edges.push_back(static_cast<int>(crossing.x));
    }
    return edges;
}
