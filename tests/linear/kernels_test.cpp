// Kernel-level tests: integer quantisation, the Gaussian family's kernels and the convolution paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "imagemodel/cpu_dispatch.h"
#include "support/simd_levels.h"
#include "linear/reference.h"
#include "operators/linear/gauss.h"
#include "operators/linear/gauss_differential.h"
#include "operators/linear/kernel_quantization.h"
#include "operators/linear/kernels/binomial.h"
#include "operators/linear/kernels/box_mean.h"
#include "operators/linear/kernels/convolution.h"
#include "operators/linear/kernels/padded_plane.h"
#include "operators/linear/log.h"
#include "operators/linear/log_isotropic.h"

using namespace quorvex;

namespace {

struct Cropped {
    int width = 0, height = 0, divisor = 0;
    std::vector<int> weights;
};

Cropped cropped(std::vector<double>& real, int width, int height) {
    Cropped c;
    int* out = nullptr;
    quantizeKernelCropped(real.data(), width, height, &c.width, &c.height, &c.divisor, &out);
    std::unique_ptr<int[]> owned(out);
    c.weights.assign(out, out + c.width * c.height);
    return c;
}

int sumOf(std::vector<int> const& v) {
    int s = 0;
    for (int x : v) s += x;
    return s;
}

}  // namespace

TEST(KernelQuantization, CroppedKernels) {
    struct Case {
        char const* what;
        int width, height;
        std::vector<double> real;
        int outWidth, outHeight, divisor;
        std::vector<int> weights;
    };
    std::vector<double> ring5(25, 0.0);     // a 5 x 5 kernel whose outer ring rounds to zero
    std::vector<double> corners5(25, 0.0);  // ... and one where only the corners do
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            bool const outer = x == 0 || y == 0 || x == 4 || y == 4;
            bool const corner = (x == 0 || x == 4) && (y == 0 || y == 4);
            ring5[static_cast<std::size_t>(y * 5 + x)] = outer ? 0.003 : 1.0;
            corners5[static_cast<std::size_t>(y * 5 + x)] = corner ? 0.003 : 1.0;
        }
    std::vector<Case> cases = {
        {"centre only", 3, 3, {0, 0, 0, 0, 0.2, 0, 0, 0, 0}, 1, 1, 126, {126}},
        {"ring rounds away", 5, 5, ring5, 3, 3, 9 * 126, std::vector<int>(9, 126)},
        {"corners round away", 5, 5, corners5, 5, 5, 21 * 126, {0,   126, 126, 126, 0,   126, 126, 126, 126,
                                                                126, 126, 126, 126, 126, 126, 126, 126, 126,
                                                                126, 126, 0,   126, 126, 126, 0}},
        {"half away from zero", 3, 1, {126, 62.5, -62.5}, 3, 1, 252, {126, 63, -63}},
        {"even block made odd", 6, 1, {0, 1, 1, 1, 1, 0}, 5, 1, 504, {126, 126, 126, 126, 0}},
        {"nothing to keep", 3, 3, std::vector<double>(9, 0.0), 1, 1, 0, {0}},
    };
    for (Case& c : cases) {
        Cropped const r = cropped(c.real, c.width, c.height);
        EXPECT_EQ(r.width, c.outWidth) << c.what;
        EXPECT_EQ(r.height, c.outHeight) << c.what;
        EXPECT_EQ(r.divisor, c.divisor) << c.what;
        EXPECT_EQ(r.weights, c.weights) << c.what;
    }
}

TEST(KernelQuantization, RewritesTheCallersKernel) {
    std::vector<double> real = {0, 0, 0, 0, 0.2, 0, 0, 0, 0};
    cropped(real, 3, 3);
    EXPECT_EQ(real, (std::vector<double>{0, 0, 0, 0, 126, 0, 0, 0, 0}));
}

