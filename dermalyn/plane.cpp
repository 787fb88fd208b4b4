/*
 * Smooths float planes in place and answers pixel queries against the block grid of a RidgeField.
 * The blur serves estimateOrientation and estimateRidgePeriod, which run it over planes holding
 * one value per block. The field readers only look up arrays filled earlier: the foreground
 * queries need segmentForeground, coherenceAt needs estimateOrientation, and sample needs both
 * estimators. All of them rely on cols and rows from layOut matching the array sizes.
 */
#include "dermalyn/pipeline.h"

#include <algorithm>
#include <cmath>

namespace dermalyn {

namespace {

// The tails are cut at three sigma, rounded up: sigma 1.5 gives radius 5 and 11 taps. Dividing by
// the sum makes the weights add up to 1, so a constant plane keeps its level.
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

    // Rows are filtered into a ring of 2 * radius + 1 rows just ahead of the column pass,
    // which then writes its result in place: no second plane. A mirrored row index
    // always falls within the rows the ring holds.
    int const slots = 2 * radius + 1;
    std::vector<float> ring(std::size_t(slots) * std::size_t(w));
    std::vector<float> line(std::size_t(w + 2 * radius)), sum(static_cast<std::size_t>(w));
    auto slot = [&](int row) { return ring.data() + std::size_t(row % slots) * std::size_t(w); };
    // Taps outermost, so the loops over x run in vector registers; every output still
    // sums its taps in the same order.
    auto filterRow = [&](int y) {
        float const* r = p.row(y);
        std::copy(r, r + w, line.begin() + radius);
        for (int i = 1; i <= radius; ++i) {
            // Reflection does not repeat the border pixel: for w = 5, index -1 reads 1 and index 5
            // reads 3.
            line[std::size_t(radius - i)] = r[mirrorIndex(-i, w)];
            line[std::size_t(radius + w - 1 + i)] = r[mirrorIndex(w - 1 + i, w)];
        }
        float* o = slot(y);
        std::fill(o, o + w, 0.0f);
        for (std::size_t j = 0; j < k.size(); ++j) {
            float const kj = k[j];
            float const* src = line.data() + j;
            for (int x = 0; x < w; ++x) o[x] += kj * src[x];
        }
    };
    int filtered = 0;
    for (int y = 0; y < h; ++y) {
        // Row y needs source rows up to y + radius. Filtering that last one reuses the slot of row
        // y - radius - 1, which no later output reads.
        for (; filtered <= std::min(h - 1, y + radius); ++filtered) filterRow(filtered);
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int j = -radius; j <= radius; ++j) {
            float const kj = k[std::size_t(j + radius)];
            float const* src = slot(mirrorIndex(y + j, h));
            for (int x = 0; x < w; ++x) sum[std::size_t(x)] += kj * src[x];
        }
        // Overwriting row y is safe only now: its source values were already filtered into the
        // ring.
        std::copy(sum.begin(), sum.end(), p.row(y));
    }
}

void RidgeField::sample(float x, float y, float& angle, float& periodOut) const {
    // Block centres sit at (c + 0.5) * block.
    float fx = x / float(block) - 0.5f;
    float fy = y / float(block) - 0.5f;
    // Within half a block of the grid's edge the outermost block centres apply unchanged. The grid
    // needs at least one column and row, or the clamp bounds would cross.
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
    // Mixing doubled angles avoids the wrap at pi: 179 and 1 degrees become 358 and 2, which
    // average to 0 rather than 90. The mixed vector may be shorter than 1, as atan2 uses only its
    // direction.
    float const c = mix(cos2);
    float const s = mix(sin2);
    float a = 0.5f * std::atan2(s, c);
    if (a < 0) a += float(M_PI);
    angle = a;
    periodOut = mix(period);
}

bool RidgeField::inside(int x, int y) const {
    // Tested before dividing, since -3 / 8 truncates to 0 and would pass as the first block.
    if (x < 0 || y < 0) return false;
    int const c = x / block;
    int const r = y / block;
    if (c >= cols || r >= rows) return false;
    return foreground[index(c, r)] != 0;
}

RidgeField::Box RidgeField::foregroundBox() const {
    // Starts inverted, so the first foreground block sets all four sides and a grid without any
    // stays empty().
    Box b{cols, rows, -1, -1};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (foreground[index(c, r)]) {
                b.c0 = std::min(b.c0, c);
                b.c1 = std::max(b.c1, c);
                b.r0 = std::min(b.r0, r);
                b.r1 = std::max(b.r1, r);
            }
    return b;
}

void RidgeField::foregroundCentre(float& x, float& y) const {
    double sumC = 0, sumR = 0, count = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (foreground[index(c, r)]) sumC += c, sumR += r, ++count;
    double const c = count > 0 ? sumC / count : (cols - 1) / 2.0, r = count > 0 ? sumR / count : (rows - 1) / 2.0;
    // From mean block index to pixels: columns 2 and 3 with block 8 average 2.5 and give x = 24.
    // confineForeground undoes this same half-block shift.
    x = float((c + 0.5) * block);
    y = float((r + 0.5) * block);
}

// Takes the value of the block containing the point, without interpolation; points off the grid
// use the nearest edge block.
float RidgeField::coherenceAt(float x, float y) const {
    int const c = std::clamp(int(x) / block, 0, cols - 1);
    int const r = std::clamp(int(y) / block, 0, rows - 1);
    return coherence[index(c, r)];
}

}  // namespace dermalyn
