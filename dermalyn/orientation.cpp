#include "dermalyn/pipeline.h"

#include <algorithm>
#include <cmath>

namespace dermalyn {

void estimateOrientation(FloatPlane const& smooth, RidgeField& field) {
    int const w = smooth.width, h = smooth.height, b = field.block;
    int const cols = field.cols, rows = field.rows;

    // Gradient structure tensor summed per block: (gxx - gyy, 2 gxy, gxx + gyy).
    FloatPlane a(cols, rows), bb(cols, rows), c(cols, rows);
    std::vector<float> gx(static_cast<std::size_t>(w)), gy(gx.size());
    for (int y = 0; y < h; ++y) {
        float const* up = smooth.row(std::max(0, y - 1));
        float const* mid = smooth.row(y);
        float const* dn = smooth.row(std::min(h - 1, y + 1));
        // Sobel; the first and last columns repeat their neighbour outside the image.
        auto sobel = [&](int x, int xl, int xr) {
            gx[std::size_t(x)] = (up[xr] + 2 * mid[xr] + dn[xr]) - (up[xl] + 2 * mid[xl] + dn[xl]);
            gy[std::size_t(x)] = (dn[xl] + 2 * dn[x] + dn[xr]) - (up[xl] + 2 * up[x] + up[xr]);
        };
        sobel(0, 0, std::min(w - 1, 1));
        for (int x = 1; x + 1 < w; ++x) sobel(x, x - 1, x + 1);
        if (w > 1) sobel(w - 1, w - 2, w - 1);
        float* ar = a.row(y / b);
        float* br = bb.row(y / b);
        float* cr = c.row(y / b);
        for (int bx = 0; bx < cols; ++bx)
            for (int x = bx * b; x < std::min(w, (bx + 1) * b); ++x) {
                float const u = gx[std::size_t(x)], v = gy[std::size_t(x)];
                ar[bx] += u * u - v * v;
                br[bx] += 2 * u * v;
                cr[bx] += u * u + v * v;
            }
    }

    // Over about five blocks a print keeps one ridge direction almost everywhere, while
    // noise, blobs and crossings of several directions do not: the wide coherence tells
    // ridge areas from textures that merely have contrast.
    std::size_t const n = std::size_t(cols) * std::size_t(rows);
    {
        FloatPlane wa = a, wb = bb, wc = c;
        gaussianBlur(wa, 2.0f);
        gaussianBlur(wb, 2.0f);
        gaussianBlur(wc, 2.0f);
        field.wideCoherence.assign(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i)
            field.wideCoherence[i] = wc.data[i] > 1e-6f ? std::min(1.0f, std::hypot(wa.data[i], wb.data[i]) / wc.data[i]) : 0.0f;
    }

    gaussianBlur(a, 1.0f);
    gaussianBlur(bb, 1.0f);
    gaussianBlur(c, 1.0f);
    field.coherence.assign(n, 0.0f);
    FloatPlane vx(cols, rows), vy(cols, rows);
    for (std::size_t i = 0; i < n; ++i) {
        float const mag = std::hypot(a.data[i], bb.data[i]);
        float const coh = c.data[i] > 1e-6f ? std::min(1.0f, mag / c.data[i]) : 0.0f;
        field.coherence[i] = coh;
        if (mag > 0) {
            // Ridges run across the gradient: the doubled angle turns by pi.
            vx.data[i] = -a.data[i] / mag * coh;
            vy.data[i] = -bb.data[i] / mag * coh;
        }
    }
    // Smooth the doubled-angle vectors, weighted by coherence, so noisy blocks follow
    // their reliable neighbours.
    gaussianBlur(vx, 1.5f);
    gaussianBlur(vy, 1.5f);
    field.cos2.assign(n, 1.0f);
    field.sin2.assign(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        float const mag = std::hypot(vx.data[i], vy.data[i]);
        if (mag > 1e-9f) {
            field.cos2[i] = vx.data[i] / mag;
            field.sin2[i] = vy.data[i] / mag;
        }
    }
}

void estimateRidgePeriod(FloatPlane const& smooth, RidgeField& field) {
    int const w = smooth.width, h = smooth.height, b = field.block;
    int const cols = field.cols, rows = field.rows;
    std::size_t const n = std::size_t(cols) * std::size_t(rows);

    // Grey-level profile across the ridges in an oriented window (32 across, 16 along):
    // the mean distance between its maxima is the local ridge period.
    constexpr int across = 32, along = 16;
    constexpr float minPeriod = 4.0f, maxPeriod = 16.0f;
    FloatPlane value(cols, rows), weight(cols, rows);
    std::vector<float> valid;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            std::size_t const i = field.index(c, r);
            if (!field.foreground[i]) continue;
            float const cx = (float(c) + 0.5f) * float(b), cy = (float(r) + 0.5f) * float(b);
            float const theta = 0.5f * std::atan2(field.sin2[i], field.cos2[i]);
            float const tx = std::cos(theta), ty = std::sin(theta);  // along the ridge
            float const nx = -ty, ny = tx;                            // across
            // Offsets along the ridge are the same for every sample position across it.
            float alongX[along], alongY[along];
            for (int v = 0; v < along; ++v) {
                alongX[v] = (float(v - along / 2) + 0.5f) * tx;
                alongY[v] = (float(v - along / 2) + 0.5f) * ty;
            }
            // Sampling reaches sqrt(16^2 + 8^2) < 18 pixels from the block centre.
            bool const interior = cx >= 19 && cy >= 19 && cx + 19 < float(w) && cy + 19 < float(h);
            float sig[across];
            for (int k = 0; k < across; ++k) {
                float const u = float(k) - across / 2 + 0.5f;
                float const bx = cx + u * nx, by = cy + u * ny;
                float s = 0;
                // Nearest pixel; anything left of or above the image clamps to 0 either way.
                if (interior)
                    for (int v = 0; v < along; ++v)
                        s += smooth.at(int(bx + alongX[v] + 0.5f), int(by + alongY[v] + 0.5f));
                else
                    for (int v = 0; v < along; ++v)
                        s += smooth.at(std::clamp(int(bx + alongX[v] + 0.5f), 0, w - 1),
                                       std::clamp(int(by + alongY[v] + 0.5f), 0, h - 1));
                sig[k] = s / along;
            }
            float lo = sig[0], hi = sig[0];
            for (float s : sig) lo = std::min(lo, s), hi = std::max(hi, s);
            if (hi - lo < 4.0f) continue;
            int first = -1, last = -1, peaks = 0;
            for (int k = 1; k + 1 < across; ++k)
                if (sig[k] > sig[k - 1] && sig[k] >= sig[k + 1] && sig[k] > lo + 0.3f * (hi - lo)) {
                    if (first < 0) first = k;
                    last = k;
                    ++peaks;
                }
            if (peaks < 2) continue;
            float const p = float(last - first) / float(peaks - 1);
            if (p < minPeriod || p > maxPeriod) continue;
            value.at(c, r) = p;
            weight.at(c, r) = 1.0f;
            valid.push_back(p);
        }

    float fallback = 9.0f;  // typical at 500 dpi
    if (!valid.empty()) {
        std::nth_element(valid.begin(), valid.begin() + std::ptrdiff_t(valid.size() / 2), valid.end());
        fallback = valid[valid.size() / 2];
    }
    // Normalised smoothing fills blocks without a reliable profile from their neighbours.
    gaussianBlur(value, 2.0f);
    gaussianBlur(weight, 2.0f);
    field.periodSupport = weight.data;
    field.period.assign(n, fallback);
    for (std::size_t i = 0; i < n; ++i)
        if (weight.data[i] > 0.05f)
            field.period[i] = std::clamp(value.data[i] / weight.data[i], minPeriod + 1.0f, maxPeriod - 2.0f);
}

}  // namespace dermalyn
