// The estimators and the scale-adaptive filters built as members (as the composites that embed them
// do) against their whole runs written plainly here: kernels from their formulas, window sums over the
// mirrored image, the contrast-normalised responses and the per-cell winners, or the per-pixel filter
// and its stretch. A 1 x 1 box keeps each cell's responses as they are.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "linear/reference.h"
#include "operators/orientation/gabor_analyser.h"
#include "operators/orientation/orient_estimator.h"
#include "operators/orientation/scale_space_adaptive_gabor.h"
#include "operators/orientation/scale_space_adaptive_log_ic.h"
#include "operators/orientation/scale_space_estimator.h"
#include "operators/orientation/scale_space_estimator_gabor.h"
#include "operators/orientation/scale_space_estimator_gabor_ic.h"
#include "plugin/auto_contrast.h"
#include "scalespace/scalespace_support.h"

using namespace sstest;

namespace {

// Recomputes the output of the grid estimators and the scale-adaptive filters by slow, direct
// loops and requires equal bytes. The kernel builders turn formulas into integer kernels, and
// gridWinners or a test's own pixel loop applies them through windowSum, which fetches pixels by
// callback so that the caller decides what lies beyond the border. For the estimators, codes turns
// winning slots into the bytes expected in the output. The order of a bank matters, because a slot
// number is decoded back into a period, a scale or an orientation. The adaptive tests take their
// orientation and scale maps from the estimators, so they check the filtering and not the maps.
double const kPi = 4.0 * std::atan(1.0);

using Bank = std::vector<lintest::Kernel>;

// Ridges with noise: every kernel answers with a different strength somewhere.
Bytes noisyRidges(int w, int h, double phi, double period, unsigned seed, int planes = 1) {
    // One generator runs on through the planes, so their noise differs as well as their ridges:
    // plane 1 is turned by 40 degrees and has a period 3 pixels longer than plane 0. The noise is
    // -30 to 30, and the clamp keeps the sum inside a byte instead of letting it wrap.
    std::mt19937 rng(seed);
    Bytes image(planes, w, h, 0);
    for (int c = 0; c < planes; ++c) {
        Bytes r = ridges(w, h, phi + 40 * c, period + 3 * c);
        for (int i = 0; i < w * h; ++i)
            image.channels[static_cast<std::size_t>(c)]->data[i] =
                static_cast<unsigned char>(std::clamp(r.channels[0]->data[i] + static_cast<int>(rng() % 61) - 30, 0, 255));
    }
    return image;
}

// Coordinates may lie outside the image, as they do for windows centred near a border; each axis
// is mirrored on its own before the row-major lookup.
int pixelAt(Bytes const& image, int c, int x, int y) {
    int const w = image.width(), h = image.height();
    return image.channels[static_cast<std::size_t>(c)]->data[lintest::reflect(y, h) * w + lintest::reflect(x, w)];
}

// The loops run over rows i, then columns j, the layout windowSum expects. A radius parameter of
// 3.0 gives r = int(10.38) = 10 and so a 21 x 21 kernel. Opposite offsets have sines of opposite
// sign, so the weights cancel without a call to subtractMean.
lintest::Kernel oddGabor(double rho, double thetaDegrees, int period) {
    int const r = static_cast<int>(3.35 * rho + 0.33);
    double const t = thetaDegrees * kPi / 180;
    std::vector<double> k;
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j)
            k.push_back(std::exp(-(i * i + j * j) / (2 * rho * rho)) *
                        std::sin(2 * kPi * (i * std::cos(t) - j * std::sin(t)) / period));
    return lintest::quantized(k, 2 * r + 1, 0);
}

// The sum is taken in full before any element changes, so the same mean is removed from each
// weight. Without this step a flat area would give the cosine and Laplacian kernels a response.
void subtractMean(std::vector<double>& k) {
    double sum = 0;
    for (double v : k) sum += v;
    if (sum != 0)
        for (double& v : k) v -= sum / static_cast<double>(k.size());
}

