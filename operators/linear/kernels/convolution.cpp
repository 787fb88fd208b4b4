#include "operators/linear/kernels/convolution.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <unistd.h>

#include "imagemodel/cpu_dispatch.h"
#include "imagemodel/mirror.h"
#include "imagemodel/portable_lanes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_HAVE_VECTOR_CONVOLUTION 1
#endif

namespace quorvex::detail {

bool FoldedKernel::weightsFit16() const {
    return std::all_of(weights.begin(), weights.end(), [](int w) { return w >= INT16_MIN && w <= INT16_MAX; });
}

namespace {

// 0 when the kernel is neither point-symmetric nor odd, else +1 or -1: k(-i, -j) = sign * k(i, j).
int pointSymmetry(IntegerKernel const& k) {
    bool even = true, odd = true;
    for (int i = 0; i < k.height; ++i)
        for (int j = 0; j < k.width; ++j) {
            int const w = k.at(i, j), mirrored = k.at(k.height - 1 - i, k.width - 1 - j);
            even = even && mirrored == w;
            odd = odd && mirrored == -w;
        }
    return even ? 1 : odd ? -1 : 0;
}

}  // namespace

FoldedKernel foldKernel(IntegerKernel const& k) {
    FoldedKernel f;
    f.rx = k.rx();
    f.ry = k.ry();
    int const rx = f.rx, ry = f.ry;
    int const sign = pointSymmetry(k);
    // Every candidate response with its weights over the candidate inputs, and the taps it serves.
    std::vector<std::vector<int>> weights;
    std::vector<std::vector<FoldedKernel::Tap>> taps;
    if (sign == 0) {
        for (int i = 0; i < k.height; ++i) f.inputs.push_back({i, -1, 1});
        for (int j = 0; j < k.width; ++j) {
            std::vector<int> column;
            for (int i = 0; i < k.height; ++i) column.push_back(k.at(i, j));
            weights.push_back(column);
            taps.push_back({{0, j, 1}});
        }
    } else {
        // Rows ry + i and ry - i as a sum (inputs 0 .. ry, the centre row alone first) and a difference
        // (inputs ry + 1 .. 2 ry). For a = row ry + i, b = row ry - i under weights p = k(i, j), q = k(-i, j):
        // 2 (p a + q b) = (p + q)(a + b) + (p - q)(a - b). The centre row counts twice.
        f.inputs.push_back({ry, -1, 1});
        for (int i = 1; i <= ry; ++i) f.inputs.push_back({ry + i, ry - i, 1});
        for (int i = 1; i <= ry; ++i) f.inputs.push_back({ry + i, ry - i, -1});
        f.scale = 2;
        // (p + q) at column -j is sign times that at j, (p - q) minus sign times: one response per |j|.
        for (int part = 0; part < 2; ++part)
            for (int j = 0; j <= rx; ++j) {
                std::vector<int> column(f.inputs.size(), 0);
                if (part == 0) column[0] = 2 * k.at(ry, rx + j);
                for (int i = 1; i <= ry; ++i) {
                    int const p = k.at(ry + i, rx + j), q = k.at(ry - i, rx + j);
                    column[static_cast<std::size_t>(part == 0 ? i : ry + i)] = part == 0 ? p + q : p - q;
                }
                int const mirrored = part == 0 ? sign : -sign;
                std::vector<FoldedKernel::Tap> served = {{0, rx + j, 1}};
                if (j > 0) served.push_back({0, rx - j, mirrored});
                weights.push_back(column);
                taps.push_back(served);
            }
    }
    // Keep the inputs that some response weighs.
    std::vector<int> kept;
    for (std::size_t m = 0; m < f.inputs.size(); ++m)
        if (std::any_of(weights.begin(), weights.end(), [&](std::vector<int> const& w) { return w[m] != 0; }))
            kept.push_back(static_cast<int>(m));
    std::vector<FoldedKernel::Input> inputs;
    for (int m : kept) inputs.push_back(f.inputs[static_cast<std::size_t>(m)]);
    f.inputs = inputs;
    // Keep the responses that weigh anything; one that equals a kept one, or its negation, adds its taps
    // to that one.
    std::vector<std::vector<int>> responses;
    for (std::size_t c = 0; c < weights.size(); ++c) {
        std::vector<int> w, negated;
        for (int m : kept) {
            w.push_back(weights[c][static_cast<std::size_t>(m)]);
            negated.push_back(-w.back());
        }
        if (std::all_of(w.begin(), w.end(), [](int v) { return v == 0; })) continue;
        int target = -1, tapSign = 1;
        for (std::size_t e = 0; e < responses.size() && target < 0; ++e) {
            if (responses[e] == w) target = static_cast<int>(e);
            else if (responses[e] == negated) target = static_cast<int>(e), tapSign = -1;
        }
        if (target < 0) {
            target = static_cast<int>(responses.size());
            responses.push_back(w);
        }
        for (FoldedKernel::Tap t : taps[c]) f.taps.push_back({target, t.dx, t.sign * tapSign});
    }
    f.responses = static_cast<int>(responses.size());
    for (std::vector<int> const& w : responses) f.weights.insert(f.weights.end(), w.begin(), w.end());
    return f;
}

std::int64_t foldedByteBound(FoldedKernel const& f) {
    std::int64_t bound = 0;
    for (FoldedKernel::Tap const& t : f.taps)
        for (std::size_t m = 0; m < f.inputs.size(); ++m) {
            FoldedKernel::Input const& in = f.inputs[m];
            std::int64_t const largest = in.b >= 0 && in.sign > 0 ? 510 : 255;
            bound += std::abs(std::int64_t{f.weight(t.response, static_cast<int>(m))}) * largest;
        }
    return bound;
}

namespace {

// Four floats, the width of one SSE or NEON register (wider generic vectors would be lowered through
// memory on those targets).
using Floats = lanes::F32x4;
constexpr int kLanes = 4;
// Eight vectors of columns at a time: their sums stay in registers while every term is added, enough
// independent sums to hide the latency of the additions.
constexpr int kVectors = 8;
constexpr int kBlock = kVectors * kLanes;

// p is a multiple of 16 bytes: SSE folds such loads into the arithmetic.
inline Floats loadAlignedFloats(float const* p) {
    Floats v;
    std::memcpy(&v, __builtin_assume_aligned(p, 16), sizeof v);
    return v;
}

int roundUp(int v, int step) { return (v + step - 1) / step * step; }

}  // namespace

// The folded convolution in floats. Stage 1 writes every input row of a stripe once; stages 2 (each
// response over its inputs) and 3 (each output over its taps) keep a block of columns in registers
// while they add every term. trunc(s / d + offset) is the truncating quotient of n = s + offset * d
// by d; n / d is a whole number or at least 1/d away from one, so (n + 0.5 sign(n)) / d is at least
// 0.5/d away from a whole number and truncates to the same quotient, and its product with the rounded
// reciprocal (relative error 2^-23) is off by far less than that while |n| + 0.5 < 2^22. Then the
// low eight bits.
void convolveFoldedFloat(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                         std::ptrdiff_t dstStride, IntegerKernel const& k, FoldedKernel const& f) {
    constexpr int block = kBlock, vectors = kVectors;
    int const outWidth = width - 2 * f.rx, rows = height - 2 * f.ry;
    if (outWidth <= 0 || rows <= 0) return;
    int const stripe = roundUp(foldedStripe(f, sizeof(float)), block);
    std::size_t const span = static_cast<std::size_t>(roundUp(stripe + 2 * f.rx, block));
    std::size_t const inputCount = f.inputs.size();
    std::vector<float> inputs(inputCount * span), responses(static_cast<std::size_t>(f.responses) * span);
    // Each response's non-zero weights with the inputs they weigh, and where each tap's response starts.
    struct Term {
        Floats weight;  // in every lane
        std::size_t input;
    };
    std::vector<Term> terms;
    std::vector<std::size_t> firstTerm;
    for (int c = 0; c < f.responses; ++c) {
        firstTerm.push_back(terms.size());
        for (std::size_t m = 0; m < inputCount; ++m)
            if (int const w = f.weight(c, static_cast<int>(m)); w != 0)
                terms.push_back({Floats{} + static_cast<float>(w), m * span});
    }
    firstTerm.push_back(terms.size());
    std::vector<std::size_t> plus, minus;
    for (FoldedKernel::Tap const& t : f.taps)
        (t.sign > 0 ? plus : minus).push_back(static_cast<std::size_t>(t.response) * span + t.dx);
    float const unscale = 1.0f / static_cast<float>(f.scale);  // 1 or 1/2, exact
    float const offsetSum = static_cast<float>(k.offset) * static_cast<float>(k.divisor);
    float const inverse = 1.0f / static_cast<float>(k.divisor);
    for (int r = 0; r < rows; ++r)
        for (int x0 = 0; x0 < outWidth; x0 += stripe) {
            int const n = std::min(stripe, outWidth - x0), columns = n + 2 * f.rx;
            // Responses up to the last block of outputs with the kernel's reach; inputs beyond are 0.
            int const needed = roundUp(roundUp(n, block) + 2 * f.rx, block);
            unsigned char const* top = src + r * srcStride + x0;
            for (std::size_t m = 0; m < inputCount; ++m) {
                FoldedKernel::Input const& in = f.inputs[m];
                float* v = inputs.data() + m * span;
                unsigned char const* a = top + in.a * srcStride;
                if (in.b < 0) {
                    for (int c = 0; c < columns; ++c) v[c] = static_cast<float>(a[c]);
                } else {
                    unsigned char const* b = top + in.b * srcStride;
                    if (in.sign > 0)
                        for (int c = 0; c < columns; ++c) v[c] = static_cast<float>(a[c] + b[c]);
                    else
                        for (int c = 0; c < columns; ++c) v[c] = static_cast<float>(a[c] - b[c]);
                }
                std::fill(v + columns, v + needed, 0.0f);
            }
            for (int c = 0; c < f.responses; ++c) {
                float* t = responses.data() + static_cast<std::size_t>(c) * span;
                Term const* begin = terms.data() + firstTerm[static_cast<std::size_t>(c)];
                Term const* end = terms.data() + firstTerm[static_cast<std::size_t>(c) + 1];
                for (int x = 0; x < needed; x += block) {
                    Floats sum[vectors] = {};
                    for (Term const* e = begin; e != end; ++e) {
                        float const* v = inputs.data() + e->input + x;
                        Floats const w = e->weight;
#pragma GCC unroll 8
                        for (int i = 0; i < vectors; ++i) sum[i] += w * loadAlignedFloats(v + i * kLanes);
                    }
#pragma GCC unroll 8
                    for (int i = 0; i < vectors; ++i) lanes::store(t + x + i * kLanes, sum[i]);
                }
            }
            unsigned char* out = dst + r * dstStride + x0;
            for (int o = 0; o < n; o += block) {
                Floats sum[vectors] = {};
                for (std::size_t at : plus) {
                    float const* t = responses.data() + at + o;
#pragma GCC unroll 8
                    for (int i = 0; i < vectors; ++i) sum[i] += lanes::load<Floats>(t + i * kLanes);
                }
                for (std::size_t at : minus) {
                    float const* t = responses.data() + at + o;
#pragma GCC unroll 8
                    for (int i = 0; i < vectors; ++i) sum[i] -= lanes::load<Floats>(t + i * kLanes);
                }
                // The quotients in a plain loop, which the compiler vectorises with packs to bytes.
                alignas(16) float sums[block];
#pragma GCC unroll 8
                for (int i = 0; i < vectors; ++i) lanes::store(sums + i * kLanes, sum[i]);
                int const count = std::min(block, n - o);
                for (int i = 0; i < count; ++i) {
                    float const x = sums[i] * unscale + offsetSum;
                    float const half = x < 0 ? -0.5f : 0.5f;
                    out[o + i] = static_cast<unsigned char>(static_cast<int>((x + half) * inverse));
                }
            }
        }
}

namespace {

// Sums of bytes in 16-bit lanes. Under a kernel that is mirror-symmetric in its rows and in its
// columns, row pairs fold into inputs (the middle row alone, the rows m above and below it summed, at
// most 510), and the sum S at an output is the sum over column offsets j of response |j|, the inputs
// weighed by the kernel's column j, taken at the output's column + j. Those sums are taken modulo
// 2^16 in lanes that wrap, which gives the low bits L = S mod 2^16 exactly. The rest of S comes from
// an estimate in lanes of the same width: a separable kernel of small weights bv (down the rows) and
// bh (along them), bv bh^T / 4^g close to the kernel, whose vertical sums V stay below 2^16 and
// lose their low s bits before the horizontal sum H. Then U H with U = 2^(s - 2g) differs from S by
// e, where
//   -neg <= e <= pos,  pos = 255 * sum of (bv bh / 4^g - k) where positive,
//                      neg = 255 * sum of (k - bv bh / 4^g) where positive, + U * sum of bh
// (the last for the lost bits), both known from the kernel alone. With D = 2^16 / U and S = L + 2^16 q,
// t = H - (L >> u) + C = D q + (e + (L mod U)) / U + C, and C = ceil(neg / U) puts t inside
// [D q, D q + D - 1] whenever U C + pos + U - 1 < 2^16: so q = t >> (16 - u), and t never leaves 16
// bits while q < U. A kernel for which no estimate meets these bounds takes another path.
struct WrappedKernel {
    struct Term {
        lanes::U16x8 weight;  // in every lane
        int input;
    };
    int rx = 0, ry = 0;
    std::vector<std::vector<Term>> responses;  // column offset j = 0 .. rx, over inputs 0 .. ry
    std::vector<Term> estimate;                // bv over the inputs
    std::vector<lanes::U16x8> across;          // bh, column offsets j = 0 .. its reach, at most rx
    int shift = 0;                             // s
    int unitBits = 0;                          // u
    std::uint16_t lift = 0;                    // C
};

// The kernel wrapped with the estimate whose column bv and row bh are `column` and `row` cut to `reach`
// from the centre, at 4^g: nothing where it does not meet the bounds.
std::optional<WrappedKernel> wrapWithEstimate(IntegerKernel const& k, std::vector<std::int64_t> const& column,
                                              std::vector<std::int64_t> const& row, int g, int reach,
                                              std::int64_t most) {
    int const rx = k.rx(), ry = k.ry();
    auto bv = [&](int i) { return std::abs(i - ry) <= reach ? column[static_cast<std::size_t>(i)] : 0; };
    auto bh = [&](int j) { return std::abs(j - rx) <= reach ? row[static_cast<std::size_t>(j)] : 0; };
    std::int64_t sv = 0, sh = 0;
    for (int i = 0; i < k.height; ++i) sv += bv(i);
    for (int j = 0; j < k.width; ++j) sh += bh(j);
    if (sv > 257 || sh == 0) return std::nullopt;
    int s = 0;
    while (sh * ((255 * sv) >> s) > 65535) ++s;
    int const u = s - 2 * g;
    if (u < 1 || u > 15 || (most >> 16) >= (std::int64_t{1} << u)) return std::nullopt;
    // pos and neg times 4^g, whole numbers.
    std::int64_t const square = std::int64_t{1} << (2 * g), unit = std::int64_t{1} << u;
    std::int64_t pos = 0, neg = 0;
    for (int i = 0; i < k.height; ++i)
        for (int j = 0; j < k.width; ++j) {
            std::int64_t const d = bv(i) * bh(j) - square * k.at(i, j);
            (d > 0 ? pos : neg) += 255 * (d > 0 ? d : -d);
        }
    neg += unit * sh * square;
    std::int64_t const lift = (neg + unit * square - 1) / (unit * square);
    if (square * (unit * lift + unit - 1) + pos >= square * 65536) return std::nullopt;
    WrappedKernel w;
    w.rx = rx;
    w.ry = ry;
    w.shift = s;
    w.unitBits = u;
    w.lift = static_cast<std::uint16_t>(lift);
    auto term = [](std::int64_t v, int input) {
        return WrappedKernel::Term{lanes::U16x8{} + static_cast<std::uint16_t>(v), input};
    };
    w.responses.resize(static_cast<std::size_t>(rx) + 1);
    for (int j = 0; j <= rx; ++j)
        for (int m = 0; m <= ry; ++m)
            if (int const v = k.at(ry + m, rx + j); v != 0) w.responses[j].push_back(term(v, m));
    for (int m = 0; m <= ry; ++m)
        if (bv(ry + m) != 0) w.estimate.push_back(term(bv(ry + m), m));
    int across = 0;  // the last column offset the estimate weighs
    for (int j = 0; j <= rx; ++j)
        if (bh(rx + j) != 0) across = j;
    for (int j = 0; j <= across; ++j) w.across.push_back(lanes::U16x8{} + static_cast<std::uint16_t>(bh(rx + j)));
    return w;
}

std::optional<WrappedKernel> wrapKernel(IntegerKernel const& k) {
    int const rx = k.rx(), ry = k.ry();
    if (k.divisor <= 0) return std::nullopt;
    std::int64_t sum = 0;
    for (int i = 0; i < k.height; ++i)
        for (int j = 0; j < k.width; ++j) {
            int const w = k.at(i, j);
            if (w < 0 || w > 65535 || w != k.at(k.height - 1 - i, j) || w != k.at(i, k.width - 1 - j))
                return std::nullopt;
            sum += w;
        }
    int const centre = k.at(ry, rx);
    // The quotients are taken in float as in the folded path: n = S + offset * divisor below 2^22.
    std::int64_t const most = 255 * sum;
    if (centre <= 0 || most + std::abs(std::int64_t{k.offset}) * k.divisor + 1 >= (std::int64_t{1} << 22))
        return std::nullopt;
    double const root = std::sqrt(static_cast<double>(centre));
    // Among the estimates that meet the bounds, the one of fewest taps: for each scale, the kernel's
    // centre column and row cut to the smallest reach that still does.
    std::optional<WrappedKernel> best;
    auto taps = [](WrappedKernel const& w) { return w.estimate.size() + w.across.size(); };
    for (int g = 6; g >= 0; --g) {
        // bv and bh: the kernel's centre column and row over the root of its centre, times 2^g.
        double const scale = std::ldexp(1.0, g) / root;
        std::vector<std::int64_t> bv(static_cast<std::size_t>(k.height)), bh(static_cast<std::size_t>(k.width));
        for (int i = 0; i < k.height; ++i) bv[static_cast<std::size_t>(i)] = std::llround(k.at(i, rx) * scale);
        for (int j = 0; j < k.width; ++j) bh[static_cast<std::size_t>(j)] = std::llround(k.at(ry, j) * scale);
        for (int reach = 0; reach <= std::max(rx, ry); ++reach) {
            std::optional<WrappedKernel> w = wrapWithEstimate(k, bv, bh, g, reach, most);
            if (!w) continue;
            if (!best || taps(*w) < taps(*best)) best = std::move(w);
            break;
        }
    }
    return best;
}

using Words = lanes::U16x8;
constexpr int kWordLanes = 8;
static_assert(std::endian::native == std::endian::little, "the halves of a 32-bit lane are taken in memory order");

inline Words loadWords(std::uint16_t const* p) { return lanes::load<Words>(p); }

// Stage 1 for one output row of a stripe: input 0 is the middle row, input m the rows m above and
// below it summed; zeros up to `padded` columns.
void foldRows(unsigned char const* middle, std::ptrdiff_t srcStride, int ry, int columns, int padded,
              std::uint16_t* inputs, std::size_t span) {
    for (int c = 0; c < columns; ++c) inputs[c] = middle[c];
    std::fill(inputs + columns, inputs + padded, 0);
    for (int m = 1; m <= ry; ++m) {
        std::uint16_t* v = inputs + static_cast<std::size_t>(m) * span;
        unsigned char const* a = middle + m * srcStride;
        unsigned char const* b = middle - m * srcStride;
        for (int c = 0; c < columns; ++c) v[c] = static_cast<std::uint16_t>(a[c] + b[c]);
        std::fill(v + columns, v + padded, 0);
    }
}

// Stage 2: one response over `padded` columns, eight vectors at a time whose sums stay in registers
// while every term is added, each sum shifted right by `shift` at the end.
void weighWords(WrappedKernel::Term const* begin, WrappedKernel::Term const* end, std::uint16_t const* inputs,
                std::size_t span, int padded, int shift, std::uint16_t* out) {
    constexpr int vectors = 8;
    for (int x = 0; x < padded; x += vectors * kWordLanes) {
        Words sum[vectors] = {};
        for (WrappedKernel::Term const* e = begin; e != end; ++e) {
            std::uint16_t const* v = inputs + static_cast<std::size_t>(e->input) * span + x;
#pragma GCC unroll 8
            for (int i = 0; i < vectors; ++i) sum[i] += e->weight * loadWords(v + i * kWordLanes);
        }
#pragma GCC unroll 8
        for (int i = 0; i < vectors; ++i) lanes::store(out + x + i * kWordLanes, static_cast<Words>(sum[i] >> shift));
    }
}

// Stage 2 for a response of N terms, their weights in registers and the terms unrolled, two vectors at
// a time: no loop per term.
template <int N>
void weighTerms(WrappedKernel::Term const* terms, std::uint16_t const* inputs, std::size_t span, int padded,
                int shift, std::uint16_t* out) {
    std::uint16_t const* row[N];
    Words weight[N];
    for (int t = 0; t < N; ++t) {
        row[t] = inputs + static_cast<std::size_t>(terms[t].input) * span;
        weight[t] = terms[t].weight;
    }
    for (int x = 0; x < padded; x += 2 * kWordLanes) {
        Words a = weight[0] * loadWords(row[0] + x), b = weight[0] * loadWords(row[0] + x + kWordLanes);
#pragma GCC unroll 8
        for (int t = 1; t < N; ++t) {
            a += weight[t] * loadWords(row[t] + x);
            b += weight[t] * loadWords(row[t] + x + kWordLanes);
        }
        lanes::store(out + x, static_cast<Words>(a >> shift));
        lanes::store(out + x + kWordLanes, static_cast<Words>(b >> shift));
    }
}

void weighResponse(std::vector<WrappedKernel::Term> const& terms, std::uint16_t const* inputs, std::size_t span,
                   int padded, int shift, std::uint16_t* out) {
    WrappedKernel::Term const* const t = terms.data();
    switch (terms.size()) {
        case 1: weighTerms<1>(t, inputs, span, padded, shift, out); return;
        case 2: weighTerms<2>(t, inputs, span, padded, shift, out); return;
        case 3: weighTerms<3>(t, inputs, span, padded, shift, out); return;
        case 4: weighTerms<4>(t, inputs, span, padded, shift, out); return;
        case 5: weighTerms<5>(t, inputs, span, padded, shift, out); return;
        case 6: weighTerms<6>(t, inputs, span, padded, shift, out); return;
        case 7: weighTerms<7>(t, inputs, span, padded, shift, out); return;
        case 8: weighTerms<8>(t, inputs, span, padded, shift, out); return;
        default: weighWords(t, t + terms.size(), inputs, span, padded, shift, out); return;
    }
}

// Stage 3 for `n` outputs: the low bits from the responses, the high ones from the estimate, then
// trunc(S / d + offset) as in the folded float path (see convolveFoldedFloat), whose sign test is
// needed only when the offset can make n = S + offset * d negative. Then the low eight bits.
template <bool SignedQuotients>
void finishWords(WrappedKernel const& w, std::uint16_t const* responses, std::uint16_t const* estimate,
                 std::size_t span, int n, float offsetSum, float inverse, unsigned char* out) {
    constexpr int vectors = 4;
    int const rx = w.rx, u = w.unitBits;
    for (int o = 0; o < n; o += vectors * kWordLanes) {
        int const c = o + rx;
        Words low[vectors], high[vectors];
#pragma GCC unroll 4
        for (int i = 0; i < vectors; ++i) {
            low[i] = loadWords(responses + c + i * kWordLanes);
            high[i] = w.across[0] * loadWords(estimate + c + i * kWordLanes);
        }
        int const reach = static_cast<int>(w.across.size()) - 1;
        for (int j = 1; j <= rx; ++j) {
            std::uint16_t const* t = responses + static_cast<std::size_t>(j) * span + c;
#pragma GCC unroll 4
            for (int i = 0; i < vectors; ++i)
                low[i] += loadWords(t - j + i * kWordLanes) + loadWords(t + j + i * kWordLanes);
        }
        for (int j = 1; j <= reach; ++j) {
            std::uint16_t const* e = estimate + c;
            Words const across = w.across[static_cast<std::size_t>(j)];
#pragma GCC unroll 4
            for (int i = 0; i < vectors; ++i)
                high[i] += across * (loadWords(e - j + i * kWordLanes) + loadWords(e + j + i * kWordLanes));
        }
        alignas(16) std::int32_t quotients[vectors * kWordLanes];
        auto quotientsOf = [&](lanes::I32x4 s, std::int32_t* to) {
            Floats const x = __builtin_convertvector(s, Floats) + offsetSum;
            Floats half = Floats{} + 0.5f;
            if constexpr (SignedQuotients) half = x < 0 ? Floats{} - 0.5f : half;
            lanes::store(to, __builtin_convertvector((x + half) * inverse, lanes::I32x4));
        };
#pragma GCC unroll 4
        for (int i = 0; i < vectors; ++i) {
            Words const t = static_cast<Words>(high[i] - (low[i] >> u) + w.lift);
            Words const q = t >> (16 - u);
            // S = L + 2^16 q, L and q as the low and high halves of 32-bit lanes.
            quotientsOf(std::bit_cast<lanes::I32x4>(__builtin_shufflevector(low[i], q, 0, 8, 1, 9, 2, 10, 3, 11)),
                        quotients + i * kWordLanes);
            quotientsOf(std::bit_cast<lanes::I32x4>(__builtin_shufflevector(low[i], q, 4, 12, 5, 13, 6, 14, 7, 15)),
                        quotients + i * kWordLanes + 4);
        }
        int const count = std::min(vectors * kWordLanes, n - o);
        for (int i = 0; i < count; ++i) out[o + i] = static_cast<unsigned char>(quotients[i]);
    }
}

}  // namespace

bool convolveWrappedBytes(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                          std::ptrdiff_t dstStride, IntegerKernel const& k) {
    std::optional<WrappedKernel> const wrapped = wrapKernel(k);
    if (!wrapped) return false;
    WrappedKernel const& w = *wrapped;
    int const rx = w.rx, ry = w.ry, outWidth = width - 2 * rx, rows = height - 2 * ry;
    if (outWidth <= 0 || rows <= 0) return true;
    // The inputs, the responses and the estimate of a stripe in the first-level cache.
    std::size_t const lines = static_cast<std::size_t>(ry + rx + 3);
    int const block = 8 * kWordLanes;
    std::size_t const fit = 32 * 1024 / (sizeof(std::uint16_t) * lines) / block * block;
    int const stripe = static_cast<int>(std::clamp<std::size_t>(fit, static_cast<std::size_t>(block), 2048));
    // Stage 3 reads up to a block of outputs and the kernel's reach past the last column stage 2 wrote.
    std::size_t const span = static_cast<std::size_t>(roundUp(stripe + 2 * rx, block) + block);
    std::vector<std::uint16_t> inputs(static_cast<std::size_t>(ry + 1) * span),
        responses(static_cast<std::size_t>(rx + 1) * span), estimate(span);
    float const offsetSum = static_cast<float>(k.offset) * static_cast<float>(k.divisor);
    float const inverse = 1.0f / static_cast<float>(k.divisor);
    for (int r = 0; r < rows; ++r)
        for (int x0 = 0; x0 < outWidth; x0 += stripe) {
            int const n = std::min(stripe, outWidth - x0), columns = n + 2 * rx, padded = roundUp(columns, block);
            foldRows(src + (r + ry) * srcStride + x0, srcStride, ry, columns, padded, inputs.data(), span);
            for (int j = 0; j <= rx; ++j)
                weighResponse(w.responses[static_cast<std::size_t>(j)], inputs.data(), span, padded, 0,
                              responses.data() + static_cast<std::size_t>(j) * span);
            weighResponse(w.estimate, inputs.data(), span, padded, w.shift, estimate.data());
            unsigned char* out = dst + r * dstStride + x0;
            if (offsetSum < 0)
                finishWords<true>(w, responses.data(), estimate.data(), span, n, offsetSum, inverse, out);
            else finishWords<false>(w, responses.data(), estimate.data(), span, n, offsetSum, inverse, out);
        }
    return true;
}


#ifdef QV_HAVE_VECTOR_CONVOLUTION

// GCC 12 reports the deliberately undefined registers inside its own intrinsic headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

bool kernelFitsBytes(IntegerKernel const& k) {
    for (int w : k.weights)
        if (w < -128 || w > 127) return false;
    return true;
}

// The weights as signed bytes, four consecutive taps of a row in one word: quads[i * perRow + m] holds
// taps 4m..4m+3 of kernel row i (zero beyond the kernel's width).
struct TapQuads {
    int perRow = 0;
    std::vector<std::int32_t> words;

