#pragma once

// Plain, slow references for the linear filters, written straight from their definitions: padded
// planes as vectors, every window summed or sorted afresh.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace lintest {

// Reflection with the edge pixel repeated, as often as needed.
inline int reflect(int i, int n) {
    while (i < 0 || i >= n) i = i < 0 ? -1 - i : 2 * n - 1 - i;
    return i;
}

template <typename T>
struct Plane {
    int width = 0, height = 0;
    std::vector<T> px;
    T& at(int x, int y) { return px[static_cast<std::size_t>(y) * width + x]; }
    T at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

template <typename T>
Plane<T> pad(Plane<T> const& p, int rx, int ry) {
    Plane<T> out{p.width + 2 * rx, p.height + 2 * ry, {}};
    out.px.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = p.at(reflect(x - rx, p.width), reflect(y - ry, p.height));
    return out;
}

template <typename T>
Plane<T> inner(Plane<T> const& p, int rx, int ry) {
    Plane<T> out{p.width - 2 * rx, p.height - 2 * ry, {}};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.px.push_back(p.at(x + rx, y + ry));
    return out;
}

// The pixel type's truncation: toward zero, bytes keep the low eight bits.
template <typename T>
T truncated(double v) {
    return static_cast<T>(static_cast<int>(v));
}

struct Kernel {
    int width = 1, height = 1, divisor = 1, offset = 0;
    std::vector<int> w;
};

// The integer kernel of a real n x n one: scaled to 126, rounded half away from zero, zero rows and
// columns cropped, odd sizes, divisor the sum of magnitudes.
inline Kernel quantized(std::vector<double> real, int n, int offset) {
    double m = 0;
    for (double v : real) m = std::max(m, std::fabs(v));
    std::vector<int> q;
    for (double v : real)
        q.push_back(static_cast<int>(v >= 0 ? std::trunc(v * 126 / m + 0.5) : std::trunc(v * 126 / m - 0.5)));
    auto zeroRow = [&](int r) {
        return std::all_of(q.begin() + r * n, q.begin() + (r + 1) * n, [](int v) { return v == 0; });
    };
    auto zeroCol = [&](int c) {
        for (int r = 0; r < n; ++r)
            if (q[static_cast<std::size_t>(r * n + c)] != 0) return false;
        return true;
    };
    int top = 0, left = 0;
    while (zeroRow(top)) ++top;
    while (zeroCol(left)) ++left;
    Kernel k{n - 2 * left, n - 2 * top, 0, offset, {}};
    for (int r = top; r < n - top; ++r)
        for (int c = left; c < n - left; ++c) {
            k.w.push_back(q[static_cast<std::size_t>(r * n + c)]);
            k.divisor += std::abs(k.w.back());
        }
    return k;
}

enum class Profile { Gaussian, Derivative, Laplacian, IsotropicLaplacian };

inline Kernel gaussKernel(Profile profile, double s1, double s2, double angle) {
    int const r = static_cast<int>(3.35 * std::max(s1, s2) + 0.33), n = 2 * r + 1;
    double const a = angle * (4 * std::atan(1.0)) / 180;
    std::vector<double> real;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            double const u = x * std::cos(a) + y * std::sin(a), v = y * std::cos(a) - x * std::sin(a);
            double const g = std::exp(-(u * u) / (2 * (s2 * s2)) - (v * v) / (2 * (s1 * s1)));
            double const rr = x * x + y * y;
            switch (profile) {
                case Profile::Gaussian:
                    real.push_back(g);
                    break;
                case Profile::Derivative:
                    real.push_back(-(v / (s1 * s1)) * g);
                    break;
                case Profile::Laplacian:
                    real.push_back(-((v * v - s1 * s1) / std::pow(s1, 4)) * g);
                    break;
                case Profile::IsotropicLaplacian:
                    real.push_back(-std::exp(-rr / (2 * (s1 * s1))) * (rr - 2 * (s1 * s1)) / std::pow(s1, 6));
            }
        }
    if (profile == Profile::IsotropicLaplacian) {
        double sum = 0;
        for (double v : real) sum += v;
        for (double& v : real) v -= sum / (double(n) * n);
    }
    return quantized(real, n, profile == Profile::Gaussian ? 0 : 127);
}