TEST(KernelQuantization, UncroppedSignedBytes) {
    struct Case {
        std::vector<double> real;
        std::vector<int> weights;
        int sum, sumAbs;
    };
    std::vector<Case> const cases = {
        {{1, 0.5, -0.25}, {126, 63, -32}, 157, 221},
        {{1, -2}, {126, 4}, 130, 130},  // -252 keeps its low byte
        {{0, 0, 0}, {0, 0, 0}, 0, 0},
        {{-1, -3}, {0, 0}, 0, 0},  // no positive element to scale by
    };
    for (Case c : cases) {
        int w = 0, h = 0, sum = 0, sumAbs = 0;
        int* out = nullptr;
        int const n = static_cast<int>(c.real.size());
        quantizeKernel(c.real.data(), n, 1, &w, &h, &sum, &sumAbs, &out);
        std::unique_ptr<int[]> owned(out);
        EXPECT_EQ(w, n);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(std::vector<int>(out, out + n), c.weights);
        EXPECT_EQ(sum, c.sum);
        EXPECT_EQ(sumAbs, c.sumAbs);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c.real[static_cast<std::size_t>(i)], c.weights[static_cast<std::size_t>(i)]);
    }
}

TEST(KernelQuantization, SparseKernelListsColumnByColumn) {
    std::vector<double> real = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    int count = 0, divisor = 0;
    int *weights = nullptr, *offsets = nullptr;
    sparseKernel(real.data(), 3, 3, 100, &count, &divisor, &weights, &offsets);
    std::unique_ptr<int[]> w(weights), o(offsets);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(divisor, 630);
    EXPECT_EQ(std::vector<int>(weights, weights + 5), std::vector<int>(5, 126));
    EXPECT_EQ(std::vector<int>(offsets, offsets + 5), (std::vector<int>{-1, -100, 0, 100, 1}));
}

namespace {

template <typename Op>
IntegerKernel kernelOf(double sigma1, double sigma2, double angle) {
    Op op(nullptr);
    return op.integerKernel(sigma1, sigma2, angle);
}

std::vector<int> row(IntegerKernel const& k, int r) {
    return std::vector<int>(k.weights.begin() + r * k.width, k.weights.begin() + (r + 1) * k.width);
}

}  // namespace

TEST(GaussianKernels, KnownSizesWeightsAndDivisors) {
    IntegerKernel const unit = kernelOf<OperatorGauss<unsigned char>>(1, 1, 45);
    ASSERT_EQ(unit.width, 7);
    ASSERT_EQ(unit.height, 7);
    EXPECT_EQ(row(unit, 3), (std::vector<int>{1, 17, 76, 126, 76, 17, 1}));
    EXPECT_EQ(row(unit, 0), (std::vector<int>{0, 0, 1, 1, 1, 0, 0}));
    EXPECT_EQ(unit.divisor, 782);
    EXPECT_EQ(unit.offset, 0);

    IntegerKernel const gauss = kernelOf<OperatorGauss<unsigned char>>(2, 2, 45);
    EXPECT_EQ(gauss.width, 13);
    EXPECT_EQ(gauss.height, 13);
    EXPECT_EQ(gauss.divisor, 3146);

    IntegerKernel const derivative = kernelOf<OperatorGaussDifferential<unsigned char>>(2, 2, 45);
    EXPECT_EQ(derivative.width, 15);
    EXPECT_EQ(derivative.height, 15);
    EXPECT_EQ(derivative.at(7, 7), 0);
    EXPECT_EQ(derivative.divisor, 4380);
    EXPECT_EQ(derivative.offset, 127);
    EXPECT_EQ(sumOf(derivative.weights), 0);

    IntegerKernel const laplacian = kernelOf<OperatorLoG<int>>(2, 2, 45);
    EXPECT_EQ(laplacian.width, 15);
    EXPECT_EQ(laplacian.at(7, 7), 126);
    EXPECT_EQ(laplacian.offset, 127);

    IntegerKernel const thin = kernelOf<OperatorGauss<int>>(0.5, 3, 0);
    EXPECT_EQ(thin.width, 19);
    EXPECT_EQ(thin.height, 3);
    EXPECT_EQ(thin.divisor, 1194);

    IntegerKernel const isotropic = kernelOf<OperatorLoGIsotropic<unsigned char>>(2, 2, 0);
    EXPECT_EQ(isotropic.width % 2, 1);
    EXPECT_EQ(isotropic.height % 2, 1);
    EXPECT_EQ(isotropic.offset, 127);
    EXPECT_EQ(isotropic.at(isotropic.height / 2, isotropic.width / 2), 126);
    // The angle plays no part in the isotropic kernel, nor in the Gaussian with equal deviations.
    EXPECT_EQ(kernelOf<OperatorLoGIsotropic<unsigned char>>(2, 2, 30).weights, isotropic.weights);
    EXPECT_EQ(kernelOf<OperatorGauss<unsigned char>>(1, 1, 0).weights, unit.weights);
}

