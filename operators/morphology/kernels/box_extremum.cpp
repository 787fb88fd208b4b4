/*
 * Computes box minima and maxima of byte planes, singly or as a pair of opposite passes, in
 * portable and AVX2 forms. The code here supplies the row pass and its buffers; separableExtremum
 * and separablePair drive it together with the column work. Short windows go through DoublingRows
 * on a padded row, while long ones in the AVX2 single pass go through transposed strips of 32
 * rows. The vector entries return false before writing any pixel when they decline, which leaves
 * the work to the caller.
 */
#include "operators/morphology/kernels/box_extremum.h"

#include <memory>

#include "imagemodel/cpu_dispatch.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The vector half needs both the intrinsics header and per-function target attributes, hence the
// test for architecture and compiler together.
#define QV_HAVE_AVX2_EXTREMUM 1
#endif

namespace quorvex::detail {

namespace {

// Portable single pass: the row pass works on one row at a time through a padded copy, and
// separableExtremum combines those rows vertically.
template <Extremum E>
void boxExtremumLanes(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, unsigned char* dst,
                      std::ptrdiff_t dstStride, BoxReach const& rx, BoxReach const& ry,
                      RowFinish<unsigned char> const& finish) {
    using Ops = LaneExtremum<PortableLane<E>>;
    // The pad holds a full row, the window's length and the slack that the lane operations ask for
    // beyond the end.
    std::vector<unsigned char> pad(static_cast<std::size_t>(width) + static_cast<std::size_t>(rx.length()) +
                                   Ops::slack);
    DoublingRows<Ops, unsigned char> rows{src, srcStride, width, rx, pad.data()};
    separableExtremum<Ops, unsigned char>(width, height, dst, dstStride, rx, ry, 1, rows, finish);
}

// Both passes use one padded row: a row pass runs to its end before another begins.
template <Extremum E>
void boxPairLanes(unsigned char const* src, int width, int height, unsigned char* mid, BoxReach const& rx,
                  BoxReach const& ry, RowFinish<unsigned char> const& finish) {
    // The second pass uses the opposite extremum, so Minimum first gives an opening and Maximum
    // first a closing.
    constexpr Extremum other = E == Extremum::Minimum ? Extremum::Maximum : Extremum::Minimum;
    using First = LaneExtremum<PortableLane<E>>;
    using Second = LaneExtremum<PortableLane<other>>;
    std::vector<unsigned char> pad(static_cast<std::size_t>(width) + static_cast<std::size_t>(rx.length()) +
                                   First::slack);
    DoublingRows<First, unsigned char> firstRows{src, width, width, rx, pad.data()};
    // This pass reads the rows that the first one leaves in mid, so it depends on separablePair to
    // have them finished before they are asked for.
    DoublingRows<Second, unsigned char> midRows{mid, width, width, rx, pad.data()};
    separablePair<First, Second>(width, height, mid, rx, ry, 1, firstRows, midRows, finish);
}

// Declared ahead because the dispatcher below calls it, while its body depends on which branch of
// the later #ifdef is compiled.
bool boxExtremumPairBytesVector(unsigned char const* src, int width, int height, unsigned char* mid, BoxReach const& rx,
                                BoxReach const& ry, Extremum first, RowFinish<unsigned char> const& finish);

}  // namespace

// Returns false only when the vector form declines; mid is then untouched and the caller can still
// make two separate passes. The portable form takes any window length.
bool boxExtremumPairBytes(unsigned char const* src, int width, int height, unsigned char* mid, BoxReach const& rx,
                          BoxReach const& ry, Extremum first, RowFinish<unsigned char> const& finish) {
    if (simdAtLeast(SimdLevel::Avx2)) return boxExtremumPairBytesVector(src, width, height, mid, rx, ry, first, finish);
    if (first == Extremum::Minimum) boxPairLanes<Extremum::Minimum>(src, width, height, mid, rx, ry, finish);
    else boxPairLanes<Extremum::Maximum>(src, width, height, mid, rx, ry, finish);
    return true;
}

void boxExtremumBytesPortable(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height,
                              unsigned char* dst, std::ptrdiff_t dstStride, BoxReach const& rx, BoxReach const& ry,
                              Extremum kind, RowFinish<unsigned char> const& finish) {
    // The runtime kind turns into a template argument here, so each extremum gets its own compiled
    // loops instead of a test per pixel.
    if (kind == Extremum::Minimum)
        boxExtremumLanes<Extremum::Minimum>(src, srcStride, width, height, dst, dstStride, rx, ry, finish);
    else boxExtremumLanes<Extremum::Maximum>(src, srcStride, width, height, dst, dstStride, rx, ry, finish);
}

#ifdef QV_HAVE_AVX2_EXTREMUM

namespace {

// Permits AVX2 instructions in the marked functions alone, while the rest of the file keeps the
// build's baseline. They may therefore run only after simdAtLeast has confirmed the level.
#define QV_AVX2_BODY gnu::target("avx2")

[[QV_AVX2_BODY]] inline __m256i load32(unsigned char const* p) {
    // The unaligned form is needed because rows and windows start at arbitrary byte addresses.
    return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p));
}
[[QV_AVX2_BODY]] inline void store32(unsigned char* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// 32 neighbouring bytes in one register.
template <Extremum E>
struct Avx2Lane {
    using Value = __m256i;
    static constexpr Extremum kind = E;
    static constexpr int width = 32;
    [[QV_AVX2_BODY]] static void load(__m256i& v, unsigned char const* p) { v = load32(p); }
    [[QV_AVX2_BODY]] static void store(unsigned char* p, __m256i const& v) { store32(p, v); }
    [[QV_AVX2_BODY]] static void pick(__m256i& out, __m256i const& a, __m256i const& b) {
        // The comparison must be the unsigned one: in a signed comparison a pixel of 200 would
        // count as negative and rank below 100.
        if constexpr (E == Extremum::Minimum) out = _mm256_min_epu8(a, b);
        else out = _mm256_max_epu8(a, b);
    }
};

template <Extremum E>
using VectorExtremum = LaneExtremum<Avx2Lane<E>>;

// One stage of the in-lane transpose: registers `distance` apart exchange units of `bits`, low
// units into the first, high units into the second.
template <int bits, int distance>
[[QV_AVX2_BODY]] inline void interleaveStage(__m256i* r) {
#pragma GCC unroll 16
    for (int q = 0; q < 16; ++q) {
        // Visits only the lower register of each pair. With distance 2, q takes 0, 1, 4, 5, 8, 9,
        // 12 and 13, and the partners 2, 3, 6, 7 and so on are reached as q + distance.
        if ((q & distance) != 0) continue;
        __m256i lo, hi;
        if constexpr (bits == 8) {
            lo = _mm256_unpacklo_epi8(r[q], r[q + distance]);
            hi = _mm256_unpackhi_epi8(r[q], r[q + distance]);
        } else if constexpr (bits == 16) {
            lo = _mm256_unpacklo_epi16(r[q], r[q + distance]);
            hi = _mm256_unpackhi_epi16(r[q], r[q + distance]);
        } else if constexpr (bits == 32) {
            lo = _mm256_unpacklo_epi32(r[q], r[q + distance]);
            hi = _mm256_unpackhi_epi32(r[q], r[q + distance]);
        } else {
            lo = _mm256_unpacklo_epi64(r[q], r[q + distance]);
            hi = _mm256_unpackhi_epi64(r[q], r[q + distance]);
        }
        // Written back only after both halves are computed, since each half reads both registers.
        r[q] = lo;
        r[q + distance] = hi;
    }
}

// Transposes the 16 x 16 byte matrix in each 128-bit lane of r[0..15]. Each stage interleaves pairs
// of registers one unit wider than the last; afterwards column c sits in register bitReversed4(c).
[[QV_AVX2_BODY]] inline void transposeLanes16(__m256i* r) {
    interleaveStage<8, 1>(r);
    interleaveStage<16, 2>(r);
    interleaveStage<32, 4>(r);
    interleaveStage<64, 8>(r);
}

// Reverses the four bits of c: 1 gives 8, 3 gives 12, and 6 stays 6. The first stage splits
// columns by their highest bit but places them by the lowest register bit, and the later stages
// continue that way, which causes the reversal.
constexpr int bitReversed4(int c) { return ((c & 1) << 3) | ((c & 2) << 1) | ((c & 4) >> 1) | ((c & 8) >> 3); }

// r[i] holds row i of a 32 x 32 byte tile; afterwards r[c] holds column c.
[[QV_AVX2_BODY]] inline void transposeTile(__m256i* r) {
    __m256i left[16], right[16];  // columns 0..15 and 16..31, rows 0..15 in the low lane, 16..31 in the high
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        // The unpack instructions never cross a 128-bit lane, so halves are regrouped first: 0x20
        // joins the low halves of rows i and i + 16, 0x31 their high halves.
        left[i] = _mm256_permute2x128_si256(r[i], r[i + 16], 0x20);
        right[i] = _mm256_permute2x128_si256(r[i], r[i + 16], 0x31);
    }
    transposeLanes16(left);
    transposeLanes16(right);
#pragma GCC unroll 16
    for (int c = 0; c < 16; ++c) {
        // Undoes the reversed register order. Reading from left and right, not from r itself,
        // means no column is overwritten before it is used.
        r[c] = left[bitReversed4(c)];
        r[c + 16] = right[bitReversed4(c)];
    }
}

