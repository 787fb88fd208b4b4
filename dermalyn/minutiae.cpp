#include "dermalyn/angles.h"
#include "dermalyn/pipeline.h"
#include "dermalyn/template.h"

#include <algorithm>
#include <cmath>

namespace dermalyn {

namespace {

constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
int neighbourMask(BytePlane const& s, int x, int y) {
    int m = 0;
    for (int k = 0; k < 8; ++k) m |= (s.at(x + kDx[k], y + kDy[k]) ? 1 : 0) << k;
    return m;
}

// Runs of ridge pixels around the ring: 1 at an ending, 2 on a ridge, 3 or more at a fork.
int crossingNumber(int m) {
    int c = 0;
    for (int k = 0; k < 8; ++k)
        if (!((m >> k) & 1) && ((m >> ((k + 1) & 7)) & 1)) ++c;
    return c;
}

// Removes corner pixels whose two 4-neighbours already touch diagonally, so every
// ridge pixel has exactly two neighbours and tracing cannot stall on a staircase.
void pruneStaircases(BytePlane& s) {
    for (int y = 1; y + 1 < s.height; ++y)
        for (int x = 1; x + 1 < s.width; ++x) {
            if (!s.at(x, y)) continue;
            int const m = neighbourMask(s, x, y);
            bool const n = m & 1, e = m & 4, so = m & 16, w = m & 64;
            bool const corner = (n && e && !(m & 2)) || (e && so && !(m & 8)) || (so && w && !(m & 32)) ||
                                (w && n && !(m & 128));
            if (!corner) continue;
            // Deleting must keep one run of neighbours: then connectivity is unchanged.
            if (crossingNumber(m) == 1 && __builtin_popcount(unsigned(m)) == 2) s.at(x, y) = 0;
        }
}

struct Candidate {
    int x, y;
    int type;  // 0 ending, 1 bifurcation
    float theta = 0;
    bool removed = false;
};

struct TraceResult {
    std::vector<std::pair<int, int>> path;
    int hit = -1;  // index of the candidate reached, -1 when none
};

class Tracer {
public:
    Tracer(BytePlane const& s, std::vector<int> const& candidateAt)
        : s_(s), at_(candidateAt), stamp_(s.data.size(), 0) {}

    // Follows the ridge from (x, y) through (fx, fy) until another minutia or maxLen pixels.
    TraceResult follow(int x, int y, int fx, int fy, int maxLen) {
        ++id_;
        mark(x, y);
        for (int k = 0; k < 8; ++k)
            if (s_.at(x + kDx[k], y + kDy[k])) mark(x + kDx[k], y + kDy[k]);
        TraceResult r;
        int cx = fx, cy = fy;
        for (int step = 0; step < maxLen; ++step) {
            r.path.emplace_back(cx, cy);
            int const c = at_[idx(cx, cy)];
            if (c >= 0) {
                r.hit = c;
                break;
            }
            mark(cx, cy);
            int nx = -1, ny = -1;
            for (int pass = 0; pass < 2 && nx < 0; ++pass)
                for (int k = pass; k < 8; k += 2) {  // 4-neighbours first
                    int const px = cx + kDx[k], py = cy + kDy[k];
                    if (px <= 0 || py <= 0 || px >= s_.width - 1 || py >= s_.height - 1) continue;
                    if (s_.at(px, py) && stamp_[idx(px, py)] != id_) {
                        nx = px, ny = py;
                        break;
                    }
                }
            if (nx < 0) break;
            cx = nx, cy = ny;
        }
        return r;
    }

private:
    std::size_t idx(int x, int y) const { return std::size_t(y) * std::size_t(s_.width) + std::size_t(x); }
    void mark(int x, int y) { stamp_[idx(x, y)] = id_; }