TEST(GaussianKernels, UnusableDeviationsAreParameterErrors) {
    struct Case {
        char const* what;
        double sigma1, sigma2;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    std::vector<Case> const cases = {
        {"zero", 0, 2}, {"negative", 2, -1}, {"not a number", nan, 2}, {"infinite", 2, inf}, {"too wide", 1e4, 1},
    };
    OperatorGauss<unsigned char> gauss(nullptr);
    OperatorLoGIsotropic<unsigned char> isotropic(nullptr);
    for (Case const& c : cases) {
        EXPECT_THROW(gauss.integerKernel(c.sigma1, c.sigma2, 0), ImagingOperator::ExceptionEnum) << c.what;
        EXPECT_THROW(isotropic.integerKernel(c.sigma1, c.sigma2, 0), ImagingOperator::ExceptionEnum) << c.what;
    }
    // A one-tap window: the derivative and the zero-mean Laplacian have nothing left.
    OperatorGaussDifferential<unsigned char> derivative(nullptr);
    EXPECT_THROW(derivative.integerKernel(0.1, 0.1, 0), ImagingOperator::ExceptionEnum);
    EXPECT_THROW(isotropic.integerKernel(0.1, 0.1, 0), ImagingOperator::ExceptionEnum);
    EXPECT_EQ(gauss.integerKernel(0.1, 0.1, 0).weights, std::vector<int>{126});
    try {
        derivative.integerKernel(0.1, 0.1, 0);
    } catch (ImagingOperator::ExceptionEnum e) {
        EXPECT_EQ(e, ImagingOperator::ParameterError);
    }
}

namespace {

IntegerKernel randomKernel(int width, int height, int offset, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> w(-126, 126);
    IntegerKernel k;
    k.width = width;
    k.height = height;
    for (int i = 0; i < width * height; ++i) k.weights.push_back(i % 3 == 1 ? 0 : w(rng));
    k.divisor = static_cast<int>(std::max<std::int64_t>(1, k.sumAbs() / 3));
    k.offset = offset;
    return k;
}

lintest::Kernel asReference(IntegerKernel const& k) { return {k.width, k.height, k.divisor, k.offset, k.weights}; }

// One pass of the library's convolution over a padded copy: `plain` takes the one-tap-at-a-time loop,
// else convolve chooses as the current level allows.
template <typename T>
lintest::Plane<T> convolveOnce(lintest::Plane<T> const& in, IntegerKernel const& k, bool plain) {
    PaddedPlane<T> a(in.px.data(), in.width, in.height, in.width, k.rx(), k.ry());
    lintest::Plane<T> out{in.width, in.height, std::vector<T>(in.px.size())};
    if (plain)
        detail::convolvePlain(a.data(), a.stride(), a.width(), a.height(), out.px.data(), in.width, k);
    else
        convolve(a.data(), a.stride(), a.width(), a.height(), out.px.data(), in.width, k);
    return out;
}

template <typename T>
lintest::Plane<T> naiveConvolution(lintest::Plane<T> const& in, IntegerKernel const& k) {
    return lintest::inner(lintest::convolvePass(lintest::pad(in, k.rx(), k.ry()), asReference(k)), k.rx(), k.ry());
}

// A kernel of random weights up to `limit` in magnitude with k(-i, -j) = symmetry * k(i, j) (symmetry
// +1 or -1) and, with mirrorRows, also k(-i, j) = k(i, j).
IntegerKernel symmetricKernel(int width, int height, int symmetry, bool mirrorRows, int limit, int offset,
                              unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> w(-limit, limit);
    IntegerKernel k;
    k.width = width;
    k.height = height;
    k.offset = offset;
    k.weights.resize(static_cast<std::size_t>(width) * height);
    int const rx = width / 2, ry = height / 2;
    auto at = [&](int i, int j) -> int& { return k.weights[static_cast<std::size_t>(i + ry) * width + (j + rx)]; };
    // Raster order: every tap after the centre takes its value from its mirror before the centre.
    for (int i = -ry; i <= ry; ++i)
        for (int j = -rx; j <= rx; ++j) {
            bool const firstHalf = i < 0 || (i == 0 && j < 0);
            if (firstHalf) at(i, j) = w(rng);
            else if (i == 0 && j == 0) at(i, j) = symmetry > 0 ? w(rng) : 0;
            else at(i, j) = symmetry * at(-i, -j);
        }
    if (mirrorRows) {
        // Then every row is even (or odd) in j, and the rows below the centre mirror those above.
        for (int i = -ry; i <= 0; ++i) {
            for (int j = 1; j <= rx; ++j) at(i, j) = symmetry * at(i, -j);
            if (symmetry < 0) at(i, 0) = 0;
        }
        for (int i = 1; i <= ry; ++i)
            for (int j = -rx; j <= rx; ++j) at(i, j) = at(-i, j);
    }
    k.divisor = static_cast<int>(std::max<std::int64_t>(1, k.sumAbs() / 2));
    return k;
}

std::vector<IntegerKernel> convolutionKernels() {
    std::vector<IntegerKernel> kernels = {
        kernelOf<OperatorGauss<unsigned char>>(2, 2, 45),             // symmetric in rows and columns
        kernelOf<OperatorGaussDifferential<unsigned char>>(1.5, 3, 30),  // odd
        kernelOf<OperatorLoG<unsigned char>>(2, 1, 60),                // point-symmetric only
        kernelOf<OperatorLoGIsotropic<unsigned char>>(1, 1, 0),
        kernelOf<OperatorGauss<unsigned char>>(0.5, 3, 0),             // 19 x 3
        kernelOf<OperatorGaussDifferential<unsigned char>>(2, 2, 0),    // odd, mirror-symmetric rows
        randomKernel(1, 1, 0, 1),
        randomKernel(9, 1, 127, 2),
        randomKernel(1, 7, 127, 3),
        randomKernel(5, 3, -40, 4),                                    // no symmetry
        randomKernel(17, 5, 127, 5),
        symmetricKernel(7, 5, 1, false, 126, 127, 6),
        symmetricKernel(9, 9, -1, false, 126, 127, 7),
        symmetricKernel(5, 7, -1, true, 126, 0, 8),
        symmetricKernel(11, 3, 1, true, 126, 3, 9),
        {std::vector<int>(15, 1), 5, 3, 15, 0},                        // every column the same
        {{5, -5, 0, 5, -5}, 5, 1, 20, 127},                            // columns equal and opposite
        {{-126, 0, -126}, 3, 1, 100, 200},
        // Weights beyond 16 bits, and sums of bytes beyond 32 bits.
        symmetricKernel(5, 5, 1, false, 40000, 127, 10),
        {{1 << 22, 0, 1 << 22}, 3, 1, 1 << 23, 0},
        // Sums of millions, whose quotients are no longer taken in single precision.
        symmetricKernel(25, 25, 1, true, 126, 127, 11),
        // More input pairs than the vector path holds in registers at once, whose outer columns weigh
        // none of the later ones.
        kernelOf<OperatorGauss<unsigned char>>(4, 4, 45),
        // Sums of bytes just below 2^22 in magnitude, the last that the plain path takes in floats, and
        // just beyond, over divisors whose reciprocals are inexact.
        {{8224, 0, 8224}, 3, 1, 7, 0},
        {{-8224, 0, -8224}, 3, 1, 3, 0},
        {{8225, 0, 8225}, 3, 1, 7, 0},
        {{8223, 0, -8223}, 3, 1, 11, 1},
        {{8224, 0, 8224}, 1, 3, 7, 0},    // two rows summed first, up to 510
        {{16450, 0, 16450}, 1, 3, 7, 0},  // sums beyond 2^24, which floats no longer hold
    };
    // One tap over divisors whose reciprocals are inexact: whole quotients of either sign, where a product
    // with the reciprocal lands beside them.
    for (int d : {3, 7, 10, 11, 13, 29, 49, 97, 126, 782, 3146})
        for (int w : {-1, 1}) kernels.push_back({{w}, 1, 1, d, 0});
    for (int d : {3, 7, 3146})
        for (int w : {-126, 126}) kernels.push_back({{w, 0, w}, 3, 1, d, 127});
    return kernels;
}

}  // namespace

// Every path this processor runs, and the one-tap plain loop, against the naive sum: kernels of every
// symmetry the folding tells apart, offsets that wrap bytes, widths around the vector blocks and
// beyond the widest stripe of the folded paths, heights that go round their rings of rows; over a
// padded copy and over the plane itself, planes smaller than the kernel mirrored more than once.
class Convolution : public qvtest::OnSimdLevel {};

TEST_P(Convolution, EveryPathMatchesTheNaiveSum) {
    struct Size {
        int width, height;
    };
    std::vector<Size> const sizes = {{1, 1},  {3, 2},   {31, 4},  {33, 5},   {64, 3},
                                     {65, 3}, {130, 9}, {256, 20}, {700, 3}, {4133, 30}};
    std::vector<IntegerKernel> const kernels = convolutionKernels();
    unsigned seed = 10;
    for (IntegerKernel const& k : kernels)
        for (Size const s : sizes) {
            auto const in = lintest::randomPlane<unsigned char>(s.width, s.height, ++seed, 0, 255);
            auto const expected = naiveConvolution(in, k);
            std::string const what = std::to_string(k.width) + "x" + std::to_string(k.height) + " on " +
                                     std::to_string(s.width) + "x" + std::to_string(s.height);
            EXPECT_EQ(convolveOnce(in, k, false).px, expected.px) << what << " on path " << levelName();
            EXPECT_EQ(convolveOnce(in, k, true).px, expected.px) << what << " one tap at a time";
            // Read in place, mirrored at the edges, from rows with bytes between them that must not count.
            int const stride = s.width + 5;
            std::vector<unsigned char> spaced(static_cast<std::size_t>(stride) * s.height, 77);
            for (int y = 0; y < s.height; ++y)
                std::copy_n(in.px.begin() + static_cast<std::ptrdiff_t>(y) * s.width, s.width,
                            spaced.begin() + static_cast<std::ptrdiff_t>(y) * stride);
            std::vector<unsigned char> unpadded(in.px.size());
            convolveMirrored(spaced.data(), stride, s.width, s.height, unpadded.data(), s.width, k);
            EXPECT_EQ(unpadded, expected.px) << what << " without a padded copy on path " << levelName();
        }
}

// Kernels symmetric in rows and columns whose sums the path without vector instructions may take
// modulo 2^16 with a separable estimate for the rest: exact on images that push a separable estimate
// (the kernel's centre row times its centre column, cut to some reach) to either end of its error,
// tiled so that many windows meet them whole, on all-white ones whose sums are the largest, and on
// black and white noise.
TEST_P(Convolution, SymmetricKernelsExactWhereSeparableEstimatesErrMost) {
    std::vector<IntegerKernel> const kernels = {
        kernelOf<OperatorGauss<unsigned char>>(1, 1, 0),  kernelOf<OperatorGauss<unsigned char>>(2, 2, 45),
        kernelOf<OperatorGauss<unsigned char>>(3, 3, 0),  kernelOf<OperatorGauss<unsigned char>>(2, 1, 0),
        kernelOf<OperatorGauss<unsigned char>>(0.5, 3, 0), kernelOf<OperatorGauss<unsigned char>>(2.5, 2.5, 0),
        {std::vector<int>(25, 1), 5, 5, 25, 0},
        {{1, 3, 1, 3, 9, 3, 1, 3, 1}, 3, 3, 25, -3},
    };
    int const width = 150, height = 40;
    for (IntegerKernel const& k : kernels) {
        int const cx = k.rx(), cy = k.ry();
        double const centre = k.at(cy, cx);
        std::vector<lintest::Plane<unsigned char>> images;
        // The estimate may be cut to any reach from the centre.
        for (int reach = 0; reach <= std::max(cx, cy); ++reach)
            for (bool high : {true, false}) {
                lintest::Plane<unsigned char> tiled{width, height, std::vector<unsigned char>(width * height)};
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        int const i = y % k.height, j = x % k.width;
                        bool const inside = std::abs(i - cy) <= reach && std::abs(j - cx) <= reach;
                        double const estimate = inside ? k.at(i, cx) * k.at(cy, j) / centre : 0;
                        tiled.at(x, y) = (estimate > k.at(i, j)) == high ? 255 : 0;
                    }
                images.push_back(tiled);
            }
        images.push_back({width, height, std::vector<unsigned char>(width * height, 255)});
        auto noise = lintest::randomPlane<unsigned char>(width, height, 5, 0, 1);
        for (auto& v : noise.px) v = static_cast<unsigned char>(v * 255);
        images.push_back(noise);
        for (std::size_t n = 0; n < images.size(); ++n)
            EXPECT_EQ(convolveOnce(images[n], k, false).px, naiveConvolution(images[n], k).px)
                << k.width << "x" << k.height << " image " << n << " on path " << levelName();
    }
}

