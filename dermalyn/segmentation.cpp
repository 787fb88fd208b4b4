#include "dermalyn/pipeline.h"

#include <algorithm>
#include <cmath>

namespace dermalyn {

namespace {

using Grid = std::vector<std::uint8_t>;

// Noise, plain, blurred or band-limited, stays below this on nine blocks in ten; prints
// lie above 0.5 on most of their area.
constexpr float kMinWideCoherence = 0.3f;
// Prints have a measured period on most blocks, blob textures on almost none.
constexpr float kMinPeriodSupport = 0.2f;
// Share of the foreground that must show both. Prints, even dry, smudged or partial
// ones, reach 0.4 and mostly above 0.7; noise and blob textures stay below 0.01.
constexpr float kMinRidgeShare = 0.2f;

Grid dilate(Grid const& g, int cols, int rows) {
    Grid out(g.size(), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            std::uint8_t v = 0;
            for (int dr = -1; dr <= 1 && !v; ++dr)
                for (int dc = -1; dc <= 1 && !v; ++dc) {
                    int const rr = r + dr, cc = c + dc;
                    if (rr >= 0 && rr < rows && cc >= 0 && cc < cols && g[std::size_t(rr * cols + cc)]) v = 1;
                }
            out[std::size_t(r * cols + c)] = v;
        }
    return out;
}

Grid erode(Grid const& g, int cols, int rows) {
    Grid inv(g.size());
    for (std::size_t i = 0; i < g.size(); ++i) inv[i] = g[i] ? 0 : 1;
    Grid d = dilate(inv, cols, rows);
    for (std::size_t i = 0; i < g.size(); ++i) d[i] = d[i] ? 0 : 1;
    return d;
}

// Labels 4-connected regions of value `value`; returns per-cell label (-1 elsewhere) and sizes.
std::vector<int> label(Grid const& g, int cols, int rows, std::uint8_t value, std::vector<int>& sizes,
                       std::vector<std::uint8_t>& touchesBorder) {
    std::vector<int> lab(g.size(), -1);
    std::vector<int> stack;
    for (int start = 0; start < cols * rows; ++start) {
        if (g[std::size_t(start)] != value || lab[std::size_t(start)] >= 0) continue;
        int const id = int(sizes.size());
        sizes.push_back(0);
        touchesBorder.push_back(0);
        stack.push_back(start);
        lab[std::size_t(start)] = id;
        while (!stack.empty()) {
            int const i = stack.back();
            stack.pop_back();
            ++sizes[std::size_t(id)];
            int const c = i % cols, r = i / cols;
            if (c == 0 || r == 0 || c == cols - 1 || r == rows - 1) touchesBorder[std::size_t(id)] = 1;
            int const nb[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
            for (auto const& n : nb) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= cols || n[1] >= rows) continue;
                int const j = n[1] * cols + n[0];
                if (g[std::size_t(j)] == value && lab[std::size_t(j)] < 0) {
                    lab[std::size_t(j)] = id;
                    stack.push_back(j);
                }
            }
        }
    }
    return lab;
}

// Closes gaps between ridge blocks, drops specks and small regions, fills holes; the
// result becomes the field's foreground. False when no region is large enough.
bool tidyForeground(Grid g, RidgeField& field) {
    int const cols = field.cols, rows = field.rows;
    std::size_t const n = g.size();
    g = erode(dilate(g, cols, rows), cols, rows);
    g = dilate(erode(g, cols, rows), cols, rows);

    std::vector<int> sizes;
    std::vector<std::uint8_t> border;
    std::vector<int> lab = label(g, cols, rows, 1, sizes, border);
    int largest = 0;
    for (int s : sizes) largest = std::max(largest, s);
    if (largest < 16) {
        field.foreground.assign(n, 0);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (lab[i] >= 0 && sizes[std::size_t(lab[i])] * 5 < largest) g[i] = 0;
    sizes.clear();
    border.clear();
    lab = label(g, cols, rows, 0, sizes, border);
    for (std::size_t i = 0; i < n; ++i)
        if (lab[i] >= 0 && !border[std::size_t(lab[i])]) g[i] = 1;
    field.foreground = std::move(g);
    return true;
}

}  // namespace

bool segmentForeground(GreyView const& image, RidgeField& field) {
    int const b = field.block;
    int const w = image.width, h = image.height;
    int const cols = field.cols, rows = field.rows;
    std::size_t const n = std::size_t(cols) * std::size_t(rows);

    // Grey and grey squared summed on half blocks, for the spread in a window of two
    // blocks around each block (one block alone is too noisy at ridge scale).
    int const half = b / 2;
    int const hc = (w + half - 1) / half, hr = (h + half - 1) / half;
    std::vector<double> s1(std::size_t(hc) * std::size_t(hr), 0.0), s2(s1.size(), 0.0);
    for (int y = 0; y < h; ++y) {
        std::uint8_t const* src = image.row(y);
        double* r1 = s1.data() + std::size_t(y / half) * std::size_t(hc);
        double* r2 = s2.data() + std::size_t(y / half) * std::size_t(hc);
        for (int cx = 0; cx < hc; ++cx) {
            double a1 = 0, a2 = 0;
            for (int x = cx * half; x < std::min(w, (cx + 1) * half); ++x) {
                a1 += double(src[x]);
                a2 += double(src[x]) * double(src[x]);
            }
            r1[cx] += a1;
            r2[cx] += a2;
        }
    }
    std::vector<float> spread(n, 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int const hx0 = std::max(0, 2 * c - 1), hx1 = std::min(hc, 2 * c + 3);
            int const hy0 = std::max(0, 2 * r - 1), hy1 = std::min(hr, 2 * r + 3);
            double sum1 = 0, sum2 = 0;
            for (int yy = hy0; yy < hy1; ++yy)
                for (int xx = hx0; xx < hx1; ++xx) {
                    sum1 += s1[std::size_t(yy) * std::size_t(hc) + std::size_t(xx)];
                    sum2 += s2[std::size_t(yy) * std::size_t(hc) + std::size_t(xx)];
                }
            double const area = double(std::min(w, hx1 * half) - hx0 * half) * double(std::min(h, hy1 * half) - hy0 * half);
            double const mean = sum1 / area;
            double const var = std::max(0.0, sum2 / area - mean * mean);
            spread[field.index(c, r)] = float(std::sqrt(var));
        }

    // Threshold relative to the strongest ridge areas, with an absolute floor so a flat
    // or noise-only image has no foreground.
    std::vector<float> sorted = spread;
    std::size_t const k = std::min(n - 1, std::size_t(double(n) * 0.95));
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(k), sorted.end());
    float const strong = sorted[k];
    float const threshold = std::max(6.0f, 0.25f * strong);