// One pass over the inner pixels of a padded plane; the border keeps its values.
template <typename T>
Plane<T> convolvePass(Plane<T> const& a, Kernel const& k) {
    Plane<T> b = a;
    int const rx = k.width / 2, ry = k.height / 2;
    for (int y = ry; y < a.height - ry; ++y)
        for (int x = rx; x < a.width - rx; ++x) {
            std::int64_t s = 0;
            for (int i = -ry; i <= ry; ++i)
                for (int j = -rx; j <= rx; ++j)
                    s += std::int64_t{a.at(x + j, y + i)} * k.w[static_cast<std::size_t>(i + ry) * k.width + (j + rx)];
            b.at(x, y) = truncated<T>(static_cast<double>(s) / k.divisor + k.offset);
        }
    return b;
}

// The Gaussian family's run: pad once, passes read the border mirrored from the input.
template <typename T>
Plane<T> gaussFilter(Plane<T> const& in, Kernel const& k, int iterations) {
    Plane<T> a = pad(in, k.width / 2, k.height / 2);
    for (int i = 0; i < iterations; ++i) a = convolvePass(a, k);
    return inner(a, k.width / 2, k.height / 2);
}

// Box mean: horizontal half over every padded row, then vertical half over every padded column.
template <typename T>
Plane<T> boxMean(Plane<T> const& in, int w, int h, int iterations) {
    int const rx = w / 2, ry = h / 2;
    Plane<T> a = pad(in, rx, ry);
    for (int it = 0; it < iterations; ++it) {
        Plane<T> b = a;
        for (int y = 0; y < a.height; ++y)
            for (int x = rx; x < a.width - rx; ++x) {
                double s = 0;
                for (int j = -rx; j <= rx; ++j) s += a.at(x + j, y);
                b.at(x, y) = static_cast<T>(std::trunc(s / w));
            }
        a = b;
        for (int x = 0; x < a.width; ++x)
            for (int y = ry; y < a.height - ry; ++y) {
                double s = 0;
                for (int i = -ry; i <= ry; ++i) s += a.at(x, y + i);
                b.at(x, y) = static_cast<T>(std::trunc(s / h));
            }
        a = b;
    }
    return inner(a, rx, ry);
}

// One pass on a plane padded by one pixel: the rows (border rows too), then the columns (border
// columns too), each half reading what the one before left.
template <typename T>
void binomialPadded(Plane<T>& a) {
    Plane<T> b = a;
    for (int y = 0; y < a.height; ++y)
        for (int x = 1; x < a.width - 1; ++x) {
            std::int64_t const s = std::int64_t{a.at(x - 1, y)} + 2 * std::int64_t{a.at(x, y)} + a.at(x + 1, y);
            b.at(x, y) = static_cast<T>(s >> 2);
        }
    a = b;
    for (int x = 0; x < a.width; ++x)
        for (int y = 1; y < a.height - 1; ++y) {
            std::int64_t const s = std::int64_t{a.at(x, y - 1)} + 2 * std::int64_t{a.at(x, y)} + a.at(x, y + 1);
            b.at(x, y) = static_cast<T>(s >> 2);
        }
    a = b;
}

template <typename T>
Plane<T> binomial(Plane<T> const& in, int iterations) {
    Plane<T> a = pad(in, 1, 1);
    for (int it = 0; it < iterations; ++it) binomialPadded(a);
    return inner(a, 1, 1);
}

// The element at index n/2 of the sorted window.
inline Plane<unsigned char> median(Plane<unsigned char> const& in, int rx, int ry, int iterations) {
    Plane<unsigned char> a = pad(in, rx, ry);
    for (int it = 0; it < iterations; ++it) {
        Plane<unsigned char> b = a;
        std::vector<unsigned char> window;
        for (int y = ry; y < a.height - ry; ++y)
            for (int x = rx; x < a.width - rx; ++x) {
                window.clear();
                for (int i = -ry; i <= ry; ++i)
                    for (int j = -rx; j <= rx; ++j) window.push_back(a.at(x + j, y + i));
                std::sort(window.begin(), window.end());
                b.at(x, y) = window[window.size() / 2];
            }
        a = b;
    }
    return inner(a, rx, ry);
}

template <typename T>
Plane<T> randomPlane(int width, int height, unsigned seed, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    Plane<T> p{width, height, {}};
    for (int i = 0; i < width * height; ++i) p.px.push_back(static_cast<T>(dist(rng)));
    return p;
}

}  // namespace lintest