TEST_P(Convolution, WideIntegerPixelsSumIn64Bits) {
    // 2^30 under a kernel summing to 252 would overflow 32 bits.
    IntegerKernel k;
    k.width = 3;
    k.weights = {126, 0, 126};
    k.divisor = 252;
    lintest::Plane<int> in{3, 1, {1 << 30, 1 << 30, 1 << 30}};
    auto const negative = lintest::randomPlane<int>(70, 6, 99, -100000, 100000);
    std::vector<IntegerKernel> const kernels = {kernelOf<OperatorGaussDifferential<int>>(1, 1, 20),
                                                kernelOf<OperatorGauss<int>>(2, 2, 45), randomKernel(5, 3, -40, 4)};
    EXPECT_EQ(convolveOnce(in, k, false).px, in.px);
    for (IntegerKernel const& d : kernels) {
        auto const expected = naiveConvolution(negative, d);
        EXPECT_EQ(convolveOnce(negative, d, false).px, expected.px) << d.width << "x" << d.height;
        EXPECT_EQ(convolveOnce(negative, d, true).px, expected.px) << d.width << "x" << d.height;
    }
}

QV_ON_EVERY_SIMD_LEVEL(Convolution);

// The folding finds the symmetry each kernel has, and only that: a symmetric Gaussian needs a quarter
// of the multiplies, a kernel without symmetry keeps them all.
TEST(Convolution, FoldingFollowsTheKernelsSymmetry) {
    struct Case {
        char const* what;
        IntegerKernel kernel;
        std::size_t inputs;
        int responses, taps, scale;
    };
    std::vector<Case> const cases = {
        {"Gaussian 13 x 13", kernelOf<OperatorGauss<unsigned char>>(2, 2, 45), 7, 7, 13, 2},
        {"rotated Laplacian 15 x 15", kernelOf<OperatorLoG<unsigned char>>(2, 2, 45), 15, 15, 29, 2},
        {"odd derivative 15 x 15", kernelOf<OperatorGaussDifferential<unsigned char>>(2, 2, 45), 15, 15, 29, 2},
        {"point-symmetric 7 x 5", symmetricKernel(7, 5, 1, false, 126, 0, 6), 5, 7, 13, 2},
        {"odd with mirrored rows 5 x 7", symmetricKernel(5, 7, -1, true, 126, 0, 8), 4, 2, 4, 2},
        {"no symmetry 5 x 3", randomKernel(5, 3, 0, 4), 3, 5, 5, 1},
        {"equal columns 5 x 3", {std::vector<int>(15, 1), 5, 3, 15, 0}, 2, 1, 5, 2},
    };
    for (Case const& c : cases) {
        detail::FoldedKernel const f = detail::foldKernel(c.kernel);
        EXPECT_EQ(f.inputs.size(), c.inputs) << c.what;
        EXPECT_EQ(f.responses, c.responses) << c.what;
        EXPECT_EQ(static_cast<int>(f.taps.size()), c.taps) << c.what;
        EXPECT_EQ(f.scale, c.scale) << c.what;
    }
}

