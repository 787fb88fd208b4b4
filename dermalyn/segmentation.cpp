#include "dermalyn/pipeline.h"

#include <algorithm>
#include <cmath>

namespace dermalyn {

namespace {

using Grid = std::vector<std::uint8_t>;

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

}  // namespace

bool segmentForeground(FloatPlane const& image, RidgeField& field) {
    int const b = field.block;
    int const w = image.width, h = image.height;
    field.cols = (w + b - 1) / b;
    field.rows = (h + b - 1) / b;
    int const cols = field.cols, rows = field.rows;
    std::size_t const n = std::size_t(cols) * std::size_t(rows);

    // Summed-area tables of grey and grey squared, for the spread in a window of
    // two blocks around each block (one block alone is too noisy at ridge scale).
    std::vector<double> s1(std::size_t(w + 1) * std::size_t(h + 1), 0.0), s2(s1.size(), 0.0);
    for (int y = 0; y < h; ++y) {
        double r1 = 0, r2 = 0;
        float const* src = image.row(y);
        for (int x = 0; x < w; ++x) {
            r1 += src[x];
            r2 += double(src[x]) * src[x];
            std::size_t const i = std::size_t(y + 1) * std::size_t(w + 1) + std::size_t(x + 1);
            s1[i] = s1[i - std::size_t(w + 1)] + r1;
            s2[i] = s2[i - std::size_t(w + 1)] + r2;
        }
    }
    std::vector<float> spread(n, 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int const x0 = std::max(0, c * b - b / 2), x1 = std::min(w, (c + 1) * b + b / 2);
            int const y0 = std::max(0, r * b - b / 2), y1 = std::min(h, (r + 1) * b + b / 2);
            auto sum = [&](std::vector<double> const& s) {
                std::size_t const W = std::size_t(w + 1);
                return s[std::size_t(y1) * W + std::size_t(x1)] - s[std::size_t(y0) * W + std::size_t(x1)] -
                       s[std::size_t(y1) * W + std::size_t(x0)] + s[std::size_t(y0) * W + std::size_t(x0)];
            };
            double const area = double(x1 - x0) * double(y1 - y0);
            double const mean = sum(s1) / area;
            double const var = std::max(0.0, sum(s2) / area - mean * mean);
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

    // Close gaps between ridge blocks, then drop specks.
    g = erode(dilate(g, cols, rows), cols, rows);
    g = dilate(erode(g, cols, rows), cols, rows);

    // Keep the large regions, fill holes.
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

}  // namespace dermalyn