    BytePlane const& s_;
    std::vector<int> const& at_;
    std::vector<int> stamp_;
    int id_ = 0;
};

// Branch start pixels of a minutia: one per run of neighbours, 4-neighbours preferred.
std::vector<std::pair<int, int>> branchStarts(BytePlane const& s, int x, int y) {
    int const m = neighbourMask(s, x, y);
    std::vector<std::pair<int, int>> starts;
    int k0 = 0;
    while (k0 < 8 && ((m >> k0) & 1)) ++k0;  // start the walk on a gap
    if (k0 == 8) return starts;
    for (int i = 1; i <= 8; ++i) {
        int const k = (k0 + i) & 7;
        if (!((m >> k) & 1)) continue;
        int const prev = (k + 7) & 7;
        if ((m >> prev) & 1) {  // continues the current run
            if (k % 2 == 0) starts.back() = {x + kDx[k], y + kDy[k]};
            continue;
        }
        starts.emplace_back(x + kDx[k], y + kDy[k]);
    }
    return starts;
}

float directionTo(int fromX, int fromY, int toX, int toY) {
    return wrapAngle(std::atan2(float(toY - fromY), float(toX - fromX)));
}

}  // namespace

std::vector<Minutia> extractMinutiae(RidgePart const& skeleton, int width, int height, RidgeField const& field) {
    // Candidates live in the part's pixels; the field and the result in the image's.
    BytePlane s = skeleton.ridges;
    pruneStaircases(s);
    int const w = s.width, h = s.height;
    int const ox = skeleton.x0, oy = skeleton.y0;
    std::vector<Candidate> cand;
    std::vector<int> at(s.data.size(), -1);

    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            if (!s.at(x, y) || !field.inside(x + ox, y + oy)) continue;
            int const cn = crossingNumber(neighbourMask(s, x, y));
            if (cn != 1 && cn != 3) continue;
            int const type = cn == 1 ? 0 : 1;
            // A fork can show on two touching pixels: keep the first.
            bool duplicate = false;
            for (int k = 0; k < 8 && !duplicate; ++k) {
                int const c = at[std::size_t(y + kDy[k]) * std::size_t(w) + std::size_t(x + kDx[k])];
                duplicate = c >= 0 && cand[std::size_t(c)].type == type;
            }
            if (duplicate) continue;
            at[std::size_t(y) * std::size_t(w) + std::size_t(x)] = int(cand.size());
            cand.push_back({x, y, type});
        }

    Tracer tracer(s, at);
    auto removePair = [&](Candidate& a, int other) {
        a.removed = true;
        if (other >= 0) cand[std::size_t(other)].removed = true;
    };
    for (std::size_t i = 0; i < cand.size(); ++i) {
        Candidate& c = cand[i];
        float fieldAngle, period;
        field.sample(float(c.x + ox), float(c.y + oy), fieldAngle, period);
        int const dirLen = int(std::lround(period));  // direction from about one period of ridge
        int const maxLen = int(std::lround(2.0f * period));
        auto starts = branchStarts(s, c.x, c.y);
        float traced = 0;
        if (c.type == 0) {
            if (starts.size() != 1) {
                c.removed = true;
                continue;
            }
            TraceResult r = tracer.follow(c.x, c.y, starts[0].first, starts[0].second, maxLen);
            if (r.hit >= 0) {
                Candidate const& o = cand[std::size_t(r.hit)];
                float const len = float(r.path.size());
                // Short island (two endings) or a spur on a ridge (ending to fork).
                if ((o.type == 0 && len <= 2.0f * period) || (o.type == 1 && len <= 1.5f * period)) {
                    removePair(c, r.hit);
                    continue;
                }
            }
            auto const& p = r.path[std::min(r.path.size(), std::size_t(dirLen)) - 1];
            traced = directionTo(p.first, p.second, c.x, c.y);  // away from the ridge body
        } else {
            if (starts.size() != 3) {
                c.removed = true;
                continue;
            }
            float dir[3];
            bool bridged = false;
            for (int b = 0; b < 3; ++b) {
                TraceResult r = tracer.follow(c.x, c.y, starts[std::size_t(b)].first, starts[std::size_t(b)].second, maxLen);
                if (r.hit >= 0 && r.hit != int(i) && cand[std::size_t(r.hit)].type == 1 &&
                    float(r.path.size()) <= 1.5f * period) {
                    // Bridge between ridges or a small lake.
                    removePair(c, r.hit);
                    bridged = true;
                    break;
                }
                auto const& p = r.path[std::min(r.path.size(), std::size_t(dirLen)) - 1];
                dir[b] = directionTo(c.x, c.y, p.first, p.second);
            }
            if (bridged) continue;
            // The stem is the branch farthest in angle from the other two.
            int stem = 0;
            float best = -1;
            for (int b = 0; b < 3; ++b) {
                float const d = angleDistance(dir[b], dir[(b + 1) % 3]) + angleDistance(dir[b], dir[(b + 2) % 3]);
                if (d > best) best = d, stem = b;
            }
            traced = dir[stem];
        }
        // The smoothed flow gives a steadier direction; the trace picks its sense.
        float const a0 = fieldAngle, a1 = wrapAngle(fieldAngle + kPi);
        float const snapped = angleDistance(a0, traced) < angleDistance(a1, traced) ? a0 : a1;
        c.theta = angleDistance(snapped, traced) < kPi / 4 ? snapped : traced;
    }