namespace {

// Passes of the box mean over a padded copy, the last one into the output; `plain` takes the plain row
// operations, else boxMeanPass chooses as the current level allows.
lintest::Plane<unsigned char> boxMeanOf(lintest::Plane<unsigned char> const& in, int rx, int ry, int passes,
                                        bool plain) {
    PaddedPlane<unsigned char> a(in.px.data(), in.width, in.height, in.width, rx, ry);
    lintest::Plane<unsigned char> out{in.width, in.height, std::vector<unsigned char>(in.px.size())};
    detail::PlainBoxRows<unsigned char, std::int32_t> rows;
    for (int pass = 1; pass <= passes; ++pass) {
        unsigned char* target = pass == passes ? out.px.data() : nullptr;
        if (plain)
            detail::boxMeanSweep<unsigned char, std::int32_t>(a.data(), a.width(), a.height(), a.stride(), rx, ry,
                                                              target, in.width, rows);
        else
            boxMeanPass(a.data(), a.width(), a.height(), a.stride(), rx, ry, target, in.width);
    }
    return out;
}

}  // namespace

class BoxMean : public qvtest::OnSimdLevel {};

TEST_P(BoxMean, EveryPathMatchesTheReference) {
    struct Case {
        int rx, ry, passes, width, height;
    };
    // Windows up to 33 sum pairs along the row, longer ones run along it, and those beyond 16-bit sums
    // stay plain; most windows divide by a 16-bit multiplier, a few (1, 203, ...) by the reciprocal.
    std::vector<Case> const cases = {
        {0, 0, 1, 5, 4},    {1, 1, 1, 40, 30},   {5, 5, 2, 37, 21},  {5, 5, 1, 200, 12},  {15, 2, 1, 70, 9},
        {16, 16, 2, 130, 40}, {17, 1, 1, 100, 5}, {16, 7, 3, 50, 40}, {40, 3, 1, 100, 8},  {101, 2, 1, 250, 6},
        {130, 1, 1, 300, 5}, {2, 140, 2, 9, 290}, {7, 7, 1, 3, 2},    {20, 20, 1, 90, 80}, {30, 30, 2, 70, 70}};
    unsigned seed = 500;
    for (Case const& c : cases) {
        auto const in = lintest::randomPlane<unsigned char>(c.width, c.height, ++seed, 0, 255);
        auto const expected = lintest::boxMean(in, 2 * c.rx + 1, 2 * c.ry + 1, c.passes);
        EXPECT_EQ(boxMeanOf(in, c.rx, c.ry, c.passes, false).px, expected.px)
            << c.rx << "," << c.ry << " on path " << levelName();
        EXPECT_EQ(boxMeanOf(in, c.rx, c.ry, c.passes, true).px, expected.px) << c.rx << "," << c.ry << " plain";
    }
}