    explicit TapQuads(IntegerKernel const& k) : perRow((k.width + 3) / 4) {
        for (int i = 0; i < k.height; ++i)
            for (int m = 0; m < perRow; ++m) {
                std::uint32_t packed = 0;
                for (int t = 0; t < 4 && 4 * m + t < k.width; ++t)
                    packed |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(k.at(i, 4 * m + t))) << (8 * t);
                words.push_back(static_cast<std::int32_t>(packed));
            }
    }
    std::int32_t at(int row, int m) const { return words[static_cast<std::size_t>(row) * perRow + m]; }
};

#define QV_DOT_PRODUCT_TARGET gnu::target("avx512f,avx512bw,avx512vl,avx512vnni")

// trunc(s / d + offset) as the truncating quotient of s + offset * d by d: the product with the
// reciprocal is off by at most one, and the remainder test puts it right. Then the low eight bits.
[[QV_DOT_PRODUCT_TARGET, gnu::always_inline]] inline __m128i finish(__m512i sum, __m512i offsetSum, __m512i divisor,
                                                                    __m512d inverse) {
    __m512i const one = _mm512_set1_epi32(1);
    __m512i const zero = _mm512_setzero_si512();
    __m512i const num = _mm512_add_epi32(sum, offsetSum);
    __m512d const lo = _mm512_cvtepi32_pd(_mm512_castsi512_si256(num));
    __m512d const hi = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(num, 1));
    __m512i q = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_mul_pd(lo, inverse))),
                                   _mm512_cvttpd_epi32(_mm512_mul_pd(hi, inverse)), 1);
    __m512i const r = _mm512_sub_epi32(num, _mm512_mullo_epi32(q, divisor));
    __mmask16 const nonNegative = _mm512_cmpge_epi32_mask(num, zero);
    __mmask16 const negative = static_cast<__mmask16>(~nonNegative);
    __mmask16 const up =
        (nonNegative & _mm512_cmpge_epi32_mask(r, divisor)) | (negative & _mm512_cmpgt_epi32_mask(r, zero));
    __mmask16 const down = (nonNegative & _mm512_cmplt_epi32_mask(r, zero)) |
                           (negative & _mm512_cmple_epi32_mask(r, _mm512_sub_epi32(zero, divisor)));
    q = _mm512_mask_add_epi32(q, up, q, one);
    q = _mm512_mask_sub_epi32(q, down, q, one);
    return _mm512_cvtepi32_epi8(q);
}