// The row pass of longer windows, 32 rows at a time: the strip is transposed so that a row becomes
// a column of 32 bytes, the running extremum runs down those columns a register at a time, and the
// strip is turned back. A strip at the bottom repeats its last row to fill the 32; only real rows are
// written. `across` and `result` hold width x 32 bytes, `held` the window's length in registers.
template <Extremum E, typename Slot>
[[QV_AVX2_BODY]] void rowStrip(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height, int y0,
                               int real, Slot const& slot, BoxReach const& rx, unsigned char* across,
                               unsigned char* result, __m256i* held, unsigned char const* neutral) {
    // Columns that fill whole tiles; a width of 100 gives 96 here and leaves 4 for the scalar
    // loops.
    int const tiles = width / 32 * 32;
    unsigned char const* in[32];
    unsigned char* out[32];
    for (int i = 0; i < 32; ++i) {
        // With height 40 and y0 = 32, entries 0 to 7 are rows 32 to 39 and the other 24 repeat row
        // 39. Clamping keeps the reads inside the plane.
        in[i] = src + std::min(y0 + i, height - 1) * srcStride;
        // Slots are requested for real rows only; the null entries are never dereferenced, as both
        // write loops stop at real.
        out[i] = i < real ? slot(y0 + i) : nullptr;
    }
    __m256i r[32];
    for (int x0 = 0; x0 < tiles; x0 += 32) {
#pragma GCC unroll 32
        for (int i = 0; i < 32; ++i) r[i] = load32(in[i] + x0);
        transposeTile(r);
#pragma GCC unroll 32
        // From here on, byte i of group x in across is pixel x of row y0 + i.
        for (int i = 0; i < 32; ++i) store32(across + (x0 + i) * 32, r[i]);
    }
    // The leftover columns are copied bytewise into the same layout, because a 32-byte load there
    // would run past the row's end.
    for (int x = tiles; x < width; ++x)
        for (int i = 0; i < 32; ++i) across[x * 32 + i] = in[i][x];

    ValueLine<VectorExtremum<E>, unsigned char> line{across, 32, width, result, 32, held, neutral};
    // One step along the line handles 32 image rows at once. The van Herk method keeps the
    // comparisons per position roughly constant however long the window is, which is what repays
    // the two transpositions.
    vanHerkWalk(line, width, rx.before, rx.after);

    for (int x0 = 0; x0 < tiles; x0 += 32) {
#pragma GCC unroll 32
        for (int i = 0; i < 32; ++i) r[i] = load32(result + (x0 + i) * 32);
        transposeTile(r);
        // The full 32-byte store stays within the row, since x0 + 32 never exceeds tiles.
        for (int i = 0; i < real; ++i) store32(out[i] + x0, r[i]);
    }
    for (int x = tiles; x < width; ++x)
        for (int i = 0; i < real; ++i) out[i][x] = result[x * 32 + i];
}