    Grid g(n, 0);
    for (std::size_t i = 0; i < n; ++i) g[i] = spread[i] > threshold ? 1 : 0;
    return tidyForeground(std::move(g), field);
}

bool holdsRidges(RidgeField const& field) {
    std::size_t area = 0, ridges = 0;
    for (std::size_t i = 0; i < field.foreground.size(); ++i) {
        if (!field.foreground[i]) continue;
        ++area;
        if (field.wideCoherence[i] >= kMinWideCoherence && field.periodSupport[i] >= kMinPeriodSupport) ++ridges;
    }
    return area > 0 && float(ridges) >= kMinRidgeShare * float(area);
}

void confineForeground(RidgeField& field, int maxSide) {
    int const b = field.block, span = std::max(1, maxSide / b);
    RidgeField::Box const box = field.foregroundBox();
    if (box.empty() || (box.c1 - box.c0 < span && box.r1 - box.r0 < span)) return;
    float cx, cy;
    field.foregroundCentre(cx, cy);
    // A window of span x span blocks around the centre of the area, inside the image.
    auto window = [&](double centre, int n) {
        int const first = std::clamp(int(std::lround(centre)) - span / 2, 0, std::max(0, n - span));
        return std::make_pair(first, std::min(n, first + span));
    };
    auto const [wc0, wc1] = window(cx / float(b) - 0.5, field.cols);
    auto const [wr0, wr1] = window(cy / float(b) - 0.5, field.rows);
    for (int r = 0; r < field.rows; ++r)
        for (int c = 0; c < field.cols; ++c)
            if (c < wc0 || c >= wc1 || r < wr0 || r >= wr1) field.foreground[field.index(c, r)] = 0;
}

}  // namespace dermalyn