// The kernel grows with sigma: 1.8 gives r = int(6.36) = 6, or 13 x 13, and 3.8 gives r = 13, or
// 27 x 27. Cutting the function off at r leaves a remainder in the sum, which subtractMean takes
// out before quantizing.
lintest::Kernel logKernel(double sigma) {
    int const r = static_cast<int>(3.35 * sigma + 0.33);
    std::vector<double> k;
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
            double const r2 = i * i + j * j;
            k.push_back((r2 - 2 * sigma * sigma) / std::pow(sigma, 4) * std::exp(-r2 / (2 * sigma * sigma)));
        }
    subtractMean(k);
    return lintest::quantized(k, 2 * r + 1, 0);
}

// Here the size comes from the period, and s inverts the radius formula of the other kernels:
// period 3 gives r = 9 and s = 8.67 / 3.35, about 2.59. The mean is left in the weights, so
// gridWinners has to subtract the kernel sum from the response.
lintest::Kernel isotropicGabor(int period) {
    int const r = 3 * period;
    double const s = (r - 0.33) / 3.35, f = 1.0 / period;
    std::vector<double> k;
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
            double waves = 0;
            // Cosine waves in opposite directions are equal, so 180 steps of one degree cover the
            // full circle.
            for (int a = 0; a < 180; ++a)
                waves += std::cos(2 * kPi * f * (i * std::cos(a * kPi / 180) - j * std::sin(a * kPi / 180)));
            k.push_back(std::exp(-(i * i + j * j) / (2 * s * s)) * waves);
        }
    return lintest::quantized(k, 2 * r + 1, 0);
}

// v is the coordinate across the wave, so at 0 degrees the weights oscillate from row to row, the
// same angle convention as oddGabor. The cosine does not cancel over the window, hence the
// subtractMean before quantizing.
lintest::Kernel evenGabor(double rho, double thetaDegrees, int period) {
    int const r = static_cast<int>(3.35 * rho + 0.33);
    double const t = thetaDegrees * kPi / 180;
    std::vector<double> k;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            double const u = x * std::cos(t) + y * std::sin(t), v = y * std::cos(t) - x * std::sin(t);
            k.push_back(std::exp(-(u * u + v * v) / (2 * rho * rho)) * std::cos(2 * kPi * v / period));
        }
    subtractMean(k);
    return lintest::quantized(k, 2 * r + 1, 0);
}

// The sum of weight times pixel over the window of k centred on (x, y), and the pixels' own sum.
std::int64_t windowSum(int x, int y, lintest::Kernel const& k, std::function<int(int, int)> const& pixel,
                       std::int64_t* pixelSum = nullptr) {
    // The sums are 64 bits wide because they run over hundreds of products of weight and pixel.
    std::int64_t f = 0, s = 0;
    for (int r = 0; r < k.height; ++r)
        for (int q = 0; q < k.width; ++q) {
            // Halving the odd width gives the centre: for 21 columns, q = 10 reads column x
            // itself. Near borders this passes negative or too large coordinates, which the
            // callback must handle.
            int const v = pixel(x + q - k.width / 2, y + r - k.height / 2);
            f += std::int64_t{k.w[static_cast<std::size_t>(r * k.width + q)]} * v;
            s += v;
        }
    if (pixelSum) *pixelSum = s;
    return f;
}