// Flattening pulls the generic templates into this function, so that they too are compiled with
// AVX2 and can inline the lane operations, instead of making a call for each register.
template <Extremum E>
[[QV_AVX2_BODY, gnu::flatten]] void boxExtremumVector(unsigned char const* src, std::ptrdiff_t srcStride, int width,
                                                      int height, unsigned char* dst, std::ptrdiff_t dstStride,
                                                      BoxReach const& rx, BoxReach const& ry,
                                                      RowFinish<unsigned char> const& finish, unsigned char* work,
                                                      __m256i* held) {
    using Ops = VectorExtremum<E>;
    unsigned char const* neutral = work;  // 32 neutral bytes, then the row pass's own buffers
    unsigned char* buffers = work + 32;
    // This test must agree with the one that sizes the work buffer in boxExtremumBytesVector,
    // because the two branches need different amounts.
    if (rx.length() <= kDoublingWindow) {
        DoublingRows<Ops, unsigned char> rows{src, srcStride, width, rx, buffers};
        separableExtremum<Ops, unsigned char>(width, height, dst, dstStride, rx, ry, 1, rows, finish);
    } else {
        // Bytes in one transposed strip. The input strip comes first in buffers and the result
        // strip directly after it, together the 64 bytes per column that were allocated.
        std::ptrdiff_t const strip = std::ptrdiff_t{32} * width;
        auto rowPass = [&](std::int64_t first, std::int64_t count, auto const& slot) {
            rowStrip<E>(src, srcStride, width, height, static_cast<int>(first), static_cast<int>(count), slot, rx,
                        buffers, buffers + strip, held, neutral);
        };
        // The 32 sets how many rows a row pass may be given at once, matching the height of a
        // strip; the doubling pass above takes 1.
        separableExtremum<Ops, unsigned char>(width, height, dst, dstStride, rx, ry, 32, rowPass, finish);
    }
}

