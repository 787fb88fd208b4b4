#pragma once

// Plain references for the Gabor filters and the orientation-steered Gaussians, written from their
// definitions: every kernel from its formula, every pixel summed afresh over a padded plane.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "linear/reference.h"

namespace adtest {

using lintest::Kernel;
using lintest::Plane;

inline double pi() { return 4 * std::atan(1.0); }

inline void zeroMean(std::vector<double>& real) {
    double sum = 0;
    for (double v : real) sum += v;
    if (sum != 0)
        for (double& v : real) v -= sum / static_cast<double>(real.size());
}

inline std::vector<double> gaborReal(double s1, double s2, double angle, double f) {
    int const r = static_cast<int>(3.35 * std::max(s1, s2) + 0.33);
    double const a = angle * pi() / 180;
    std::vector<double> real;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            double const u = x * std::cos(a) + y * std::sin(a), v = y * std::cos(a) - x * std::sin(a);
            real.push_back(std::exp(-(u * u) / (2 * (s2 * s2)) - (v * v) / (2 * (s1 * s1))) *
                           std::cos(2 * pi() * f * v));
        }
    zeroMean(real);
    return real;
}

inline Kernel gaborKernel(double s1, double s2, double angle, double f) {
    int const r = static_cast<int>(3.35 * std::max(s1, s2) + 0.33);
    return lintest::quantized(gaborReal(s1, s2, angle, f), 2 * r + 1, 127);
}

// The sum over 180 directions, every tap on its own.
inline std::vector<double> gaborICReal(double f, int* radius) {
    int const n = static_cast<int>(3 / f + 0.5);
    double const s = (n - 0.33) * 0.29850746268656714;
    std::vector<double> real;
    for (int y = -n; y <= n; ++y)
        for (int x = -n; x <= n; ++x) {
            double sum = 0;
            for (int t = 0; t < 180; ++t) {
                double const a = t * pi() / 180;
                double const u = x * std::cos(a) + y * std::sin(a), v = y * std::cos(a) - x * std::sin(a);
                sum += std::exp(-(u * u + v * v) / (2 * (s * s))) * std::cos(2 * pi() * f * v);
            }
            real.push_back(sum);
        }
    zeroMean(real);
    *radius = n;
    return real;
}

inline Kernel gaborICKernel(double f) {
    int n = 0;
    std::vector<double> real = gaborICReal(f, &n);
    return lintest::quantized(real, 2 * n + 1, 127);
}

// quantizeKernel of a one-row kernel: scaled by the largest value, rounded, narrowed to a signed byte.
inline std::vector<int> byteTaps(std::vector<double> const& real) {
    double m = 0;
    for (double v : real) m = std::max(m, v);
    std::vector<int> q;
    for (double v : real) {
        double const s = v * 126 / m;
        q.push_back(static_cast<int>(
            static_cast<std::int8_t>(static_cast<int>(v >= 0 ? std::trunc(s + 0.5) : std::trunc(s - 0.5)))));
    }
    return q;
}

// The separable isotropic filter on whole padded planes P and Q, each half pass as the definition
// states it.
inline Plane<unsigned char> gaborSeparableIC(Plane<unsigned char> const& in, double f, int iterations) {
    int const n = static_cast<int>(3 / f + 0.5);
    double const s = (n - 0.33) / 3.35;
    std::vector<double> g, h;
    for (int x = -n; x <= n; ++x) {
        g.push_back(std::exp(-(x * x) / (2 * (s * s))));
        h.push_back(g.back() * std::cos(2 * pi() * f * x));
    }
    zeroMean(h);
    std::vector<int> const gq = byteTaps(g), hq = byteTaps(h);
    int sumG = 0, sumAbsH = 0;
    for (int v : gq) sumG += v;
    for (int v : hq) sumAbsH += std::abs(v);
    Plane<unsigned char> q = lintest::pad(in, n, n), p = q;
    for (int it = 0; it < iterations; ++it) {
        for (int y = 0; y < q.height; ++y)
            for (int x = n; x < q.width - n; ++x) {
                int sum = 0;
                for (int j = -n; j <= n; ++j) sum += q.at(x + j, y) * gq[static_cast<std::size_t>(j + n)];
                p.at(x, y) = static_cast<unsigned char>(sum / sumG);
            }
        q = p;
        for (int y = n; y < q.height - n; ++y)
            for (int x = 0; x < q.width; ++x) {
                int sum = 0;
                for (int i = -n; i <= n; ++i) sum += q.at(x, y + i) * hq[static_cast<std::size_t>(i + n)];
                p.at(x, y) = static_cast<unsigned char>(sum / sumAbsH + 127);
            }
        q = p;
    }
    return lintest::inner(p, n, n);
}