// The winning slot of every pixel's cell for a grid estimator on plane c; -1 where none wins and in
// the strip outside the cells.
std::vector<int> gridWinners(Bytes const& image, int c, int grid, Bank const& bank, bool square, int slots,
                             std::function<int(int, int)> const& first) {
    // Integer division drops incomplete cells: 37 x 29 with a grid of 3 gives 12 x 9 cells, and
    // column 36 and rows 27 and 28 keep the initial -1.
    int const w = image.width(), h = image.height(), cw = w / grid, ch = h / grid;
    auto pixel = [&](int x, int y) { return pixelAt(image, c, x, y); };
    std::vector<int> out(static_cast<std::size_t>(w) * h, -1);
    for (int J = 0; J < ch; ++J)
        for (int K = 0; K < cw; ++K) {
            // first gives the index in the bank where this cell's candidates begin. A negative
            // value skips the slot loop, so the cell has no winner.
            int const start = first(K, J);
            int best = 0, winner = -1;
            for (int t = 0; start >= 0 && t < slots; ++t) {
                lintest::Kernel const& k = bank[static_cast<std::size_t>(start + t)];
                std::int64_t s = 0;
                // The window is centred on the top left pixel of the cell, not on its middle.
                std::int64_t const f = windowSum(K * grid, J * grid, k, pixel, &s);
                int sum = 0;
                for (int v : k.w) sum += v;
                int response = 0;
                // f / s times the window area is the weighted sum divided by the mean pixel. On a
                // flat window that equals the sum of the weights, so subtracting it leaves no
                // response, whatever the brightness. An all-black window would divide by zero and
                // gets response 0 instead.
                if (s != 0) {
                    double const n = square ? k.width : k.height;
                    response = static_cast<int>(
                        std::trunc(std::fabs((static_cast<double>(f) / s * k.width * n - sum) / k.divisor) * 100000));
                }
                // The comparison is strict and best starts at 0: on a tie the lower slot stays,
                // and a cell whose responses are all 0 has no winner.
                if (response > best) best = response, winner = t;
            }
            for (int y = J * grid; y < (J + 1) * grid; ++y)
                for (int x = K * grid; x < (K + 1) * grid; ++x)
                    out[static_cast<std::size_t>(y) * w + x] = winner;
        }
    return out;
}

// Byte 0 is kept for "no winner", so the codes passed in start at 1 or higher.
std::vector<unsigned char> codes(std::vector<int> const& winners, std::function<int(int)> const& code) {
    std::vector<unsigned char> out;
    for (int t : winners) out.push_back(t < 0 ? 0 : static_cast<unsigned char>(code(t)));
    return out;
}

// Picks the first offered smoothing operator, makes it the chosen one and shrinks its box to a
// single pixel. The plain run has no smoothing step, so the grid tests need this call before they
// execute.
void useOnePixelBox(ImagingOperator& op) {
    auto* average = dynamic_cast<ImagingOperator*>(op.parameter(WString("smoothing operator"))->selectable(0));
    op.setParameter("smoothing operator", average);
    setInt(*average, "box width", 1);
    setInt(*average, "box height", 1);
}

// The coherence image is bound for the run and then dropped. The default arguments are what the
// Gabor filter test relies on; the oriented estimator test passes its own bins and grid.
Bytes orientationMap(Bytes& image, int bins = 180, int grid = 2) {
    OperatorOrientEstimator<unsigned char> estimator(nullptr);
    setInt(estimator, "number of orientations", bins);
    setInt(estimator, "grid discretization", grid);
    Bytes orientation, coherence;
    PortBindings bound(estimator);
    bound.input("input image", &image);
    bound.output("orientation image", &orientation);
    bound.output("coherence image", &coherence);
    estimator.execute();
    return orientation;
}

}  // namespace

TEST(GridEstimatorReference, AnalyserMatchesThePlainRun) {
    OperatorGaborAnalyser<unsigned char> op(nullptr);
    useOnePixelBox(op);
    setInt(op, "minimal frequence", 6);
    setInt(op, "maximal frequence", 10);
    setReal(op, "radius", 3.0);
    setInt(op, "number of orientations", 7);
    setInt(op, "discretization", 3);
    Bytes image = noisyRidges(37, 29, 25, 8, 1, 2);
    Bank bank;
    // Orientation is the outer loop, so slot t holds period 6 + t % 5 and orientation 1 + t / 5.
    // Slot 17, for instance, is period 8 in orientation 4, and the two decoders below depend on
    // this order.
    for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 5; ++k) bank.push_back(oddGabor(3.0, r * (180.0 / 7), 6 + k));
    Bytes period, orientation;
    PortBindings bound(op);
    bound.input("input image", &image);
    bound.output("output image", &period);
    bound.output("orientation image", &orientation);
    op.execute();
    for (int c = 0; c < 2; ++c) {
        std::vector<int> const winners = gridWinners(image, c, 3, bank, false, 35, [](int, int) { return 0; });
        EXPECT_EQ(pixels(period, c), codes(winners, [](int t) { return 6 + t % 5; }));
        EXPECT_EQ(pixels(orientation, c), codes(winners, [](int t) { return 1 + t / 5; }));
    }
}

