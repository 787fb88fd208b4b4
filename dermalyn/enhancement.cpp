#include "dermalyn/lanes.h"
#include "dermalyn/pipeline.h"

#include <algorithm>
#include <cmath>

namespace dermalyn {

namespace {

constexpr int kRadius = 8;
constexpr int kSide = 2 * kRadius + 1;
constexpr int kAngles = 16;
constexpr float kMinPeriod = 5.0f;
constexpr float kPeriodStep = 0.5f;
constexpr int kPeriods = 19;  // 5 .. 14 pixels

// Even-symmetric Gabor kernels for every angle and period bin, zero mean so the
// sign of the response does not depend on local brightness.
struct GaborBank {
    std::vector<float> taps;  // [angle][period][kSide * kSide]

    GaborBank() : taps(std::size_t(kAngles) * kPeriods * kSide * kSide) {
        for (int ai = 0; ai < kAngles; ++ai)
            for (int pi = 0; pi < kPeriods; ++pi) {
                double const theta = M_PI * ai / kAngles;
                double const period = kMinPeriod + kPeriodStep * pi;
                double const sAcross = std::min(4.5, 0.45 * period);
                double const sAlong = std::clamp(0.55 * period, 4.0, 6.0);
                float* k = kernel(ai, pi);
                double sum = 0, env = 0;
                std::vector<double> g(std::size_t(kSide * kSide));
                for (int y = -kRadius; y <= kRadius; ++y)
                    for (int x = -kRadius; x <= kRadius; ++x) {
                        double const u = -x * std::sin(theta) + y * std::cos(theta);  // across ridges
                        double const v = x * std::cos(theta) + y * std::sin(theta);   // along ridges
                        double const e = std::exp(-0.5 * (u * u / (sAcross * sAcross) + v * v / (sAlong * sAlong)));
                        std::size_t const i = std::size_t((y + kRadius) * kSide + x + kRadius);
                        g[i] = e;
                        k[i] = float(e * std::cos(2 * M_PI * u / period));
                        sum += k[i];
                        env += e;
                    }
                for (std::size_t i = 0; i < g.size(); ++i) k[i] -= float(sum / env * g[i]);
            }
    }
    float* kernel(int a, int p) { return taps.data() + (std::size_t(a) * kPeriods + std::size_t(p)) * kSide * kSide; }
    float const* kernel(int a, int p) const {
        return taps.data() + (std::size_t(a) * kPeriods + std::size_t(p)) * kSide * kSide;
    }
};

GaborBank const& bank() {
    static GaborBank const b;
    return b;
}

}  // namespace

RidgePart enhanceRidges(GreyView const& image, RidgeField const& field) {
    int const w = image.width, h = image.height;
    GaborBank const& g = bank();
    RidgePart part;

    // Only the bounding box of the foreground is filtered; the part adds a block of
    // background around it.
    RidgeField::Box const box = field.foregroundBox();
    if (box.empty()) return part;
    int const b = field.block;
    int const bx0 = box.c0 * b, bx1 = std::min(w, (box.c1 + 1) * b);
    int const by0 = box.r0 * b, by1 = std::min(h, (box.r1 + 1) * b);
    part.x0 = std::max(0, bx0 - b);
    part.y0 = std::max(0, by0 - b);
    part.ridges = BytePlane(std::min(w, bx1 + b) - part.x0, std::min(h, by1 + b) - part.y0, 0);
    auto ridge = [&](int x, int y) -> std::uint8_t& { return part.ridges.at(x - part.x0, y - part.y0); };

    // Mirror-padded copy of the box and its surroundings: the filter loop then reads
    // without bounds checks.
    int const pw = bx1 - bx0 + 2 * kRadius;
    std::vector<float> padded(std::size_t(pw) * std::size_t(by1 - by0 + 2 * kRadius));
    for (int y = by0 - kRadius; y < by1 + kRadius; ++y) {
        std::uint8_t const* src = image.row(mirrorIndex(y, h));
        float* dst = padded.data() + std::size_t(y - by0 + kRadius) * std::size_t(pw);
        for (int x = bx0 - kRadius; x < bx1 + kRadius; ++x) dst[x - bx0 + kRadius] = float(src[mirrorIndex(x, w)]);
    }
    // Top left of the filter window of pixel (x, y).
    auto window = [&](int x, int y) { return padded.data() + std::size_t(y - by0) * std::size_t(pw) + std::size_t(x - bx0); };

    // Flow is sampled on 4x4 cells: finer than the blocks, far cheaper than per pixel.
    constexpr int cell = 4;
    for (int cy = by0; cy < by1; cy += cell)
        for (int cx = bx0; cx < bx1; cx += cell) {
            if (!field.inside(cx, cy)) continue;
            float angle, period;
            field.sample(float(cx) + cell / 2.0f, float(cy) + cell / 2.0f, angle, period);
            int const ai = int(std::lround(angle / M_PI * kAngles)) % kAngles;
            int const pi = std::clamp(int(std::lround((period - kMinPeriod) / kPeriodStep)), 0, kPeriods - 1);
            float const* k = g.kernel(ai, pi);
            if (cx + cell <= w && cy + cell <= h) {
                // A whole cell at once: four rows of four sums side by side fill the
                // vector registers, and each sum still adds its taps in the order of the
                // plain loop below.
                Lanes acc[cell] = {};
                for (int j = 0; j < kSide; ++j) {
                    float const* kr = k + j * kSide;
                    float const* src = window(cx, cy + j);
                    for (int i = 0; i < kSide; ++i) {
                        // The four rows are independent chains of additions.
                        for (int r = 0; r < cell; ++r) acc[r] += kr[i] * loadLanes(src + std::size_t(r) * std::size_t(pw) + i);
                    }
                }
                // Dark ridges give a negative response at their centre.
                for (int r = 0; r < cell; ++r)
                    for (int l = 0; l < cell; ++l) ridge(cx + l, cy + r) = acc[r][l] < 0 ? 1 : 0;
                continue;
            }
            for (int y = cy; y < std::min(h, cy + cell); ++y)
                for (int x = cx; x < std::min(w, cx + cell); ++x) {
                    float s = 0;
                    for (int j = 0; j < kSide; ++j) {
                        float const* src = window(x, y + j);
                        float const* kr = k + j * kSide;
                        for (int i = 0; i < kSide; ++i) s += kr[i] * src[i];
                    }
                    ridge(x, y) = s < 0 ? 1 : 0;
                }
        }
    return part;
}

}  // namespace dermalyn