// The fixed separable filter in single precision, sums in tap order.
inline Plane<unsigned char> gaborSeparableFixed(Plane<unsigned char> const& in) {
    int const w = in.width, h = in.height;
    std::vector<float> g, c;
    for (int i = -19; i <= 19; ++i) {
        g.push_back(static_cast<float>(std::exp(-0.0025 * i * i)));
        c.push_back(static_cast<float>(g.back() * std::cos(0.2 * pi() * i)));
    }
    std::vector<float> r(static_cast<std::size_t>(w * h), 0.0f), v = r;
    if (w > 40)
        for (int y = 0; y < h; ++y)
            for (int x = 20; x <= w - 21; ++x) {
                float s = 0;
                for (int i = -19; i <= 19; ++i)
                    s += c[static_cast<std::size_t>(i + 19)] * static_cast<float>(in.at(x + i, y));
                r[static_cast<std::size_t>(y * w + x)] = s;
            }
    if (w > 40 && h > 40)
        for (int y = 20; y <= h - 21; ++y)
            for (int x = 20; x <= w - 21; ++x) {
                float s = 0;
                for (int i = -19; i <= 19; ++i)
                    s += g[static_cast<std::size_t>(i + 19)] * r[static_cast<std::size_t>((y + i) * w + x)];
                v[static_cast<std::size_t>(y * w + x)] = s;
            }
    Plane<unsigned char> out{w, h, std::vector<unsigned char>(static_cast<std::size_t>(w * h), 0)};
    if (h <= 38 || w <= 38) return out;
    float mx = -5000, mn = 5000;
    for (int y = 19; y <= h - 20; ++y)
        for (int x = 19; x <= w - 20; ++x) {
            mx = std::max(mx, v[static_cast<std::size_t>(y * w + x)]);
            mn = std::min(mn, v[static_cast<std::size_t>(y * w + x)]);
        }
    if (mx == mn) return out;
    for (int y = 19; y <= h - 20; ++y)
        for (int x = 19; x <= w - 20; ++x)
            out.at(x, y) = static_cast<unsigned char>(
                static_cast<int>((v[static_cast<std::size_t>(y * w + x)] - mn) * 255.0f / (mx - mn)));
    return out;
}

// A kernel per (deviation along, bin); kernels are memoised, the steering is not.
using KernelMaker = std::function<Kernel(double along, double angle)>;

// One oriented filter: the kernel of each pixel chosen by its orientation bin (1..bins) and, with a
// coherence map, by the deviation of its level (deviationOf(C) < 0: no kernel, the pixel is kept).
// With `offsetResult` false no offset is added. Only planes below `filtered` are filtered.
struct Steering {
    Plane<unsigned char> const* orientation = nullptr;
    Plane<unsigned char> const* coherence = nullptr;  // null: one level, deviation sigma2
    int bins = 180;
    double sigma2 = 2;
    std::function<double(int)> deviationOf;
};

inline Plane<unsigned char> steered(Plane<unsigned char> const& in, Steering const& s, KernelMaker const& make,
                                    int iterations) {
    std::map<std::pair<double, int>, Kernel> kernels;
    auto kernelFor = [&](double along, int bin) -> Kernel const& {
        auto key = std::make_pair(along, bin);
        auto it = kernels.find(key);
        if (it == kernels.end()) it = kernels.emplace(key, make(along, bin * (180.0 / s.bins))).first;
        return it->second;
    };
    Plane<unsigned char> src = in;
    for (int it = 0; it < iterations; ++it) {
        Plane<unsigned char> dst = src;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                int const v = s.orientation->at(x, y);
                if (v == 0 || v > s.bins) continue;
                double along = s.sigma2;
                if (s.coherence) {
                    along = s.deviationOf(s.coherence->at(x, y));
                    if (along < 0) continue;
                }
                Kernel const& k = kernelFor(along, v - 1);
                std::int64_t sum = 0;
                for (int r = 0; r < k.height; ++r)
                    for (int c = 0; c < k.width; ++c) {
                        // Reflection of the input's border, as often as needed.
                        int const px = lintest::reflect(x + c - k.width / 2, in.width);
                        int const py = lintest::reflect(y + r - k.height / 2, in.height);
                        // Border pixels always read the input; inner ones the previous pass.
                        bool const inside = x + c - k.width / 2 == px && y + r - k.height / 2 == py;
                        unsigned char const value = inside ? src.at(px, py) : in.at(px, py);
                        sum += std::int64_t{value} * k.w[static_cast<std::size_t>(r * k.width + c)];
                    }
                dst.at(x, y) = static_cast<unsigned char>(k.offset + sum / k.divisor);
            }
        src = dst;
    }
    return src;
}

// The rotated Gaussian of "Adaptive Gaussian Fast" (i rows, j columns), quantised densely; its zero
// weights add nothing, so the dense kernel sums as the sparse one does.
inline Kernel fastKernel(double s1, double s2, double angle) {
    int const r = static_cast<int>(3.35 * std::max(s1, s2) + 0.33);
    double const t = angle * pi() / 180;
    std::vector<double> real;
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
            double const along = i * std::sin(t) + j * std::cos(t), across = i * std::cos(t) - j * std::sin(t);
            real.push_back(std::exp(-(along * along) / (2 * (s2 * s2)) - (across * across) / (2 * (s1 * s1))));
        }
    return lintest::quantized(real, 2 * r + 1, 0);
}

// The level factor of the default anisotropic function: (e^(x-1) - e^-1) / (1 - e^-1).
inline double normExp(double x) {
    double const f = 1.0 / (1.0 - std::exp(-1.0));
    return (std::exp(x - 1.0) - std::exp(-1.0)) * f;
}

// The deviation of level C, or -1 beyond the last built level (the highest built level below stands
// in for the levels above it).
inline std::function<double(int)> levels(std::function<double(double)> f, double s1, double s2) {
    std::vector<double> built;
    for (int c = 0; c < 256; ++c) {
        double const s = f(c * (1.0 / 255)) * (s2 - s1) + s1;
        if (s > s2) break;
        built.push_back(s);
    }
    return [built](int c) { return built.empty() ? -1.0 : built[std::min<std::size_t>(c, built.size() - 1)]; };
}

}  // namespace adtest