TEST(GridEstimatorReference, LoGEstimatorMatchesThePlainRun) {
    OperatorScaleSpaceEstimator<unsigned char> op(nullptr);
    useOnePixelBox(op);
    Bytes image = noisyRidges(41, 34, 60, 11, 2, 2);
    Bank bank;
    for (int j = 0; j < 5; ++j) bank.push_back(logKernel(1.8 + 0.5 * j));
    for (int j = 0; j < 5; ++j) {
        int* weights = nullptr;
        int w = 0, h = 0, d = 0, s = 0, offset = 0;
        // The angle of 30 degrees must make no difference, as the result is compared with a kernel
        // built without one. The caller owns the weights: they are copied into got before delete[]
        // releases them.
        op.createKernel(1.8 + 0.5 * j, 1.8 + 0.5 * j, 30.0, &weights, &w, &h, &d, &s, &offset);
        std::vector<int> const got(weights, weights + w * h);
        delete[] weights;
        EXPECT_EQ(got, bank[static_cast<std::size_t>(j)].w) << j;
        EXPECT_EQ(w, bank[static_cast<std::size_t>(j)].width);
        EXPECT_EQ(d, bank[static_cast<std::size_t>(j)].divisor);
        EXPECT_EQ(offset, 127);
    }
    Bytes out = run(op, image);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(pixels(out, c), codes(gridWinners(image, c, 4, bank, true, 5, [](int, int) { return 0; }),
                                        [](int t) { return t + 1; }));
}

TEST(GridEstimatorReference, IsotropicGaborEstimatorMatchesThePlainRun) {
    OperatorScaleSpaceEstimatorGaborIC<unsigned char> op(nullptr);
    useOnePixelBox(op);
    setInt(op, "minimal frequence", 3);
    setInt(op, "maximal frequence", 6);
    setInt(op, "discretization", 3);
    Bytes image = noisyRidges(31, 26, 100, 5, 3);
    Bank bank;
    // Slot 0 is period 3, which is why the decoder adds 3; the winning byte is the period itself.
    for (int period = 3; period <= 6; ++period) bank.push_back(isotropicGabor(period));
    Bytes out = run(op, image);
    EXPECT_EQ(pixels(out), codes(gridWinners(image, 0, 3, bank, false, 4, [](int, int) { return 0; }),
                                 [](int t) { return t + 3; }));
}

TEST(GridEstimatorReference, OrientedGaborEstimatorMatchesThePlainRun) {
    OperatorScaleSpaceEstimatorGabor<unsigned char> op(nullptr);
    useOnePixelBox(op);
    setInt(op, "minimal frequence", 5);
    setInt(op, "maximal frequence", 9);
    setReal(op, "radius", 3.5);
    // The embedded orientation estimator gets the same 24 bins and grid of 3 as the separate
    // orientationMap call below. If the two differed, the plain run would look up other kernels
    // than the operator.
    auto* orientation = dynamic_cast<ImagingOperator*>(op.parameter(WString("orientation estimator"))->object());
    setInt(*orientation, "number of orientations", 24);
    setInt(*orientation, "grid discretization", 3);
    Bytes image = noisyRidges(39, 33, 140, 7, 4, 2);
    Bytes const map = orientationMap(image, 24, 3);
    Bytes direct = image;
    // The bins this image names; the rest of the bank is never read.
    Bank bank(24 * 5);
    std::vector<bool> made(24, false);
    for (int i = 0; i < 39 * 33; ++i) {
        int const o = map.channels[0]->data[i];
        // Orientation 0 names no bin, and a bin already made is not built again.
        if (o == 0 || made[static_cast<std::size_t>(o - 1)]) continue;
        made[static_cast<std::size_t>(o - 1)] = true;
        for (int k = 0; k < 5; ++k)
            bank[static_cast<std::size_t>((o - 1) * 5 + k)] = oddGabor(3.5, (o - 1) * 180.0 / 24, 5 + k);
    }
    Bytes out = run(op, direct);
    auto first = [&](int K, int J) {
        // Reads the orientation at the cell's top left pixel, in a map 39 pixels wide and with
        // cells of 4. Bin 4 stands for 22.5 degrees and starts at slot 15; orientation 0 returns
        // -1 and leaves the cell without a winner. Plane 0 of the map serves both planes of the
        // image.
        int const o = map.channels[0]->data[J * 4 * 39 + K * 4];
        return o == 0 ? -1 : (o - 1) * 5;
    };
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(pixels(out, c), codes(gridWinners(image, c, 4, bank, false, 5, first), [](int t) { return 5 + t; }));
}