// Stores 64 responses from four accumulators; accumulator p holds the outputs 4l + p.
[[QV_DOT_PRODUCT_TARGET, gnu::always_inline]] inline void store64(__m512i s0, __m512i s1, __m512i s2, __m512i s3,
                                                                  unsigned char* out, int valid, __m512i offsetSum,
                                                                  __m512i divisor, __m512d inverse) {
    __m128i const c0 = finish(s0, offsetSum, divisor, inverse);
    __m128i const c1 = finish(s1, offsetSum, divisor, inverse);
    __m128i const c2 = finish(s2, offsetSum, divisor, inverse);
    __m128i const c3 = finish(s3, offsetSum, divisor, inverse);
    __m128i const t0 = _mm_unpacklo_epi8(c0, c1);
    __m128i const t1 = _mm_unpackhi_epi8(c0, c1);
    __m128i const t2 = _mm_unpacklo_epi8(c2, c3);
    __m128i const t3 = _mm_unpackhi_epi8(c2, c3);
    __m128i const ordered[4] = {_mm_unpacklo_epi16(t0, t2), _mm_unpackhi_epi16(t0, t2), _mm_unpacklo_epi16(t1, t3),
                                _mm_unpackhi_epi16(t1, t3)};
    if (valid >= 64) {
        for (int c = 0; c < 4; ++c) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * c), ordered[c]);
        return;
    }
    for (int c = 0; c < 4; ++c) {
        int const count = std::clamp(valid - 16 * c, 0, 16);
        if (count > 0) _mm_mask_storeu_epi8(out + 16 * c, static_cast<__mmask16>((1u << count) - 1), ordered[c]);
    }
}

