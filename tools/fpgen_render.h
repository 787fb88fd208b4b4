#pragma once

// Synthetic fingerprints: an orientation field with a core and a delta, ridges grown
// from noise by repeated Gabor filtering along it, then impressions of that finger
// (rotated, shifted, noisy, inside an elliptic contact area), written as 8-bit BMP.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace fpgen {

struct Finger {
    unsigned seed = 1;
    int size = 640;        // side of the square master pattern
    double period = 9.0;   // ridge period in pixels (500 dpi)
    int iterations = 10;   // of ridge growth
};

struct Impression {
    int width = 640;
    int height = 480;
    double rotationDeg = 0;  // counter-clockwise on screen
    double dx = 0;           // shift in pixels
    double dy = 0;
    unsigned noiseSeed = 1;
    double noise = 12;       // grey-level noise deviation
};

// Ridge pattern of one finger: size*size values in [-1, 1], ridges negative.
inline std::vector<float> growRidges(Finger const& f) {
    int const n = f.size;
    std::mt19937 rng(f.seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Loop pattern: the core above the centre, the delta below and to one side.
    double const cx = n / 2.0 + 30 * u(rng), cy = n / 2.0 - 40 + 30 * u(rng);
    double const side = u(rng) < 0 ? -1 : 1;
    double const qx = cx + side * (110 + 30 * u(rng)), qy = cy + 170 + 30 * u(rng);
    double const base = 0.3 * u(rng);
    constexpr int kAngles = 32;
    std::vector<std::uint8_t> bin(std::size_t(n) * std::size_t(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double const t = base + 0.5 * (std::atan2(y - cy, x - cx) - std::atan2(y - qy, x - qx));
            double a = std::fmod(t, M_PI);
            if (a < 0) a += M_PI;
            bin[std::size_t(y) * std::size_t(n) + std::size_t(x)] = std::uint8_t(int(a / M_PI * kAngles + 0.5) % kAngles);
        }

    constexpr int r = 6, side2 = 2 * r + 1;
    std::vector<float> bank(std::size_t(kAngles) * side2 * side2);
    for (int k = 0; k < kAngles; ++k) {
        double const th = M_PI * k / kAngles;
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i) {
                double const across = -i * std::sin(th) + j * std::cos(th);
                double const along = i * std::cos(th) + j * std::sin(th);
                bank[(std::size_t(k) * side2 + std::size_t(j + r)) * side2 + std::size_t(i + r)] =
                    float(std::exp(-(across * across + along * along) / 18.0) * std::cos(2 * M_PI * across / f.period));
            }
    }
    std::vector<float> v(std::size_t(n) * std::size_t(n)), next(v.size());
    for (float& p : v) p = u(rng) > 0.97 ? float(u(rng)) : 0.0f;
    // Edge-replicated copy, so the filter reads without clamping.
    int const pn = n + 2 * r;
    std::vector<float> padded(std::size_t(pn) * std::size_t(pn));
    typedef float Lanes __attribute__((vector_size(4 * sizeof(float))));
    for (int it = 0; it < f.iterations; ++it) {
        for (int y = -r; y < n + r; ++y) {
            float const* src = v.data() + std::size_t(std::clamp(y, 0, n - 1)) * std::size_t(n);
            float* dst = padded.data() + std::size_t(y + r) * std::size_t(pn);
            for (int x = -r; x < n + r; ++x) dst[x + r] = src[std::clamp(x, 0, n - 1)];
        }
        for (int y = 0; y < n; ++y) {
            std::uint8_t const* bins = bin.data() + std::size_t(y) * std::size_t(n);
            float* out = next.data() + std::size_t(y) * std::size_t(n);
            auto window = [&](int x, int j) { return padded.data() + std::size_t(y + j) * std::size_t(pn) + std::size_t(x); };
            auto kernel = [&](int x) { return bank.data() + std::size_t(bins[x]) * side2 * side2; };
            auto plain = [&](int x) {
                float const* k = kernel(x);
                float s = 0;
                for (int j = 0; j < side2; ++j)
                    for (int i = 0; i < side2; ++i) s += k[j * side2 + i] * window(x, j)[i];
                out[x] = std::clamp(2.0f * s, -1.0f, 1.0f);
            };
            int x = 0;
            // Eight neighbours at once in two vector sums, each lane with its own kernel
            // (mostly one for all eight) and adding its taps in the order of the plain sum.
            for (; x + 8 <= n; x += 8) {
                float const* k[8];
                for (int l = 0; l < 8; ++l) k[l] = kernel(x + l);
                bool const shared = std::all_of(k + 1, k + 8, [&](float const* q) { return q == k[0]; });
                Lanes lo{}, hi{};
                for (int j = 0; j < side2; ++j) {
                    float const* row = window(x, j);
                    for (int i = 0; i < side2; ++i) {
                        int const t = j * side2 + i;
                        Lanes a, b;
                        std::memcpy(&a, row + i, sizeof a);
                        std::memcpy(&b, row + i + 4, sizeof b);
                        if (shared) {
                            lo += k[0][t] * a;
                            hi += k[0][t] * b;
                        } else {
                            lo += Lanes{k[0][t], k[1][t], k[2][t], k[3][t]} * a;
                            hi += Lanes{k[4][t], k[5][t], k[6][t], k[7][t]} * b;
                        }
                    }
                }
                for (int l = 0; l < 4; ++l) {
                    out[x + l] = std::clamp(2.0f * lo[l], -1.0f, 1.0f);
                    out[x + 4 + l] = std::clamp(2.0f * hi[l], -1.0f, 1.0f);
                }
            }
            for (; x < n; ++x) plain(x);
        }
        v.swap(next);
    }
    return v;
}

// One impression of a grown finger: grey 8-bit, dark ridges on a light background.
inline std::vector<unsigned char> impress(std::vector<float> const& ridges, int size, Impression const& im) {
    std::vector<unsigned char> out(std::size_t(im.width) * std::size_t(im.height), 240);
    std::mt19937 rng(im.noiseSeed);
    std::normal_distribution<double> noise(0.0, im.noise);
    double const a = im.rotationDeg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    double const ox = im.width / 2.0, oy = im.height / 2.0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            double const qx = x - ox - im.dx, qy = y - oy - im.dy;
            // Inverse of a counter-clockwise turn on screen (y points down).
            double const mx = c * qx - s * qy + size / 2.0;
            double const my = s * qx + c * qy + size / 2.0;
            double const ex = (mx - size / 2.0) / (size * 0.28), ey = (my - size / 2.0) / (size * 0.36);
            double grey = 240;
            if (ex * ex + ey * ey < 1 && mx >= 0 && my >= 0 && mx < size - 1 && my < size - 1) {
                int const x0 = int(mx), y0 = int(my);
                double const fx = mx - x0, fy = my - y0;
                auto at = [&](int xx, int yy) { return double(ridges[std::size_t(yy) * std::size_t(size) + std::size_t(xx)]); };
                double const v = (1 - fx) * (1 - fy) * at(x0, y0) + fx * (1 - fy) * at(x0 + 1, y0) +
                                 (1 - fx) * fy * at(x0, y0 + 1) + fx * fy * at(x0 + 1, y0 + 1);
                grey = 150 + 90 * v;
            }
            out[std::size_t(y) * std::size_t(im.width) + std::size_t(x)] =
                (unsigned char)std::clamp(grey + noise(rng), 0.0, 255.0);
        }
    return out;
}

// Uncompressed 8-bit BMP with a grey palette, rows bottom-up.
inline bool writeBmp8(char const* path, unsigned char const* pixels, int width, int height) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    int const stride = (width + 3) / 4 * 4;
    std::uint32_t const dataSize = std::uint32_t(stride) * std::uint32_t(height);
    unsigned char h[54] = {'B', 'M'};
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = (unsigned char)(v >> (8 * i));
    };
    put32(2, 54 + 1024 + dataSize);
    put32(10, 54 + 1024);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    h[26] = 1;
    h[28] = 8;
    put32(34, dataSize);
    put32(46, 256);
    bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
    for (int i = 0; i < 256 && ok; ++i) {
        unsigned char const e[4] = {(unsigned char)i, (unsigned char)i, (unsigned char)i, 0};
        ok = std::fwrite(e, 1, 4, f) == 4;
    }
    std::vector<unsigned char> row(std::size_t(stride), 0);
    for (int y = height - 1; y >= 0 && ok; --y) {
        std::copy_n(pixels + std::size_t(y) * std::size_t(width), std::size_t(width), row.begin());
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

}  // namespace fpgen