TEST(AdaptiveFilterReference, GaborFilterMatchesThePlainRun) {
    OperatorGaborScaleSpaceAdaptive<unsigned char> op(nullptr);
    for (char const* key : {"orientation estimator", "scale space estimator"})
        op.setParameter(key, op.parameter(WString(key))->selectable(0));
    setReal(op, "radius", 3.0);
    // Rings around a point near the corner: many orientation bins and periods.
    std::mt19937 rng(5);
    Bytes image(2, 44, 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 44; ++x) {
            // The ring period 6 + r / 8 grows with the distance from (8, 6). The sum stays within
            // 27 to 227, so the cast to a byte loses only the fraction.
            double const r = std::hypot(x - 8.0, y - 6.0);
            image.channels[0]->data[y * 44 + x] =
                static_cast<unsigned char>(127 + 90 * std::cos(2 * kPi * r / (6 + r / 8)) + static_cast<int>(rng() % 21) - 10);
            image.channels[1]->data[y * 44 + x] = static_cast<unsigned char>(rng() % 256);
        }
    image.setName("in");

    Bytes const orientation = orientationMap(image);
    OperatorScaleSpaceEstimatorGabor<unsigned char> estimator(nullptr);
    Bytes const scale = run(estimator, image);
    int const bins = 180, periods = 16;
    std::map<int, lintest::Kernel> kernels;
    // Pixels that no kernel is chosen for keep the value 127 through to the stretch.
    std::vector<std::vector<int>> values(2, std::vector<int>(44 * 40, 127));
    float high = 0.0f, low = 2147483648.0f;
    for (int c = 0; c < 2; ++c)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 44; ++x) {
                int const s = scale.channels[0]->data[y * 44 + x], o = orientation.channels[0]->data[y * 44 + x];
                // Lets through scales 2 to 16 and orientations 1 to 180. Both maps are read from
                // plane 0, also when plane 1 is filtered.
                if (!(s > 1 && s - 1 < periods && o != 0 && o <= bins)) continue;
                // Gives each pair of orientation and scale its own key: orientation 10 with scale
                // 5 is 9 * 16 + 4 = 148. Kernels are built on first use, as a full bank would hold
                // 2880.
                int const e = (o - 1) * periods + (s - 1);
                if (!kernels.count(e)) kernels[e] = evenGabor(3.0, (o - 1) * 180.0 / bins, s);
                std::int64_t const sum =
                    windowSum(x, y, kernels[e], [&](int px, int py) { return pixelAt(image, c, px, py); });
                // The 64-bit division drops the fraction towards zero before 127 is added, so
                // rounding is symmetric about 127.
                int const v = 127 + static_cast<int>(sum / kernels[e].divisor);
                values[static_cast<std::size_t>(c)][static_cast<std::size_t>(y * 44 + x)] = v;
                // Only filtered pixels reach this point, so the fill value 127 does not widen the
                // range. The range is shared by both planes.
                if (static_cast<float>(v) > high) high = static_cast<float>(v);
                if (static_cast<float>(v) < low) low = static_cast<float>(v);
            }
    // Requires a varied choice of kernels, so that a match means more than agreement on a few of
    // them.
    ASSERT_GT(kernels.size(), 10u);
    float const factor = 255.0f / (high - low);
    Bytes out = run(op, image);
    EXPECT_EQ(out.name().toUtf8(), "Adaptive Scale-Space Gabor[3.00]@in");
    for (int c = 0; c < 2; ++c) {
        std::vector<unsigned char> want;
        // A filler of 127 may lie outside the measured range, and the mask then wraps it instead
        // of clamping. With low 150 and high 201 the factor is 5, so 127 becomes -115 and is
        // stored as 141.
        for (int v : values[static_cast<std::size_t>(c)])
            want.push_back(static_cast<unsigned char>(static_cast<int>((static_cast<float>(v) - low) * factor) & 0xFF));
        EXPECT_EQ(pixels(out, c), want) << c;
    }
}