// 64 outputs of `rows` (1 or 2) consecutive output rows. Accumulator p gathers the outputs 4l + p: each
// 32-bit lane of a load at column p + 4m covers taps 4m..4m+3 of exactly that output, so no shuffle is
// needed until the bytes are interleaved for the store. With two rows every input row loaded serves
// both, under kernel rows i and i - 1.
template <int rows>
[[QV_DOT_PRODUCT_TARGET, gnu::always_inline]] inline void block64(unsigned char const* window, std::ptrdiff_t stride,
                                                                  unsigned char* out, std::ptrdiff_t outStride,
                                                                  int valid, TapQuads const& quads, int height,
                                                                  __m512i offsetSum, __m512i divisor, __m512d inverse) {
    __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0;
    __m512i b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    for (int t = 0; t < height + rows - 1; ++t) {
        unsigned char const* line = window + t * stride;
        for (int m = 0; m < quads.perRow; ++m) {
            std::int32_t const wa = t < height ? quads.at(t, m) : 0;
            std::int32_t const wb = rows == 2 && t >= 1 ? quads.at(t - 1, m) : 0;
            if ((wa | wb) == 0) continue;
            unsigned char const* p = line + 4 * m;
            __m512i const v0 = _mm512_loadu_si512(p), v1 = _mm512_loadu_si512(p + 1);
            __m512i const v2 = _mm512_loadu_si512(p + 2), v3 = _mm512_loadu_si512(p + 3);
            if (wa != 0) {
                __m512i const w = _mm512_set1_epi32(wa);
                a0 = _mm512_dpbusd_epi32(a0, v0, w);
                a1 = _mm512_dpbusd_epi32(a1, v1, w);
                a2 = _mm512_dpbusd_epi32(a2, v2, w);
                a3 = _mm512_dpbusd_epi32(a3, v3, w);
            }
            if (rows == 2 && wb != 0) {
                __m512i const w = _mm512_set1_epi32(wb);
                b0 = _mm512_dpbusd_epi32(b0, v0, w);
                b1 = _mm512_dpbusd_epi32(b1, v1, w);
                b2 = _mm512_dpbusd_epi32(b2, v2, w);
                b3 = _mm512_dpbusd_epi32(b3, v3, w);
            }
        }
    }
    store64(a0, a1, a2, a3, out, valid, offsetSum, divisor, inverse);
    if (rows == 2) store64(b0, b1, b2, b3, out + outStride, valid, offsetSum, divisor, inverse);
}