// AVX2 counterpart of boxPairLanes, with the one pad supplied by the caller and shared by both row
// passes.
template <Extremum E>
[[QV_AVX2_BODY, gnu::flatten]] void boxPairVector(unsigned char const* src, int width, int height, unsigned char* mid,
                                                  BoxReach const& rx, BoxReach const& ry,
                                                  RowFinish<unsigned char> const& finish, unsigned char* pad) {
    constexpr Extremum other = E == Extremum::Minimum ? Extremum::Maximum : Extremum::Minimum;
    DoublingRows<VectorExtremum<E>, unsigned char> firstRows{src, width, width, rx, pad};
    DoublingRows<VectorExtremum<other>, unsigned char> midRows{mid, width, width, rx, pad};
    separablePair<VectorExtremum<E>, VectorExtremum<other>>(width, height, mid, rx, ry, 1, firstRows, midRows, finish);
}

// Windows up to the doubling's; longer ones are left to two passes one after the other.
bool boxExtremumPairBytesVector(unsigned char const* src, int width, int height, unsigned char* mid, BoxReach const& rx,
                                BoxReach const& ry, Extremum first, RowFinish<unsigned char> const& finish) {
    if (rx.length() > kDoublingWindow) return false;
    // Sized for the longest window accepted above, not for the actual one, with 64 bytes to spare
    // for whole-register access at the end.
    std::unique_ptr<unsigned char[]> pad(new unsigned char[static_cast<std::size_t>(width) + kDoublingWindow + 64]);
    if (first == Extremum::Minimum) boxPairVector<Extremum::Minimum>(src, width, height, mid, rx, ry, finish, pad.get());
    else boxPairVector<Extremum::Maximum>(src, width, height, mid, rx, ry, finish, pad.get());
    return true;
}

}  // namespace

bool boxExtremumBytesVector(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height,
                            unsigned char* dst, std::ptrdiff_t dstStride, BoxReach const& rx, BoxReach const& ry,
                            Extremum kind, RowFinish<unsigned char> const& finish) {
    // Checked before anything is allocated or any AVX2 function is entered; false tells the caller
    // that dst has not been written.
    if (!simdAtLeast(SimdLevel::Avx2)) return false;
    // 32 neutral bytes, then the padded row of the doubling or the two transposed strips.
    std::size_t const w = static_cast<std::size_t>(width);
    std::size_t const work = 32 + (rx.length() <= kDoublingWindow ? w + kDoublingWindow + 64 : 64 * w);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[work]);
    // These bytes can never win: 255 loses every minimum to a smaller pixel, and 0 every maximum
    // to a larger one.
    std::memset(buffer.get(), kind == Extremum::Minimum ? 255 : 0, 32);
    // Suffix extrema of the strips, in 32-byte aligned slots.
    std::size_t room = 32 * (static_cast<std::size_t>(rx.length()) + 1);
    std::unique_ptr<unsigned char[]> spill(new unsigned char[room]);
    void* slots = spill.get();
    // The buffer has one slot more than needed, so moving the start up to a 32-byte boundary, at
    // most 31 bytes, still leaves the window's full length. For a length of 33, 1088 bytes are
    // allocated and 1056 requested. The memory stays owned by spill; held only points into it.
    auto* held = static_cast<__m256i*>(std::align(32, room - 32, slots, room));
    if (kind == Extremum::Minimum)
        boxExtremumVector<Extremum::Minimum>(src, srcStride, width, height, dst, dstStride, rx, ry, finish, buffer.get(),
                                             held);
    else
        boxExtremumVector<Extremum::Maximum>(src, srcStride, width, height, dst, dstStride, rx, ry, finish, buffer.get(),
                                             held);
    return true;
}

#else

namespace {

bool boxExtremumPairBytesVector(unsigned char const*, int, int, unsigned char*, BoxReach const&, BoxReach const&,
                                Extremum, RowFinish<unsigned char> const&) {
    return false;
}

}  // namespace

bool boxExtremumBytesVector(unsigned char const*, std::ptrdiff_t, int, int, unsigned char*, std::ptrdiff_t,
                            BoxReach const&, BoxReach const&, Extremum, RowFinish<unsigned char> const&) {
    // Always declining lets callers keep a single code path and take the portable function on such
    // builds.
    return false;
}

#endif

}  // namespace quorvex::detail