TEST(AdaptiveFilterReference, LoGICFilterMatchesThePlainRun) {
    Bytes image = noisyRidges(38, 35, 75, 12, 6);
    image.setName("in");
    OperatorScaleSpaceEstimator<unsigned char> estimator(nullptr);
    // The scale map is computed once from the input and used for every repetition; it is not
    // estimated again from filtered results.
    Bytes const scale = run(estimator, image);
    Bank bank;
    for (int k = 0; k < 5; ++k)
        bank.push_back(lintest::gaussKernel(lintest::Profile::IsotropicLaplacian, 1.8 + 0.5 * k, 1.8 + 0.5 * k, 0));
    for (int iterations : {1, 2, 3}) {
        OperatorLoGICScaleSpaceAdaptive<unsigned char> op(nullptr);
        setInt(op, "iterations", iterations);
        // The first repetition reads the mirrored input, later ones the previous result inside a border
        // of the fill value 127.
        std::vector<int> current(38 * 35), next(38 * 35, 127);
        for (int i = 0; i < 38 * 35; ++i) current[static_cast<std::size_t>(i)] = image.channels[0]->data[i];
        for (int pass = 0; pass < iterations; ++pass) {
            // The lambda captures by reference, so it sees the current pass and the latest result.
            auto pixel = [&](int x, int y) {
                if (pass == 0) return pixelAt(image, 0, x, y);
                if (x < 0 || y < 0 || x >= 38 || y >= 35) return 127;
                return current[static_cast<std::size_t>(y * 38 + x)];
            };
            for (int y = 0; y < 35; ++y)
                for (int x = 0; x < 38; ++x) {
                    int const s = scale.channels[0]->data[y * 38 + x];
                    // A skipped pixel is skipped in each pass, since the map does not change, and
                    // so stays at 127.
                    if (s == 0 || s - 1 >= 5) continue;
                    lintest::Kernel const& k = bank[static_cast<std::size_t>(s - 1)];
                    std::int64_t const sum = windowSum(x, y, k, pixel);
                    // The result wraps to a byte in every pass, before the next one reads it: a
                    // quotient of 140 gives 267 and is stored as 11.
                    next[static_cast<std::size_t>(y * 38 + x)] = (static_cast<int>(sum / k.divisor) + 127) & 0xFF;
                }
            // A copy after the full sweep keeps a pass from reading pixels it has just written.
            current = next;
        }
        Bytes filtered(1, 38, 35, 0);
        for (int i = 0; i < 38 * 35; ++i) filtered.channels[0]->data[i] = static_cast<unsigned char>(next[static_cast<std::size_t>(i)]);
        // The final stretch is taken from the contrast operator itself, so this test covers the
        // filtering before it.
        OperatorAutoContrast<unsigned char> contrast(nullptr);
        Bytes const want = run(contrast, filtered);
        Bytes out = run(op, image);
        EXPECT_EQ(pixels(out), pixels(want)) << iterations;
        // The input is called "in", yet the expected name ends at the @ sign.
        EXPECT_EQ(out.name().toUtf8(), "Auto Contrast@");
    }
}