[[QV_DOT_PRODUCT_TARGET]] void convolveRowsDotProduct(unsigned char const* src, std::ptrdiff_t srcStride, int width,
                                                      int height, unsigned char* dst, std::ptrdiff_t dstStride,
                                                      IntegerKernel const& k) {
    TapQuads const quads(k);
    int const outWidth = width - 2 * k.rx(), rows = height - 2 * k.ry();
    // A block reads 64 + 3 bytes from the start of its last quad; blocks whose reads would leave the
    // plane's storage are done by the plain path.
    std::ptrdiff_t const reach = 4 * (quads.perRow - 1) + 64 + 3;
    unsigned char const* const end = src + (height - 1) * srcStride + width;
    __m512i const offsetSum = _mm512_set1_epi32(k.offset * k.divisor);
    __m512i const divisor = _mm512_set1_epi32(k.divisor);
    __m512d const inverse = _mm512_set1_pd(1.0 / k.divisor);
    std::vector<std::int32_t> acc;
    for (int r = 0; r < rows;) {
        int const pair = r + 1 < rows ? 2 : 1;
        unsigned char const* top = src + r * srcStride;
        unsigned char const* lastLine = top + (k.height + pair - 2) * srcStride;
        unsigned char* out = dst + r * dstStride;
        int o = 0;
        for (; o < outWidth && lastLine + o + reach < end; o += 64) {
            if (pair == 2)
                block64<2>(top + o, srcStride, out + o, dstStride, outWidth - o, quads, k.height, offsetSum, divisor,
                           inverse);
            else
                block64<1>(top + o, srcStride, out + o, dstStride, outWidth - o, quads, k.height, offsetSum, divisor,
                           inverse);
        }
        if (o < outWidth)
            convolveRows(src + o, srcStride, outWidth - o + 2 * k.rx(), dst + o, dstStride, k, r, r + pair, acc);
        r += pair;
    }
}

#define QV_FOLDED_TARGET gnu::target("avx2")

// The kernel's transpose: its rows are the kernel's columns.
IntegerKernel transposed(IntegerKernel const& k) {
    IntegerKernel t = k;
    t.width = k.height;
    t.height = k.width;
    for (int i = 0; i < k.height; ++i)
        for (int j = 0; j < k.width; ++j) t.weights[static_cast<std::size_t>(j) * t.width + i] = k.at(i, j);
    return t;
}

// The folded convolution of bytes with 16-bit multiplies, folded along the rows: f is the folding of
// the kernel's transpose, so an input is a column of the window or the sum or difference of two, a
// response belongs to a kernel row, and a tap names the window row it falls on. Each plane row is
// folded and weighed once, whatever the number of outputs it serves (stages 1 and 2); its responses
// wait in a ring until the last output that needs them is summed (stage 3). Inputs go in pairs, one 32-bit
// lane holding inputs 2q and 2q + 1 of a column, so that one multiply-add weighs both. Unpacking the
// pairs leaves columns 4..7 and 12..15 of each block of 16 in its second half, an order every row
// shares; packing the outputs to bytes puts them back. The smallest responses, whose taps' sum fits 16
// bits, keep their rows in 16 bits: half the traffic through the second-level cache.
class FoldedRows {
public:
    explicit FoldedRows(FoldedKernel const& f, IntegerKernel const& k)
        : f_(f),
          pairs_(static_cast<int>((f.inputs.size() + 1) / 2)),
          ringRows_(ringRowsOf(f, k.height)),
          stripe_(stripeFor(f, ringRows_.back())),
          pairRows_(static_cast<std::size_t>(pairs_) * stripe_ / 8),
          ring_(static_cast<std::size_t>(ringRows_.back()) * stripe_ / 8),
          zeros_(static_cast<std::size_t>(stripe_) + 2 * f.ry + kBlock, 0),
          offsetSum_(k.offset * k.divisor),
          divisor_(k.divisor),
          halve_(f.scale / weightUnit(f) == 2),
          inFloat_(255 * k.sumAbs() + std::abs(std::int64_t{k.offset}) * k.divisor < (1 << 22) - 1),
          bytes_(quotientsAreBytes(k)) {
        signed_ = std::any_of(f.inputs.begin(), f.inputs.end(),
                              [](FoldedKernel::Input const& in) { return in.b >= 0 && in.sign < 0; });
        int const unit = weightUnit(f);
        narrow_ = narrowResponses(f, unit);
        for (FoldedKernel::Tap const& t : f.taps)
            if (t.sign > 0 && !narrow_[static_cast<std::size_t>(t.response)]) tapOrder_.push_back(t);
        plusTaps_ = tapOrder_.size();
        for (FoldedKernel::Tap const& t : f.taps)
            if (t.sign < 0 && !narrow_[static_cast<std::size_t>(t.response)]) tapOrder_.push_back(t);
        wideTaps_ = tapOrder_.size();
        for (FoldedKernel::Tap const& t : f.taps)
            if (narrow_[static_cast<std::size_t>(t.response)]) tapOrder_.push_back(t);
        // Each response's pairs that weigh anything, with both weights packed as the lanes hold them.
        for (int c = 0; c < f.responses; ++c) {
            Weighing w;
            w.response = c;
            for (int q = 0; q < pairs_; ++q) {
                int const lo = f.weight(c, 2 * q) / unit;
                int const hi = (2 * q + 1 < static_cast<int>(f.inputs.size()) ? f.weight(c, 2 * q + 1) : 0) / unit;
                if (lo == 0 && hi == 0) continue;
                w.pairs.push_back(q);
                w.weights.push_back(packPair(lo, hi));
            }
            weighings_.push_back(w);
        }
    }

    // The padded plane's rows as stored.
    struct StoredRows {
        unsigned char const* src;
        std::ptrdiff_t stride;
        unsigned char const* end;  // of the storage

        unsigned char const* row(int r, int x0, int) const { return src + r * stride + x0; }
        std::ptrdiff_t room(unsigned char const* from) const { return end - from; }
        std::size_t bytes(int height) const { return static_cast<std::size_t>(stride) * height; }
        // Where the span of row r from x0 lies, for fetching ahead.
        unsigned char const* ahead(int r, int x0) const { return src + r * stride + x0; }
    };

    // The rows of a plane padded by mirroring, built from the plane one span at a time in a buffer that
    // leaves room for whole blocks beyond it.
    struct MirroredRows {
        unsigned char const* src;
        std::ptrdiff_t stride;
        int width, height, rx, ry;
        unsigned char* buffer;

        unsigned char const* row(int r, int x0, int span) const {
            unsigned char const* line = src + mirrorIndex(r - ry, height) * stride;
            int const first = x0 - rx;  // the plane's column at the span's start
            int const inside = std::max(0, std::min(first + span, width) - std::max(first, 0));
            int j = 0;
            for (; j < span && first + j < 0; ++j) buffer[j] = line[mirrorIndex(first + j, width)];
            if (inside > 0) std::memcpy(buffer + j, line + first + j, static_cast<std::size_t>(inside));
            for (j += inside; j < span; ++j) buffer[j] = line[mirrorIndex(first + j, width)];
            return buffer;
        }
        std::ptrdiff_t room(unsigned char const*) const { return std::numeric_limits<std::ptrdiff_t>::max(); }
        std::size_t bytes(int) const { return static_cast<std::size_t>(stride) * height; }
        unsigned char const* ahead(int r, int x0) const {
            return src + mirrorIndex(r - ry, height) * stride + std::clamp(x0 - rx, 0, width - 1);
        }
    };

    [[QV_FOLDED_TARGET]] void run(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height,
                                  unsigned char* dst, std::ptrdiff_t dstStride) {
        run(StoredRows{src, srcStride, src + (height - 1) * srcStride + width}, width, height, dst, dstStride);
    }

