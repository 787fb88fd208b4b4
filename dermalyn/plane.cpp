#include "dermalyn/pipeline.h"

#include <algorithm>
#include <cmath>

namespace dermalyn {

namespace {

std::vector<float> gaussianKernel(float sigma) {
    int const radius = std::max(1, int(std::ceil(3.0f * sigma)));
    std::vector<float> k(std::size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        k[std::size_t(i + radius)] = std::exp(-0.5f * float(i * i) / (sigma * sigma));
        sum += k[std::size_t(i + radius)];
    }
    for (float& v : k) v /= sum;
    return k;
}

}  // namespace

void gaussianBlur(FloatPlane& p, float sigma) {
    if (p.width <= 0 || p.height <= 0 || sigma <= 0) return;
    std::vector<float> const k = gaussianKernel(sigma);
    int const radius = int(k.size() / 2);
    int const w = p.width;
    int const h = p.height;

    // Rows: pad each row once so the inner loop carries no bounds checks.
    std::vector<float> line(std::size_t(std::max(w, h) + 2 * radius));
    // Taps outermost, so the loop over x runs in vector registers; every output still
    // sums its taps in the same order.
    for (int y = 0; y < h; ++y) {
        float* r = p.row(y);
        for (int i = -radius; i < w + radius; ++i) line[std::size_t(i + radius)] = r[mirrorIndex(i, w)];
        std::fill(r, r + w, 0.0f);
        for (std::size_t j = 0; j < k.size(); ++j) {
            float const kj = k[j];
            float const* src = line.data() + j;
            for (int x = 0; x < w; ++x) r[x] += kj * src[x];
        }
    }
    // Columns: accumulate whole rows so memory is walked row by row.
    FloatPlane out(w, h);
    for (int y = 0; y < h; ++y) {
        float* o = out.row(y);
        for (int j = -radius; j <= radius; ++j) {
            float const kj = k[std::size_t(j + radius)];
            float const* src = p.row(mirrorIndex(y + j, h));
            for (int x = 0; x < w; ++x) o[x] += kj * src[x];
        }
    }
    p.data.swap(out.data);
}

void RidgeField::sample(float x, float y, float& angle, float& periodOut) const {
    // Block centres sit at (c + 0.5) * block.
    float fx = x / float(block) - 0.5f;
    float fy = y / float(block) - 0.5f;
    fx = std::clamp(fx, 0.0f, float(cols - 1));
    fy = std::clamp(fy, 0.0f, float(rows - 1));
    int const c0 = std::min(int(fx), cols - 1);
    int const r0 = std::min(int(fy), rows - 1);
    int const c1 = std::min(c0 + 1, cols - 1);
    int const r1 = std::min(r0 + 1, rows - 1);
    float const ax = fx - float(c0);
    float const ay = fy - float(r0);
    float const w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
    auto mix = [&](std::vector<float> const& v) {
        return w00 * v[index(c0, r0)] + w10 * v[index(c1, r0)] + w01 * v[index(c0, r1)] + w11 * v[index(c1, r1)];
    };
    float const c = mix(cos2);
    float const s = mix(sin2);
    float a = 0.5f * std::atan2(s, c);
    if (a < 0) a += float(M_PI);
    angle = a;
    periodOut = mix(period);
}

bool RidgeField::inside(int x, int y) const {
    if (x < 0 || y < 0) return false;
    int const c = x / block;
    int const r = y / block;
    if (c >= cols || r >= rows) return false;
    return foreground[index(c, r)] != 0;
}

float RidgeField::coherenceAt(float x, float y) const {
    int const c = std::clamp(int(x) / block, 0, cols - 1);
    int const r = std::clamp(int(y) / block, 0, rows - 1);
    return coherence[index(c, r)];
}

}  // namespace dermalyn