QV_ON_EVERY_SIMD_LEVEL(BoxMean);

// The 16-bit multiplier of a window gives the truncated mean of every byte sum the window can hold;
// almost every window has one (the reciprocal or a division serves the rest).
TEST(BoxMean, WindowMultipliersDivideEverySumExactly) {
    int exactWindows = 0;
    for (int n = 1; n <= 257; n += 2) {
        detail::WindowDivisor const d(n);
        if (!d.exact) continue;
        ++exactWindows;
        for (std::uint32_t s = 0; s <= 255u * n; ++s) {
            // The vector rows take the high half of the 16-bit product, then shift.
            std::uint32_t const q = ((s * d.multiplier) >> 16) >> d.shift;
            ASSERT_EQ(q, s / n) << "sum " << s << " over " << n;
            ASSERT_EQ(d.quotient(s), s / n) << "sum " << s << " over " << n;
        }
    }
    EXPECT_GE(exactWindows, 110);
    EXPECT_TRUE(detail::WindowDivisor(11).exact);
}

namespace {

template <typename T>
std::vector<T> paddedPixels(PaddedPlane<T> const& a) {
    return std::vector<T>(a.data(), a.data() + a.size());
}

// Every binomial kernel on the pinned path against the plain reference: passes in place on the padded
// plane (the whole plane, border included, is compared), the last pass into a target, and one pass
// straight from the plane itself, into rows with gaps between them and onto the plane itself.
template <typename T>
void checkBinomialPaths(int width, int height, int passes, unsigned seed, int lo, int hi) {
    auto const in = lintest::randomPlane<T>(width, height, seed, lo, hi);
    auto padded = lintest::pad(in, 1, 1);
    for (int pass = 1; pass < passes; ++pass) lintest::binomialPadded(padded);
    auto const expected = lintest::binomial(in, passes);
    auto const once = lintest::binomial(in, 1);
    std::string const where = std::to_string(width) + "x" + std::to_string(height) + ", " +
                              std::to_string(passes) + " passes, path " + simdLevelName(simdLevel());
    PaddedPlane<T> a(in.px.data(), width, height, width, 1, 1);
    for (int pass = 1; pass < passes; ++pass) binomialPass(a.data(), a.width(), a.height(), a.stride());
    EXPECT_EQ(paddedPixels(a), padded.px) << "in place, " << where;
    std::vector<T> out(in.px.size());
    binomialPass(a.data(), a.width(), a.height(), a.stride(), out.data(), width);
    EXPECT_EQ(out, expected.px) << "into a target, " << where;
    EXPECT_EQ(paddedPixels(a), padded.px) << "a pass into a target changed its source, " << where;

    int const srcStride = width + 3, dstStride = width + 5;
    std::vector<T> src(static_cast<std::size_t>(srcStride) * height, T(7));
    std::vector<T> dst(static_cast<std::size_t>(dstStride) * height, T(9));
    for (int y = 0; y < height; ++y)
        std::copy_n(in.px.begin() + y * width, width, src.begin() + y * srcStride);
    binomialMirrored(src.data(), width, height, srcStride, dst.data(), dstStride);
    std::vector<T> rows, gaps;
    for (int y = 0; y < height; ++y) {
        rows.insert(rows.end(), dst.begin() + y * dstStride, dst.begin() + y * dstStride + width);
        gaps.insert(gaps.end(), dst.begin() + y * dstStride + width, dst.begin() + (y + 1) * dstStride);
    }
    EXPECT_EQ(rows, once.px) << "unpadded, " << where;
    EXPECT_EQ(gaps, std::vector<T>(gaps.size(), T(9))) << "written between rows, " << where;

    std::vector<T> self = in.px;
    binomialMirrored(self.data(), width, height, width, self.data(), width);
    EXPECT_EQ(self, once.px) << "unpadded onto itself, " << where;
}

}  // namespace

class Binomial : public qvtest::OnSimdLevel {};

TEST_P(Binomial, EveryPathMatchesTheReference) {
    struct Case {
        int width, height, passes;
    };
    // Planes of one to three pixels; rows shorter than a vector, as long, one longer, and longer with
    // a part vector at the end.
    std::vector<Case> const cases = {{1, 1, 1},   {2, 1, 2},  {1, 3, 1},   {3, 1, 3},  {2, 3, 1},
                                     {3, 3, 2},   {5, 4, 2},  {31, 5, 1},  {32, 3, 2}, {33, 17, 1},
                                     {34, 2, 3},  {35, 6, 1}, {64, 9, 3},  {67, 4, 1}, {131, 40, 2}};
    unsigned seed = 900;
    for (Case const& c : cases) {
        checkBinomialPaths<unsigned char>(c.width, c.height, c.passes, ++seed, 0, 255);
        checkBinomialPaths<int>(c.width, c.height, c.passes, ++seed, INT_MIN, INT_MAX);
    }
}

QV_ON_EVERY_SIMD_LEVEL(Binomial);