    // src is a width x height plane read as if padded by mirroring with the kernel's radius.
    [[QV_FOLDED_TARGET]] void runMirrored(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height,
                                          unsigned char* dst, std::ptrdiff_t dstStride) {
        int const rx = f_.ry, ry = f_.rx;
        std::vector<unsigned char> buffer(static_cast<std::size_t>(stripe_ + 2 * rx + 2 * kBlock));
        run(MirroredRows{src, srcStride, width, height, rx, ry, buffer.data()}, width + 2 * rx, height + 2 * ry, dst,
            dstStride);
    }

private:
    // Over the rows of the padded width x height plane that `rows` gives.
    template <typename Rows>
    [[QV_FOLDED_TARGET]] void run(Rows const& source, int width, int height, unsigned char* dst,
                                  std::ptrdiff_t dstStride) {
        int const rx = f_.ry, ry = f_.rx;  // of the kernel, not of its transpose
        int const outWidth = width - 2 * rx;
        // Stripes of about equal width, so that no narrow one pays a whole pass over the rows.
        int const stripes = (outWidth + stripe_ - 1) / stripe_;
        int const stripe = std::min(stripe_, roundUp((outWidth + stripes - 1) / stripes, 32));
        std::vector<std::int32_t const*> rows(tapOrder_.size());
        std::vector<int> slot(static_cast<std::size_t>(f_.responses));  // of the current row in each ring
        // A plane beyond the second-level cache comes from further out, a row at a time: each row's span
        // is fetched two rows ahead, which the hardware does not guess at the start of every row.
        bool const fetch = source.bytes(height) > ringBudget();
        for (int x0 = 0; x0 < outWidth; x0 += stripe) {
            int const n = std::min(stripe, outWidth - x0), blocks = roundUp(n, kBlock);
            for (int r = 0; r < height; ++r) {
                for (int c = 0; c < f_.responses; ++c) {
                    std::size_t const i = static_cast<std::size_t>(c);
                    slot[i] = r == 0 || slot[i] + 1 == ringRows_[i + 1] - ringRows_[i] ? 0 : slot[i] + 1;
                }
                int const span = n + 2 * rx;
                unsigned char const* line = source.row(r, x0, span);
                if (fetch && r + 2 < height) {
                    char const* const next = reinterpret_cast<char const*>(source.ahead(r + 2, x0));
                    for (int c = 0; c < span; c += 64) _mm_prefetch(next + c, _MM_HINT_T0);
                    _mm_prefetch(next + span - 1, _MM_HINT_T0);
                }
                // Whole blocks of 16 bytes read from the window's last column stay inside the storage.
                std::ptrdiff_t const room = source.room(line + 2 * rx);
                int const whole =
                    static_cast<int>(std::clamp<std::ptrdiff_t>(room / kBlock, 0, blocks / kBlock)) * kBlock;
                if (signed_) pairUp<true>(line, whole, blocks, span);
                else pairUp<false>(line, whole, blocks, span);
                for (Weighing const& w : weighings_) weigh(w, slot[static_cast<std::size_t>(w.response)], blocks);
                int const y = r - 2 * ry;
                if (y < 0) continue;
                // A tap's row y + dx lies 2 ry - dx rows before the current one.
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    std::size_t const c = static_cast<std::size_t>(tapOrder_[i].response);
                    int const length = ringRows_[c + 1] - ringRows_[c];
                    int s = slot[c] - (2 * ry - tapOrder_[i].dx);
                    if (s < 0) s += length;
                    rows[i] = responseRow(static_cast<int>(c), s);
                }
                if (bytes_) sumTaps<true>(rows.data(), dst + y * dstStride + x0, n);
                else sumTaps<false>(rows.data(), dst + y * dstStride + x0, n);
            }
        }
    }

    static constexpr int kBlock = 16;

    struct alignas(32) Lanes {
        std::int32_t v[8];
    };
    struct Weighing {
        int response = 0;
        std::vector<int> pairs;
        std::vector<std::int32_t> weights;
    };

    // A symmetric kernel's folding doubles every weight: halved, the sums are the kernel's own and smaller.
    static int weightUnit(FoldedKernel const& f) {
        bool const even = std::all_of(f.weights.begin(), f.weights.end(), [](int w) { return w % 2 == 0; });
        return f.scale == 2 && even ? 2 : 1;
    }

    // The responses whose rows are kept in 16 bits: the smallest, as long as their taps' sum cannot pass
    // 65535. Such a response weighs only inputs that cannot be negative, with weights that are not, in
    // one group of pairs, and only adds to the outputs.
    static std::vector<bool> narrowResponses(FoldedKernel const& f, int unit) {
        std::vector<bool> narrow(static_cast<std::size_t>(f.responses), false);
        std::vector<std::pair<std::int64_t, int>> candidates;  // the bound of all its taps, the response
        for (int c = 0; c < f.responses; ++c) {
            std::int64_t bound = 0;
            int used = 0;
            bool fits = true;
            for (std::size_t m = 0; m < f.inputs.size(); ++m) {
                int const w = f.weight(c, static_cast<int>(m)) / unit;
                if (w == 0) continue;
                FoldedKernel::Input const& in = f.inputs[m];
                fits = fits && w > 0 && (in.b < 0 || in.sign > 0);
                bound += std::int64_t{w} * (in.b < 0 ? 255 : 510);
                used = static_cast<int>(m) / 2 + 1;
            }
            int taps = 0;
            for (FoldedKernel::Tap const& t : f.taps)
                if (t.response == c) {
                    ++taps;
                    fits = fits && t.sign > 0;
                }
            if (fits && used <= 4) candidates.emplace_back(bound * taps, c);
        }
        std::sort(candidates.begin(), candidates.end());
        std::int64_t total = 0;
        for (auto const& [bound, c] : candidates) {
            if (total + bound > 65535) break;
            total += bound;
            narrow[static_cast<std::size_t>(c)] = true;
        }
        return narrow;
    }

    // Where each response's ring starts, in rows, and their total last. A response of row s serves the
    // outputs of rows s - dx for its taps' dx; the last of them is summed once row s - dx + 2 ry is in,
    // so the ring keeps 2 ry + 1 - (its smallest dx) rows.
    static std::vector<int> ringRowsOf(FoldedKernel const& f, int height) {
        std::vector<int> starts(static_cast<std::size_t>(f.responses) + 1, 0);
        for (int c = 0; c < f.responses; ++c) {
            int lowest = height;
            for (FoldedKernel::Tap const& t : f.taps)
                if (t.response == c) lowest = std::min(lowest, t.dx);
            std::size_t const i = static_cast<std::size_t>(c);
            starts[i + 1] = starts[i] + std::max(height - lowest, 1);
        }
        return starts;
    }

    // Three quarters of the second-level cache (of 512 KiB where the system does not say), the rest
    // left to the rows read and written.
    static std::size_t ringBudget() {
        static std::size_t const budget = [] {
            long const l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
            return (l2 > 0 ? static_cast<std::size_t>(l2) : std::size_t{512} * 1024) / 4 * 3;
        }();
        return budget;
    }

    static int stripeFor(FoldedKernel const& f, int ringRows) {
        // The ring of responses and the pairs of one row in the second-level cache.
        std::size_t const perColumn =
            sizeof(std::int32_t) * (static_cast<std::size_t>(ringRows) + (f.inputs.size() + 1) / 2);
        std::size_t const columns = ringBudget() / std::max<std::size_t>(perColumn, 1);
        return static_cast<int>(std::clamp<std::size_t>(columns / 32 * 32, 32, 4096));
    }

    static std::int32_t packPair(int lo, int hi) {
        return static_cast<std::int32_t>(static_cast<std::uint16_t>(lo) |
                                         static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16);
    }

    // Row `slot` of response c's ring.
    std::int32_t* responseRow(int c, int slot) {
        return reinterpret_cast<std::int32_t*>(ring_.data()) +
               static_cast<std::size_t>(ringRows_[static_cast<std::size_t>(c)] + slot) * stripe_;
    }
    std::int32_t* pairRow(int q) {
        return reinterpret_cast<std::int32_t*>(pairRows_.data()) + static_cast<std::size_t>(q) * stripe_;
    }

    // Eight lanes from p, which the ring's and the pairs' alignment to 32 bytes allows to load whole.
    [[QV_FOLDED_TARGET, gnu::always_inline]] static __m256i load(std::int32_t const* p) {
        return _mm256_load_si256(reinterpret_cast<__m256i const*>(p));
    }

    // 16 bytes from p widened to 16 bits, or of a window's last block only the `count` left in it.
    template <bool Last>
    [[QV_FOLDED_TARGET, gnu::always_inline]] static __m256i widenedBytes(unsigned char const* p, int count) {
        if constexpr (Last) {
            alignas(16) unsigned char last[16] = {};
            if (count > 0) std::memcpy(last, p, static_cast<std::size_t>(std::min(count, 16)));
            return _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<__m128i const*>(last)));
        } else {
            return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(p)));
        }
    }

    // Every pair of inputs of one row, 16 columns at a time. An input is a + sign b, or a alone where
    // Paired[h] is false; a is a row of zeros for the missing partner of an odd input out.
    template <bool Signed, bool Last, bool Paired0, bool Paired1>
    [[QV_FOLDED_TARGET, gnu::always_inline]] static void pairBlocks(unsigned char const* const (&a)[2],
                                                                    unsigned char const* const (&b)[2],
                                                                    __m256i const (&sign)[2], std::int32_t* out,
                                                                    int x, int end, int columns,
                                                                    std::ptrdiff_t const (&ca)[2],
                                                                    std::ptrdiff_t const (&cb)[2]) {
        constexpr bool paired[2] = {Paired0, Paired1};
        for (; x < end; x += kBlock) {
            __m256i v[2];
            for (int h = 0; h < 2; ++h) {
                v[h] = widenedBytes<Last>(a[h] + x, static_cast<int>(columns - x - ca[h]));
                if (!paired[h]) continue;
                __m256i bb = widenedBytes<Last>(b[h] + x, static_cast<int>(columns - x - cb[h]));
                if constexpr (Signed) bb = _mm256_sign_epi16(bb, sign[h]);
                v[h] = _mm256_add_epi16(v[h], bb);
            }
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + x), _mm256_unpacklo_epi16(v[0], v[1]));
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + x + 8), _mm256_unpackhi_epi16(v[0], v[1]));
        }
    }

    // The whole blocks of a row's pair, then those that read only the window's columns.
    template <bool Signed, bool Paired0, bool Paired1>
    [[QV_FOLDED_TARGET, gnu::always_inline]] static void pairRowOf(unsigned char const* const (&a)[2],
                                                                   unsigned char const* const (&b)[2],
                                                                   __m256i const (&sign)[2], std::int32_t* out,
                                                                   int whole, int blocks, int columns,
                                                                   std::ptrdiff_t const (&ca)[2],
                                                                   std::ptrdiff_t const (&cb)[2]) {
        pairBlocks<Signed, false, Paired0, Paired1>(a, b, sign, out, 0, whole, columns, ca, cb);
        pairBlocks<Signed, true, Paired0, Paired1>(a, b, sign, out, whole, blocks, columns, ca, cb);
    }

    // Stage 1: the row's inputs in pairs, for the stripe's `blocks` columns; the blocks from `whole` on
    // read only the window's `columns`.
    template <bool Signed>
    [[QV_FOLDED_TARGET, gnu::always_inline]] void pairUp(unsigned char const* line, int whole, int blocks,
                                                          int columns) {
        unsigned char const* const zeros = zeros_.data();
        for (int q = 0; q < pairs_; ++q) {
            unsigned char const* a[2];
            unsigned char const* b[2];
            __m256i sign[2];
            std::ptrdiff_t ca[2], cb[2];  // the columns a and b start at, for the last blocks' counts
            bool paired[2];
            for (int h = 0; h < 2; ++h) {
                std::size_t const m = 2 * static_cast<std::size_t>(q) + h;
                a[h] = b[h] = zeros;
                ca[h] = cb[h] = 0;
                sign[h] = _mm256_set1_epi16(1);
                paired[h] = false;
                if (m >= f_.inputs.size()) continue;
                FoldedKernel::Input const& in = f_.inputs[m];
                a[h] = line + in.a;
                ca[h] = in.a;
                if (in.b >= 0) {
                    b[h] = line + in.b;
                    cb[h] = in.b;
                    sign[h] = _mm256_set1_epi16(static_cast<std::int16_t>(in.sign));
                    paired[h] = true;
                }
            }
            std::int32_t* const out = pairRow(q);
            if (paired[0] && paired[1]) pairRowOf<Signed, true, true>(a, b, sign, out, whole, blocks, columns, ca, cb);
            else if (paired[0]) pairRowOf<Signed, true, false>(a, b, sign, out, whole, blocks, columns, ca, cb);
            else if (paired[1]) pairRowOf<Signed, false, true>(a, b, sign, out, whole, blocks, columns, ca, cb);
            else pairRowOf<Signed, false, false>(a, b, sign, out, whole, blocks, columns, ca, cb);
        }
    }

    // Stage 2 for one response of a row: the sum of its pairs' multiply-adds, N pairs at a time whose
    // weights stay in registers; later groups add to what the first wrote.
    template <int N>
    [[QV_FOLDED_TARGET, gnu::always_inline]] void weighN(Weighing const& w, std::size_t first, std::int32_t* t,
                                                         bool accumulate, int blocks) {
        std::int32_t const* z[N];
        __m256i weight[N];
        for (int g = 0; g < N; ++g) {
            z[g] = pairRow(w.pairs[first + g]);
            weight[g] = _mm256_set1_epi32(w.weights[first + g]);
        }
        for (int x = 0; x < blocks; x += 8) {
            __m256i s = accumulate ? load(t + x) : _mm256_setzero_si256();
#pragma GCC unroll 4
            for (int g = 0; g < N; ++g)
                s = _mm256_add_epi32(s, _mm256_madd_epi16(load(z[g] + x), weight[g]));
            _mm256_store_si256(reinterpret_cast<__m256i*>(t + x), s);
        }
    }

    // Stage 2 for a narrow response: its N pairs' sums of 16 columns packed to 16 bits in place of the
    // 32-bit lanes, those of columns x .. x + 7 and x + 8 .. x + 15 interleaved by halves of 128 bits.
    template <int N>
    [[QV_FOLDED_TARGET, gnu::always_inline]] void weighNarrowN(Weighing const& w, std::int32_t* t, int blocks) {
        std::int32_t const* z[N];
        __m256i weight[N];
        for (int g = 0; g < N; ++g) {
            z[g] = pairRow(w.pairs[static_cast<std::size_t>(g)]);
            weight[g] = _mm256_set1_epi32(w.weights[static_cast<std::size_t>(g)]);
        }
        auto* const narrow = reinterpret_cast<std::uint16_t*>(t);
        for (int x = 0; x < blocks; x += kBlock) {
            __m256i a = _mm256_madd_epi16(load(z[0] + x), weight[0]);
            __m256i b = _mm256_madd_epi16(load(z[0] + x + 8), weight[0]);
#pragma GCC unroll 4
            for (int g = 1; g < N; ++g) {
                a = _mm256_add_epi32(a, _mm256_madd_epi16(load(z[g] + x), weight[g]));
                b = _mm256_add_epi32(b, _mm256_madd_epi16(load(z[g] + x + 8), weight[g]));
            }
            _mm256_store_si256(reinterpret_cast<__m256i*>(narrow + x), _mm256_packus_epi32(a, b));
        }
    }

    // The folding keeps only responses that weigh anything, so every one has a pair.
    [[QV_FOLDED_TARGET, gnu::always_inline]] void weigh(Weighing const& w, int slot, int blocks) {
        if (narrow_[static_cast<std::size_t>(w.response)]) {
            std::int32_t* const t = responseRow(w.response, slot);
            switch (w.pairs.size()) {
                case 1: weighNarrowN<1>(w, t, blocks); return;
                case 2: weighNarrowN<2>(w, t, blocks); return;
                case 3: weighNarrowN<3>(w, t, blocks); return;
                default: weighNarrowN<4>(w, t, blocks); return;
            }
        }
        std::int32_t* const t = responseRow(w.response, slot);
        std::size_t const count = w.pairs.size();
        for (std::size_t first = 0; first < count; first += 4) {
            bool const accumulate = first > 0;
            switch (std::min<std::size_t>(4, count - first)) {
                case 1: weighN<1>(w, first, t, accumulate, blocks); break;
                case 2: weighN<2>(w, first, t, accumulate, blocks); break;
                case 3: weighN<3>(w, first, t, accumulate, blocks); break;
                default: weighN<4>(w, first, t, accumulate, blocks); break;
            }
        }
    }

    // trunc(s / d + offset) is the truncating quotient of n = s + offset * d by d; n / d is a whole
    // number or at least 1/d away from one, so (n + 0.5 sign(n)) / d is at least 0.5/d away from a
    // whole number and truncates to the same quotient. Its product with the rounded reciprocal is off
    // by far less than that: in double for any int n, in float while |n| + 0.5 < 2^22 (relative
    // error 2^-23).
    [[QV_FOLDED_TARGET, gnu::always_inline]] static __m256i quotientsInFloat(__m256i n, __m256 inverse) {
        __m256 const x = _mm256_cvtepi32_ps(n);
        __m256 const half = _mm256_or_ps(_mm256_and_ps(x, _mm256_set1_ps(-0.0f)), _mm256_set1_ps(0.5f));
        return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(x, half), inverse));
    }
    [[QV_FOLDED_TARGET, gnu::always_inline]] static __m128i quotientsInDouble(__m128i n, __m256d inverse) {
        __m256d const x = _mm256_cvtepi32_pd(n);
        __m256d const half = _mm256_or_pd(_mm256_and_pd(x, _mm256_set1_pd(-0.0)), _mm256_set1_pd(0.5));
        return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_add_pd(x, half), inverse));
    }

    // Whether every quotient lies in 0 .. 255. Then it is that of the odd numerator 2n + 1 by 2d, which is
    // never a whole number and lies at least 1/(2d) from one. The numerator is exact in float below
    // 2^24, and its product with the rounded reciprocal, below 256, is off by less than 2^-15: less
    // than 1/(2d) while d < 2^14.
    static bool quotientsAreBytes(IntegerKernel const& k) {
        std::int64_t positive = 0, negative = 0;
        for (int w : k.weights) (w > 0 ? positive : negative) += w;
        std::int64_t const d = k.divisor, shift = std::int64_t{k.offset} * d;
        std::int64_t const lowest = 255 * negative + shift, highest = 255 * positive + shift;
        return d < (1 << 14) && lowest >= 0 && highest < 256 * d && 2 * highest + 1 < (1 << 24);
    }

    // Stage 3 over the rows of the taps in the order of tapOrder_, and the responses' bytes, 32 at a time;
    // with Bytes every quotient is known to be one.
    template <bool Bytes>
    [[QV_FOLDED_TARGET]] void sumTaps(std::int32_t const* const* rows, unsigned char* out, int n) {
        std::size_t const plus = plusTaps_, taps = wideTaps_, all = tapOrder_.size();
        __m256 const inverseFloat = _mm256_set1_ps(1.0f / static_cast<float>(divisor_));
        __m256d const inverse = _mm256_set1_pd(1.0 / divisor_);
        __m256i const offsetSum = _mm256_set1_epi32(offsetSum_);
        __m256i const lowByte = _mm256_set1_epi32(0xFF);
        __m256i const oddOffset = _mm256_set1_epi32(2 * offsetSum_ + 1);
        __m256 const inverseOfTwice = _mm256_set1_ps(1.0f / static_cast<float>(2 * divisor_));
        for (int o = 0; o < n; o += 32) {
            __m256i s[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                            _mm256_setzero_si256()};
            for (std::size_t i = 0; i < plus; ++i)
                for (int v = 0; v < 4; ++v)
                    s[v] = _mm256_add_epi32(s[v], load(rows[i] + o + 8 * v));
            for (std::size_t i = plus; i < taps; ++i)
                for (int v = 0; v < 4; ++v)
                    s[v] = _mm256_sub_epi32(s[v], load(rows[i] + o + 8 * v));
            if (taps < all) {
                // The narrow taps in 16 bits, which their sum fits; unpacking undoes the packing's interleave.
                __m256i n0 = _mm256_setzero_si256(), n1 = n0;
                for (std::size_t i = taps; i < all; ++i) {
                    auto const* narrow = reinterpret_cast<std::uint16_t const*>(rows[i]);
                    n0 = _mm256_add_epi16(n0, _mm256_load_si256(reinterpret_cast<__m256i const*>(narrow + o)));
                    n1 = _mm256_add_epi16(n1, _mm256_load_si256(reinterpret_cast<__m256i const*>(narrow + o + 16)));
                }
                __m256i const zero = _mm256_setzero_si256();
                s[0] = _mm256_add_epi32(s[0], _mm256_unpacklo_epi16(n0, zero));
                s[1] = _mm256_add_epi32(s[1], _mm256_unpackhi_epi16(n0, zero));
                s[2] = _mm256_add_epi32(s[2], _mm256_unpacklo_epi16(n1, zero));
                s[3] = _mm256_add_epi32(s[3], _mm256_unpackhi_epi16(n1, zero));
            }
            __m256i q[4];
            for (int v = 0; v < 4; ++v) {
                if constexpr (Bytes) {
                    // A folded sum not halved is twice the kernel's already.
                    __m256i const twice = halve_ ? s[v] : _mm256_add_epi32(s[v], s[v]);
                    __m256 const odd = _mm256_cvtepi32_ps(_mm256_add_epi32(twice, oddOffset));
                    q[v] = _mm256_cvttps_epi32(_mm256_mul_ps(odd, inverseOfTwice));
                } else {
                    // A folded sum is twice the kernel's, an even number.
                    __m256i const num = _mm256_add_epi32(halve_ ? _mm256_srai_epi32(s[v], 1) : s[v], offsetSum);
                    if (inFloat_) {
                        q[v] = quotientsInFloat(num, inverseFloat);
                    } else {
                        __m128i const lo = quotientsInDouble(_mm256_castsi256_si128(num), inverse);
                        __m128i const hi = quotientsInDouble(_mm256_extracti128_si256(num, 1), inverse);
                        q[v] = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
                    }
                    q[v] = _mm256_and_si256(q[v], lowByte);
                }
            }
            // Packing pairs of 32-bit halves within 128-bit lanes restores the columns' order in 16 bits.
            __m256i const bytes = _mm256_permute4x64_epi64(
                _mm256_packus_epi16(_mm256_packus_epi32(q[0], q[1]), _mm256_packus_epi32(q[2], q[3])), 0xD8);
            if (o + 32 <= n) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), bytes);
            } else {
                alignas(32) unsigned char last[32];
                _mm256_store_si256(reinterpret_cast<__m256i*>(last), bytes);
                std::memcpy(out + o, last, static_cast<std::size_t>(n - o));
            }
        }
    }

    FoldedKernel const& f_;
    int pairs_;
    std::vector<int> ringRows_;  // where each response's ring starts, in rows; the total last
    int stripe_;
    std::vector<FoldedKernel::Tap> tapOrder_;  // those to add, those to subtract, the narrow ones
    std::size_t plusTaps_ = 0;
    std::vector<Lanes> pairRows_;  // pairs x stripe
    std::vector<Lanes> ring_;      // responses x ring rows x stripe
    std::vector<unsigned char> zeros_;
    std::vector<Weighing> weighings_;
    std::int32_t offsetSum_, divisor_;
    bool halve_, inFloat_, bytes_, signed_ = false;
    std::vector<bool> narrow_;      // responses kept in 16 bits
    std::size_t wideTaps_ = 0;      // taps before the narrow ones
};