    // Pairwise rules on the survivors. They reach at most two ridge periods, so each
    // candidate meets only those in the cells of a grid that wide around it, taken in
    // index order as a scan over all of them would.
    float maxPeriod = 1.0f;
    for (float p : field.period) maxPeriod = std::max(maxPeriod, p);
    int const reach = int(std::ceil(2.0f * maxPeriod)) + 1;
    PointGrid grid;
    grid.assign(cand.size(), float(reach), [&](std::size_t i) { return cand[i].x; }, [&](std::size_t i) { return cand[i].y; });
    std::vector<std::uint32_t> near;
    for (std::size_t i = 0; i < cand.size(); ++i) {
        if (cand[i].removed) continue;
        float angle, period;
        field.sample(float(cand[i].x + ox), float(cand[i].y + oy), angle, period);
        near.clear();
        grid.around(float(cand[i].x), float(cand[i].y), float(reach), [&](std::uint32_t j) { near.push_back(j); });
        std::sort(near.begin(), near.end());
        int close = 0;
        for (std::uint32_t j : near) {
            if (j == i || cand[j].removed) continue;
            float const dx = float(cand[j].x - cand[i].x), dy = float(cand[j].y - cand[i].y);
            float const d = std::hypot(dx, dy);
            if (d < 1.5f * period) ++close;
            if (j < i) continue;
            if (d < 0.5f * period) {
                cand[i].removed = cand[j].removed = true;
                break;
            }
            // Broken ridge: two endings facing each other along the flow.
            if (cand[i].type == 0 && cand[j].type == 0 && d < 2.0f * period &&
                angleDistance(cand[i].theta, cand[j].theta) > 3 * kPi / 4 &&
                angleDistance(std::atan2(dy, dx), cand[i].theta) < kPi / 4) {
                cand[i].removed = cand[j].removed = true;
                break;
            }
        }
        if (close >= 3) cand[i].removed = true;
    }

    // Border: the ridge image is unreliable near the edge of the print.
    std::vector<Minutia> out;
    float const margin = 2.0f * float(field.block);
    for (Candidate const& c : cand) {
        if (c.removed) continue;
        int const x = c.x + ox, y = c.y + oy;
        bool nearEdge = x < margin || y < margin || x >= width - margin || y >= height - margin;
        for (int k = 0; k < 16 && !nearEdge; ++k) {
            float const a = float(k) * kPi / 8;
            for (float r : {margin * 0.5f, margin}) {
                if (!field.inside(int(float(x) + r * std::cos(a)), int(float(y) + r * std::sin(a)))) {
                    nearEdge = true;
                    break;
                }
            }
        }
        if (nearEdge) continue;
        Minutia m;
        m.x = float(x);
        m.y = float(y);
        m.theta = c.theta;
        m.type = std::uint8_t(c.type);
        m.quality = field.coherenceAt(float(x), float(y));
        out.push_back(m);
    }
    return out;
}

void keepCentralMinutiae(std::vector<Minutia>& minutiae, std::size_t limit, float cx, float cy) {
    if (minutiae.size() <= limit) return;
    std::vector<std::size_t> order(minutiae.size());
    std::vector<float> distance(minutiae.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        distance[i] = std::hypot(minutiae[i].x - cx, minutiae[i].y - cy);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return distance[a] < distance[b]; });
    order.resize(limit);
    // The kept ones stay in the order they were found.
    std::sort(order.begin(), order.end());
    std::vector<Minutia> kept;
    kept.reserve(limit);
    for (std::size_t i : order) kept.push_back(minutiae[i]);
    minutiae.swap(kept);
}

}  // namespace dermalyn