// Which vector path a byte kernel takes at the current level.
enum class BytePath { None, DotProducts, FoldedRows };

BytePath bytePathOf(IntegerKernel const& k, std::optional<FoldedKernel>& folded) {
    if (k.divisor <= 0 || !simdAtLeast(SimdLevel::Avx2)) return BytePath::None;
    if (simdByteDotProducts() && kernelFitsBytes(k) && byteSumsFitInt32(k)) return BytePath::DotProducts;
    folded = foldKernel(transposed(k));
    if (!folded->weightsFit16() || !byteSumsFitInt32(k, folded->scale)) return BytePath::None;
    return BytePath::FoldedRows;
}

}  // namespace

bool convolveBytesVector(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                         std::ptrdiff_t dstStride, IntegerKernel const& k) {
    std::optional<FoldedKernel> f;
    BytePath const path = bytePathOf(k, f);
    if (path == BytePath::None) return false;
    if (width - 2 * k.rx() <= 0 || height - 2 * k.ry() <= 0) return true;
    if (path == BytePath::DotProducts) convolveRowsDotProduct(src, srcStride, width, height, dst, dstStride, k);
    else FoldedRows(*f, k).run(src, srcStride, width, height, dst, dstStride);
    return true;
}

bool convolveMirroredBytesVector(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height,
                                 unsigned char* dst, std::ptrdiff_t dstStride, IntegerKernel const& k) {
    std::optional<FoldedKernel> f;
    if (bytePathOf(k, f) != BytePath::FoldedRows) return false;
    if (width > 0 && height > 0) FoldedRows(*f, k).runMirrored(src, srcStride, width, height, dst, dstStride);
    return true;
}

#pragma GCC diagnostic pop

#else

bool convolveBytesVector(unsigned char const*, std::ptrdiff_t, int, int, unsigned char*, std::ptrdiff_t,
                         IntegerKernel const&) {
    return false;
}

bool convolveMirroredBytesVector(unsigned char const*, std::ptrdiff_t, int, int, unsigned char*, std::ptrdiff_t,
                                 IntegerKernel const&) {
    return false;
}

#endif

}  // namespace quorvex::detail
