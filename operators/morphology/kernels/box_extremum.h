#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "imagemodel/portable_lanes.h"

namespace quorvex {

enum class Extremum { Minimum, Maximum };

// What a caller does with each row of a result as soon as the row is final (once each, in order),
// while it is still in cache: apply(context, y, row). One call a row, so a pointer to a function.
template <typename T>
struct RowFinish {
    void (*apply)(void* context, std::int64_t y, T* row) = nullptr;
    void* context = nullptr;
};

namespace detail {

// One value of T at a time in plain code. Results come back through a reference, so that vector
// siblings of this interface pass no vector by value through code built for the base instruction set.
template <typename T, Extremum E>
struct PlainExtremum {
    using Value = T;
    using Plain = PlainExtremum;
    static constexpr T neutral =
        E == Extremum::Minimum ? std::numeric_limits<T>::max() : std::numeric_limits<T>::lowest();
    static void load(T& v, T const* p) { v = *p; }
    static void store(T* p, T const& v) { *p = v; }
    static void pick(T& out, T const& a, T const& b) {
        if constexpr (E == Extremum::Minimum) out = b < a ? b : a;
        else out = a < b ? b : a;
    }
    // out[i] = pick(a[i], b[i]) for i < len; out may be a or b.
    static void combine(T* out, T const* a, T const* b, int len) {
        for (int i = 0; i < len; ++i) pick(out[i], a[i], b[i]);
    }
    // run[i] = pick(run[i], in[i]); out[i] = pick(held[i], run[i]), or run[i] without held, where
    // run is then not needed any more and may be left as it was.
    static void advance(T* run, T const* in, T const* held, T* out, int len) {
        if (held == nullptr) {
            combine(out, run, in, len);
            return;
        }
        for (int i = 0; i < len; ++i) {
            pick(run[i], run[i], in[i]);
            pick(out[i], held[i], run[i]);
        }
    }
    // out[i] = pick of v[i], v[i + near], v[i + far] and v[i + far + near] for i < len; out apart from v.
    static void combineRuns(T* out, T const* v, int near, int far, int len) {
        for (int i = 0; i < len; ++i) {
            T a, b;
            pick(a, v[i], v[i + near]);
            pick(b, v[i + far], v[i + far + near]);
            pick(out[i], a, b);
        }
    }
    // out[i] = pick of v[i], v[i + near] and v[i + far] for i < len; out apart from v.
    static void combineThree(T* out, T const* v, int near, int far, int len) {
        for (int i = 0; i < len; ++i) {
            T a;
            pick(a, v[i], v[i + near]);
            pick(out[i], a, v[i + far]);
        }
    }
    // v[i] = pick(v[i], v[i + shift]) for i < count, from the left; writes nothing past count.
    static constexpr int slack = 0;
    static void pickShifted(T* v, int shift, int count) { combine(v, v, v + shift, count); }
};

// Rows of bytes a vector at a time, from a Lane that handles one vector as PlainExtremum handles one
// value (Value, load, store, pick) and names its `width` and `kind`. Rows shorter than a vector take
// the plain loops. A row whose length is not a multiple of the width ends with a vector that overlaps
// the one before: the extremum is idempotent, so values taken twice, even from an output that is also
// an operand, come out the same.
template <typename Lane>
struct LaneExtremum : Lane {
    using Value = typename Lane::Value;
    using Plain = PlainExtremum<unsigned char, Lane::kind>;
    static constexpr int width = Lane::width;
    static constexpr unsigned char neutral = Plain::neutral;

    // out[at] = pick(a[at], b[at]) for one vector at `at`.
    static void combineAt(unsigned char* out, unsigned char const* a, unsigned char const* b, int at) {
        Value x, y;
        Lane::load(x, a + at);
        Lane::load(y, b + at);
        Lane::pick(x, x, y);
        Lane::store(out + at, x);
    }
    // Whole vectors over len >= width values, the last one overlapping the one before. Unrolled:
    // each vector is a handful of instructions, so that the loop's own counting would otherwise cost
    // as much.
    template <typename At>
    static void sweep(int len, At at) {
        int i = 0;
#pragma GCC unroll 4
        for (; i + width <= len; i += width) at(i);
        if (i < len) at(len - width);
    }
    static void combine(unsigned char* out, unsigned char const* a, unsigned char const* b, int len) {
        if (len < width) {
            Plain::combine(out, a, b, len);
            return;
        }
        sweep(len, [&](int at) { combineAt(out, a, b, at); });
    }
    static void advanceAt(unsigned char* run, unsigned char const* in, unsigned char const* held, unsigned char* out,
                          int at) {
        Value r, v;
        Lane::load(r, run + at);
        Lane::load(v, in + at);
        Lane::pick(r, r, v);
        Lane::store(run + at, r);
        Lane::load(v, held + at);
        Lane::pick(v, v, r);
        Lane::store(out + at, v);
    }
    static void advance(unsigned char* run, unsigned char const* in, unsigned char const* held, unsigned char* out,
                        int len) {
        if (held == nullptr || len < width) {
            Plain::advance(run, in, held, out, len);
            return;
        }
        sweep(len, [&](int at) { advanceAt(run, in, held, out, at); });
    }
    static void combineRunsAt(unsigned char* out, unsigned char const* v, int near, int far, int at) {
        Value a, b, c, d;
        Lane::load(a, v + at);
        Lane::load(b, v + at + near);
        Lane::load(c, v + at + far);
        Lane::load(d, v + at + far + near);
        Lane::pick(a, a, b);
        Lane::pick(c, c, d);
        Lane::pick(a, a, c);
        Lane::store(out + at, a);
    }
    static void combineRuns(unsigned char* out, unsigned char const* v, int near, int far, int len) {
        if (len < width) {
            Plain::combineRuns(out, v, near, far, len);
            return;
        }
        sweep(len, [&](int at) { combineRunsAt(out, v, near, far, at); });
    }
    static void combineThreeAt(unsigned char* out, unsigned char const* v, int near, int far, int at) {
        Value a, b, c;
        Lane::load(a, v + at);
        Lane::load(b, v + at + near);
        Lane::load(c, v + at + far);
        Lane::pick(a, a, b);
        Lane::pick(a, a, c);
        Lane::store(out + at, a);
    }
    static void combineThree(unsigned char* out, unsigned char const* v, int near, int far, int len) {
        if (len < width) {
            Plain::combineThree(out, v, near, far, len);
            return;
        }
        sweep(len, [&](int at) { combineThreeAt(out, v, near, far, at); });
    }
    // v[i] = pick(v[i], v[i + shift]) for i < count, from the left, whole vectors: up to width - 1
    // values past count are written, and read up to width - 1 + shift past it.
    static constexpr int slack = 2 * width;
    static void pickShifted(unsigned char* v, int shift, int count) {
#pragma GCC unroll 4
        for (int k = 0; k < count; k += width) combineAt(v, v, v + shift, k);
    }
};

// Sixteen bytes in a vector of the baseline instruction set, in the compiler's vector extension.
template <Extremum E>
struct PortableLane {
    using Value = lanes::U8x16;
    static constexpr Extremum kind = E;
    static constexpr int width = 16;
    static void load(Value& v, unsigned char const* p) { v = lanes::load<Value>(p); }
    static void store(unsigned char* p, Value const& v) { lanes::store(p, v); }
    static void pick(Value& out, Value const& a, Value const& b) {
        if constexpr (E == Extremum::Minimum) out = b < a ? b : a;
        else out = a < b ? b : a;
    }
};

// The block walk of the van Herk / Gil-Werman running extremum: value y of a sequence of n becomes
// the extremum of values y - before .. y + after, those outside 0 .. n - 1 left out. The sequence,
// shifted by `before`, is cut into blocks of the window's length w; a window then spans the tail of
// one block and the head of the next, so one suffix and one prefix extremum give it: three
// comparisons per value whatever w. `line` holds the values and does the work; the indices it gets
// are positions in the sequence, one outside 0 .. n - 1 standing for the neutral value:
//   suffix(j, last, i): held j = value i, or pick(value i, held j + 1) unless last;
//   first(): output 0 = held 0;
//   advance(i, first, y, j): run = value i, or pick(run, value i) unless first; then
//     output y = pick(held j, run), or run alone for j < 0;
//   copy(y): output y = value y.
// Values are asked for in an order whose positions never fall more than w below the highest asked
// so far, so a line may compute them lazily and keep only the last w + 1.
// The walk goes an output at a time, so that another walk can take its outputs as they come.
template <typename Line>
class VanHerkWalk {
public:
    VanHerkWalk(Line& line, int n, int before, int after)
        : line_(line), n_(n), before_(before), w_(std::int64_t{before} + after + 1) {}

    // Makes the next output; false once there is none left.
    bool step() {
        if (y_ >= n_) return false;
        if (w_ == 1) {
            line_.copy(y_++);
            return true;
        }
        if (!suffixed_) {
            for (std::int64_t j = w_ - 1; j >= 0; --j) line_.suffix(j, j == w_ - 1, start_ + j - before_);
            suffixed_ = true;
            if (start_ == 0) {
                line_.first();
                y_ = 1;
                return true;
            }
        }
        // Output y is start + j + 1; the last window of the block is exactly the next block.
        std::int64_t const next = start_ + w_;
        line_.advance(next + j_ - before_, j_ == 0, y_, j_ < w_ - 1 ? j_ + 1 : -1);
        ++y_;
        if (++j_ == w_) {
            start_ = next;
            j_ = 0;
            suffixed_ = false;
        }
        return true;
    }

private:
    Line& line_;
    std::int64_t n_, before_, w_;
    std::int64_t start_ = 0, j_ = 0, y_ = 0;
    bool suffixed_ = false;
};

template <typename Line>
void vanHerkWalk(Line& line, int n, int before, int after) {
    VanHerkWalk<Line> walk(line, n, before, after);
    while (walk.step()) {
    }
}

// A sequence of single values (Ops::Value, value i at src + i * step), the suffix extrema spilled to
// `held` (room for the window's length) and the current ones kept apart, so that the chains of
// comparisons stay in registers. dst must not overlap src.
template <typename Ops, typename T>
struct ValueLine {
    using V = typename Ops::Value;
    T const* src;
    std::ptrdiff_t step;
    int n;
    T* dst;
    std::ptrdiff_t dstStep;
    V* held;
    T const* neutral;  // one value's worth of Ops::neutral
    V h{}, run{};

    T const* at(std::int64_t i) const { return i >= 0 && i < n ? src + i * step : neutral; }
    void suffix(std::int64_t j, bool last, std::int64_t i) {
        V v;
        Ops::load(v, at(i));
        if (last) h = v;
        else Ops::pick(h, v, h);
        held[j] = h;
    }
    void first() { Ops::store(dst, held[0]); }
    void advance(std::int64_t i, bool first, std::int64_t y, std::int64_t j) {
        V v;
        Ops::load(v, at(i));
        if (first) run = v;
        else Ops::pick(run, run, v);
        T* out = dst + y * dstStep;
        if (j < 0) {
            Ops::store(out, run);
        } else {
            Ops::pick(v, held[j], run);
            Ops::store(out, v);
        }
    }
    void copy(std::int64_t y) {
        V v;
        Ops::load(v, src + y * step);
        Ops::store(dst + y * dstStep, v);
    }
};

// Rows made on demand into a ring of `slots` rows: produce(first, count, slot) makes rows first ..
// first + count - 1 (count = min(batch, n - first)), row i into slot(i). Rows come in order, each
// once.
template <typename T, typename Produce>
struct RingRows {
    T* ring;
    std::ptrdiff_t len;
    std::int64_t slots, batch, n;
    Produce produce;
    std::int64_t made = 0;

    T* slot(std::int64_t i) const { return ring + (i % slots) * len; }
    T const* row(std::int64_t i) {
        while (i >= made) {
            std::int64_t const count = std::min(batch, n - made);
            produce(made, count, [this](std::int64_t k) { return slot(k); });
            made += count;
        }
        return slot(i);
    }
};

// A sequence of whole rows of `len` values, rows.row(i) for i in 0 .. n - 1, combined row by row:
// the running extremum down the columns of a plane in memory order. `held` holds the window's length
// in rows, `run` and `neutral` one row each. dst must not overlap rows the source still reads. Each
// output row, once written, goes to complete(y).
template <typename Ops, typename T, typename Rows, typename Complete>
struct RowLine {
    Rows& rows;
    int n, len;
    T* dst;
    std::ptrdiff_t dstStride;
    T* held;
    T* run;
    T const* neutral;
    Complete& complete;

    std::size_t bytes() const { return static_cast<std::size_t>(len) * sizeof(T); }
    T const* at(std::int64_t i) const { return i >= 0 && i < n ? rows.row(i) : neutral; }
    T* heldRow(std::int64_t j) const { return held + j * len; }
    void suffix(std::int64_t j, bool last, std::int64_t i) {
        if (last) std::memcpy(heldRow(j), at(i), bytes());
        else Ops::combine(heldRow(j), at(i), heldRow(j + 1), len);
    }
    void first() {
        std::memcpy(dst, heldRow(0), bytes());
        complete(0);
    }
    void advance(std::int64_t i, bool first, std::int64_t y, std::int64_t j) {
        T* out = dst + y * dstStride;
        if (first) {
            std::memcpy(run, at(i), bytes());
            Ops::combine(out, heldRow(j), run, len);
        } else {
            Ops::advance(run, at(i), j < 0 ? nullptr : heldRow(j), out, len);
        }
        complete(y);
    }
    void copy(std::int64_t y) {
        std::memcpy(dst + y * dstStride, rows.row(y), bytes());
        complete(y);
    }
};

// How far a box side reaches before and after its pixel. An odd side 2r + 1 reaches r both ways;
// an even side 2r reaches r before and r - 1 after, except at the first pixel, whose window also
// takes the pixel r after (see RowCompletion). Reaches beyond the line are cut to n - 1: the window is
// clipped to the line anyway, so any window side is valid.
struct BoxReach {
    int before, after;
    bool widerFirst;  // the first pixel's window is one longer after it
    BoxReach(int side, int n)
        : before(std::min(side / 2, n - 1)),
          after(std::min(side - 1 - side / 2, n - 1)),
          widerFirst(side % 2 == 0 && n >= 2) {}
    int length() const { return before + after + 1; }
};

// Makes output row y of the column pass final and hands it to the finish. The first pixel of an even
// side takes the window [-r, r], clipped [0, r]; that is the window of the second pixel, [1 - r, r].
// So the first column is a copy of the second, and the first row a copy of the second, made (and
// finished) once the second is.
template <typename T>
struct RowCompletion {
    BoxReach const& rx;
    BoxReach const& ry;
    T* dst;
    std::ptrdiff_t dstStride;
    int width;
    RowFinish<T> const& finish;

    void operator()(std::int64_t y) const {
        T* row = dst + y * dstStride;
        if (rx.widerFirst) row[0] = row[1];
        if (ry.widerFirst && y == 0) return;
        if (ry.widerFirst && y == 1) {
            std::memcpy(dst, row, static_cast<std::size_t>(width) * sizeof(T));
            done(0, dst);
        }
        done(y, row);
    }
    void done(std::int64_t y, T* row) const {
        if (finish.apply) finish.apply(finish.context, y, row);
    }
};

// Asks for a row of bytes to be brought into cache ahead of its use.
inline void prefetchRow(void const* row, std::size_t bytes) {
    auto const* p = static_cast<char const*>(row);
    for (std::size_t i = 0; i < bytes; i += 64) __builtin_prefetch(p + i);
}

// Windows up to this long take the row pass by doubling.
constexpr int kDoublingWindow = 32;

// The row pass of one row by doubling: after stage k every value of the padded row P (`before`
// neutral values, the row, `after` neutral values) holds the extremum of the 2^k values from it on,
// so a window of w is two overlapping runs of the largest power of two s <= w. The first stage takes
// runs of four straight from the row for windows of 8 or more, and the last doubling goes into the
// final sweep: windows up to 15 take two sweeps, up to 32 three. P itself is never stored. Later
// stages work in place from the left; values past the valid end are never used by valid ones, so a
// stage may run Ops::slack values over it. `pad` holds width + w - 1 + Ops::slack values.
template <typename Ops, typename T>
void rowByDoubling(T const* in, int width, T* out, BoxReach const& rx, T* pad) {
    int const w = rx.length(), before = rx.before;
    if (w == 1) {
        std::memcpy(out, in, static_cast<std::size_t>(width) * sizeof(T));
        return;
    }
    int const length = width + w - 1;
    // Stage one: pad[k] = pick of P[k .. k + q - 1] for k <= length - q. The runs wholly inside the
    // row take whole vectors; a run that meets the neutral values before the row holds a prefix of
    // it, one that meets those after a suffix.
    int const q = w >= 8 ? 4 : 2;
    int const inner = std::max(width - q + 1, 0);
    int const head = std::max(before - q + 1, 0);
    std::fill_n(pad, head, Ops::neutral);
    T v = Ops::neutral;
    for (int m = 0; m < q - 1; ++m) {
        if (m < width) Ops::Plain::pick(v, v, in[m]);
        if (before - q + 1 + m >= 0) pad[before - q + 1 + m] = v;
    }
    if (q == 4) Ops::combineRuns(pad + before, in, 1, 2, inner);
    else Ops::combine(pad + before, in, in + 1, inner);
    v = Ops::neutral;
    for (int m = width - 1; m >= inner; --m) {
        Ops::Plain::pick(v, v, in[m]);
        pad[before + m] = v;
    }
    std::fill_n(pad + before + width, rx.after + Ops::slack, Ops::neutral);
    int s = q;
    for (; 4 * s <= w; s *= 2) Ops::pickShifted(pad, s, length - 2 * s + 1);
    // The window is covered by as few runs of s as fit: four (two runs of 2s, each two of s), three
    // or two, the last ending with the window.
    if (w > 3 * s) Ops::combineRuns(out, pad, s, w - 2 * s, width);
    else if (w > 2 * s) Ops::combineThree(out, pad, s, w - s, width);
    else Ops::combine(out, pad, pad + (w - s), width);
}

// The row pass by doubling over the rows of a plane, as a separable pass asks for them. No row is
// prefetched: rows that follow each other stream well enough, and asking cost a few per cent.
// `pad` as rowByDoubling needs it.
template <typename Ops, typename T>
struct DoublingRows {
    T const* plane;
    std::ptrdiff_t stride;
    int width;
    BoxReach const& rx;
    T* pad;

    template <typename Slot>
    void operator()(std::int64_t first, std::int64_t count, Slot const& slot) const {
        for (std::int64_t y = first; y < first + count; ++y)
            rowByDoubling<Ops>(plane + y * stride, width, slot(y), rx, pad);
    }
};

// The column pass of a short window, k output rows at a time, with whole vectors across the row: the
// block walk with blocks of k rows, its prefix and suffix extrema kept in registers instead of
// spilled to rows. Output rows y0 .. y0 + k - 1 of a window of w rows (w >= k) take the rows
// r[j .. j + w - 1] of r = rows y0 - before .. y0 + k - 1 + after: all of them share the w - k + 1
// rows r[k - 1 .. w - 1]; output j adds r[j .. k - 2] above those and r[w .. w + j - 1] below. So a
// block loads w + k - 1 rows, takes w + 2k - 4 comparisons and stores k rows, where the walk spilling
// to rows takes five loads, three comparisons and three stores an output row. The rows lie `rowStep`
// apart from r, the outputs `outStep` apart from out, so that one pointer serves them all.
template <typename Lane, int K>
struct ColumnBlock {
    using V = typename Lane::Value;
    template <typename T>
    static void apply(T const* r, std::ptrdiff_t rowStep, int w, T* out, std::ptrdiff_t outStep) {
        V shared, v;
        Lane::load(shared, r + (K - 1) * rowStep);
        for (int i = K; i < w; ++i) {
            Lane::load(v, r + i * rowStep);
            Lane::pick(shared, shared, v);
        }
        // above[j]: the shared rows and r[j .. K - 2].
        V above[K];
        above[K - 1] = shared;
#pragma GCC unroll 16
        for (int j = K - 2; j >= 0; --j) {
            Lane::load(v, r + j * rowStep);
            Lane::pick(above[j], v, above[j + 1]);
        }
        Lane::store(out, above[0]);
        T const* under = r + w * rowStep;
        V below;
#pragma GCC unroll 16
        for (int j = 1; j < K; ++j) {
            if (j == 1) {
                Lane::load(below, under);
            } else {
                Lane::load(v, under + (j - 1) * rowStep);
                Lane::pick(below, below, v);
            }
            Lane::pick(v, above[j], below);
            Lane::store(out + j * outStep, v);
        }
    }
};

// Rows of `len` values from -before on, one after another: those of the plane (0 .. n - 1) made on
// demand by produce(first, count, slot) as RingRows has it, those before and after it neutral. When
// the buffer is full, the last `keep` rows move to its front: rows are asked for in an order whose
// positions never fall more than keep below the highest asked.
template <typename T, typename Produce>
class SlidingRows {
public:
    SlidingRows(std::ptrdiff_t len, std::int64_t before, std::int64_t keep, std::int64_t batch, std::int64_t n,
                T neutral, Produce produce)
        : len_(len), pitch_(pitchFor(len)), keep_(keep), batch_(batch), n_(n),
          capacity_(std::max(before, keep) + std::max<std::int64_t>(batch, 64)), neutral_(neutral), produce_(produce),
          buffer_(static_cast<std::size_t>(capacity_ * pitch_)), origin_(-before), made_(0) {
        std::fill_n(buffer_.data(), before * pitch_, neutral);
    }

    // Rows lie an odd number of cache lines apart, so that the few dozen a column block reads at
    // once fall into different sets of the first-level cache; a power-of-two row would put them all
    // into one or two.
    static std::ptrdiff_t pitchFor(std::ptrdiff_t len) {
        constexpr std::ptrdiff_t line = 64 / sizeof(T);
        return ((len + line - 1) / line | 1) * line;
    }
    std::ptrdiff_t pitch() const { return pitch_; }

    // Rows first .. last, one after another, with every row up to last made; first is at most keep
    // below last, and at least the first of the last call.
    T const* rows(std::int64_t first, std::int64_t last) {
        while (last >= made_) {
            std::int64_t const count = made_ < n_ ? std::min(batch_, n_ - made_) : 1;
            if (made_ + count - origin_ > capacity_) {
                std::int64_t const from = std::max(made_ - keep_, origin_);
                std::memmove(buffer_.data(), slot(from), static_cast<std::size_t>((made_ - from) * pitch_) * sizeof(T));
                origin_ = from;
            }
            if (made_ < n_) produce_(made_, count, [this](std::int64_t k) { return slot(k); });
            else std::fill_n(slot(made_), len_, neutral_);
            made_ += count;
        }
        return slot(first);
    }

private:
    T* slot(std::int64_t i) { return buffer_.data() + (i - origin_) * pitch_; }

    std::ptrdiff_t len_, pitch_;
    std::int64_t keep_, batch_, n_, capacity_;
    T neutral_;
    Produce produce_;
    std::vector<T> buffer_;
    std::int64_t origin_, made_;
};

// The column pass over rows of `len` values made by rowPass (as SeparablePass has it), by blocks
// (ColumnBlock), for windows up to kDoublingWindow rows. A block at the bottom that would pass the
// last row goes to `spare` first. Each output row, once written, goes to complete(y).
template <typename Ops, typename T, typename RowPass, typename Complete>
class BlockColumns {
public:
    static constexpr int kMaxBlock = 8;
    // The block for a window: the longest of 1, 2, 4, 8 rows that the window holds.
    static int blockFor(int w) { return w >= 8 ? 8 : w >= 4 ? 4 : w >= 2 ? 2 : 1; }

    BlockColumns(RowPass& rowPass, int n, int len, T* dst, std::ptrdiff_t dstStride, int batch, int before, int after,
                 Complete& complete)
        : n_(n), len_(len), dst_(dst), dstStride_(dstStride), before_(before), w_(before + after + 1),
          block_(blockFor(w_)), complete_(complete),
          rows_(len, before, w_ + block_ - 2, batch, n, Ops::neutral, rowPass),
          spare_(static_cast<std::size_t>(block_) * static_cast<std::size_t>(len)) {}

    // Makes the next block of output rows; false once there is none left.
    bool step() {
        if (y_ >= n_) return false;
        // One call that makes rows, so that the row pass is inlined once.
        T const* r = rows_.rows(y_ - before_, y_ - before_ + w_ + block_ - 2);
        switch (block_) {
            case 8: blockAt<8>(r); break;
            case 4: blockAt<4>(r); break;
            case 2: blockAt<2>(r); break;
            default: blockAt<1>(r); break;
        }
        return true;
    }

private:
    template <int K>
    void blockAt(T const* r) {
        int const real = static_cast<int>(std::min<std::int64_t>(K, n_ - y_));
        T* out = real == K ? dst_ + y_ * dstStride_ : spare_.data();
        std::ptrdiff_t const outStep = real == K ? dstStride_ : len_;
        columns<K>(r, out, outStep);
        for (int j = 0; j < real; ++j) {
            if (real < K)
                std::memcpy(dst_ + (y_ + j) * dstStride_, out + j * outStep, static_cast<std::size_t>(len_) * sizeof(T));
            complete_(y_ + j);
        }
        y_ += real;
    }
    template <int K>
    void columns(T const* r, T* out, std::ptrdiff_t outStep) const {
        std::ptrdiff_t const rowStep = rows_.pitch();
        if constexpr (requires { Ops::width; }) {
            if (len_ >= Ops::width) {
                Ops::sweep(len_, [&](int at) { ColumnBlock<Ops, K>::apply(r + at, rowStep, w_, out + at, outStep); });
                return;
            }
        }
        for (int x = 0; x < len_; ++x) ColumnBlock<typename Ops::Plain, K>::apply(r + x, rowStep, w_, out + x, outStep);
    }

    std::int64_t n_;
    std::ptrdiff_t len_;
    T* dst_;
    std::ptrdiff_t dstStride_;
    int before_, w_, block_;
    Complete& complete_;
    SlidingRows<T, RowPass&> rows_;
    std::vector<T> spare_;
    std::int64_t y_ = 0;
};

// The separable extremum: the column pass asks for the row pass of each row as it needs it, and a
// ring (for blocks a sliding buffer) keeps the window's length of them. Each source row is read
// once, before any output row that could overwrite it is written, which lets dst be src.
// rowPass(first, count, slot) makes `count` rows (at most `batch`) from `first` on, row y into
// slot(y). Each row of dst goes to the finish as soon as it is final; step() makes the next output
// row, or block of them. Rows of vectors take the columns by blocks up to the doubling's window,
// single values and longer windows by the walk spilling to rows.
template <typename Ops, typename T, typename RowPass>
class SeparablePass {
    static constexpr bool kVectors = requires { Ops::width; };
    using Rows = RingRows<T, RowPass&>;
    using Walked = RowLine<Ops, T, Rows, RowCompletion<T>>;
    using Blocked = BlockColumns<Ops, T, RowPass, RowCompletion<T>>;

public:
    SeparablePass(int width, int height, T* dst, std::ptrdiff_t dstStride, BoxReach const& rx, BoxReach const& ry,
                  int batch, RowPass& rowPass, RowFinish<T> const& finish)
        : blocked_(kVectors && ry.length() <= kDoublingWindow),
          ring_(blocked_ ? nullptr : new T[static_cast<std::size_t>(ry.length() + batch) * static_cast<std::size_t>(width)]),
          held_(blocked_ ? nullptr : new T[static_cast<std::size_t>(ry.length()) * static_cast<std::size_t>(width)]),
          run_(blocked_ ? nullptr : new T[static_cast<std::size_t>(width)]),
          neutral_(blocked_ ? 0 : static_cast<std::size_t>(width), Ops::neutral),
          rows_{ring_.get(), width, ry.length() + batch, batch, height, rowPass},
          complete_{rx, ry, dst, dstStride, width, finish},
          columns_{rows_, height, width, dst, dstStride, held_.get(), run_.get(), neutral_.data(), complete_},
          walk_(columns_, height, ry.before, ry.after) {
        if (blocked_) blocks_.emplace(rowPass, height, width, dst, dstStride, batch, ry.before, ry.after, complete_);
    }

    bool step() { return blocked_ ? blocks_->step() : walk_.step(); }

private:
    bool blocked_;
    std::unique_ptr<T[]> ring_, held_, run_;
    std::vector<T> neutral_;
    Rows rows_;
    RowCompletion<T> complete_;
    Walked columns_;
    VanHerkWalk<Walked> walk_;
    std::optional<Blocked> blocks_;
};

template <typename Ops, typename T, typename RowPass>
void separableExtremum(int width, int height, T* dst, std::ptrdiff_t dstStride, BoxReach const& rx, BoxReach const& ry,
                       int batch, RowPass&& rowPass, RowFinish<T> const& finish) {
    SeparablePass<Ops, T, std::remove_reference_t<RowPass>> pass(width, height, dst, dstStride, rx, ry, batch, rowPass,
                                                                 finish);
    while (pass.step()) {
    }
}

// Two separable passes, First from src into mid, then Second over mid in place, stepping together:
// the second asks the first for each row of mid as it needs it, so that the row is still in cache.
// firstRows is the row pass over src, midRows the one over mid. A row of mid is final before the
// second pass reads it, and the first pass has read each row of src before the second overwrites
// that row of mid, so mid may be src. Each row of the second's result goes to the finish.
template <typename First, typename Second, typename T, typename FirstRows, typename MidRows>
void separablePair(int width, int height, T* mid, BoxReach const& rx, BoxReach const& ry, int batch,
                   FirstRows& firstRows, MidRows& midRows, RowFinish<T> const& finish) {
    std::int64_t finalThrough = -1;
    RowFinish<T> const mark{[](void* context, std::int64_t y, T*) { *static_cast<std::int64_t*>(context) = y; },
                            &finalThrough};
    SeparablePass<First, T, FirstRows> first(width, height, mid, width, rx, ry, batch, firstRows, mark);
    auto secondRows = [&](std::int64_t from, std::int64_t count, auto const& slot) {
        while (finalThrough < from + count - 1 && first.step()) {
        }
        midRows(from, count, slot);
    };
    SeparablePass<Second, T, decltype(secondRows)> second(width, height, mid, width, rx, ry, batch, secondRows, finish);
    while (second.step()) {
    }
}

template <typename T, Extremum E>
void boxExtremumPlain(T const* src, std::ptrdiff_t srcStride, int width, int height, T* dst, std::ptrdiff_t dstStride,
                      BoxReach const& rx, BoxReach const& ry, RowFinish<T> const& finish) {
    using Ops = PlainExtremum<T, E>;
    std::vector<T> work(static_cast<std::size_t>(width) + static_cast<std::size_t>(rx.length()));
    T const neutral = Ops::neutral;
    auto rowPass = [&](std::int64_t first, std::int64_t count, auto const& slot) {
        for (std::int64_t y = first; y < first + count; ++y) {
            if (rx.length() <= kDoublingWindow) {
                rowByDoubling<Ops>(src + y * srcStride, width, slot(y), rx, work.data());
            } else {
                ValueLine<Ops, T> line{src + y * srcStride, 1, width, slot(y), 1, work.data(), &neutral};
                vanHerkWalk(line, width, rx.before, rx.after);
            }
        }
    };
    separableExtremum<Ops, T>(width, height, dst, dstStride, rx, ry, 1, rowPass, finish);
}

// The byte plane a vector of the baseline at a time: rows by doubling whatever the window (a
// comparison per pixel for each doubling, on whole vectors), columns by the block walk.
void boxExtremumBytesPortable(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height,
                              unsigned char* dst, std::ptrdiff_t dstStride, BoxReach const& rx, BoxReach const& ry,
                              Extremum kind, RowFinish<unsigned char> const& finish);

// An opening or closing of a byte plane (rows without gaps) on the path simdLevel() allows, the two
// passes stepping together (separablePair); false, with nothing done, where that path has no
// such pair for the window.
bool boxExtremumPairBytes(unsigned char const* src, int width, int height, unsigned char* mid, BoxReach const& rx,
                          BoxReach const& ry, Extremum first, RowFinish<unsigned char> const& finish);

// The same with 256-bit vectors, chosen at run time; false when the path is not taken.
bool boxExtremumBytesVector(unsigned char const* src, std::ptrdiff_t srcStride, int width, int height,
                            unsigned char* dst, std::ptrdiff_t dstStride, BoxReach const& rx, BoxReach const& ry,
                            Extremum kind, RowFinish<unsigned char> const& finish);

}  // namespace detail

// Grey erosion (Minimum) or dilation (Maximum) of a width x height plane with a boxWidth x boxHeight
// window, clipped to the plane. An odd side 2r + 1 is centred on its pixel; an even side 2r takes r
// pixels before and r - 1 after, except that the first column (row) takes r after as well. This is
// what a mirrored border, reflected as often as a window needs, gives: reflected pixels repeat
// pixels the window already holds. Separable: rows, then columns, at a few comparisons per pixel
// whatever the window. dst may be src; sides must be at least 1. Each row of dst goes to `finish` as
// soon as it is final, in order.
template <typename T>
void boxExtremum(T const* src, std::ptrdiff_t srcStride, int width, int height, T* dst, std::ptrdiff_t dstStride,
                 int boxWidth, int boxHeight, Extremum kind, RowFinish<T> const& finish = {}) {
    if (width < 1 || height < 1 || boxWidth < 1 || boxHeight < 1) return;
    detail::BoxReach const rx(boxWidth, width), ry(boxHeight, height);
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (!detail::boxExtremumBytesVector(src, srcStride, width, height, dst, dstStride, rx, ry, kind, finish))
            detail::boxExtremumBytesPortable(src, srcStride, width, height, dst, dstStride, rx, ry, kind, finish);
        return;
    }
    if (kind == Extremum::Minimum)
        detail::boxExtremumPlain<T, Extremum::Minimum>(src, srcStride, width, height, dst, dstStride, rx, ry, finish);
    else detail::boxExtremumPlain<T, Extremum::Maximum>(src, srcStride, width, height, dst, dstStride, rx, ry, finish);
}

inline Extremum opposite(Extremum kind) {
    return kind == Extremum::Minimum ? Extremum::Maximum : Extremum::Minimum;
}

// The opening (first Minimum, then Maximum) or closing (first Maximum, then Minimum) of a plane whose
// rows follow each other without gaps, into mid, which may be src: boxExtremum of the one kind and
// then of the other over its result. Each row of the result goes to `finish` as soon as it is final.
// Where it can, the second pass reads each row of the first's result as soon as that row is made,
// while it is still in cache.
template <typename T>
void boxExtremumPair(T const* src, int width, int height, T* mid, int boxWidth, int boxHeight, Extremum first,
                     RowFinish<T> const& finish = {}) {
    if (width < 1 || height < 1 || boxWidth < 1 || boxHeight < 1) return;
    if constexpr (std::is_same_v<T, unsigned char>) {
        detail::BoxReach const rx(boxWidth, width), ry(boxHeight, height);
        if (detail::boxExtremumPairBytes(src, width, height, mid, rx, ry, first, finish)) return;
    }
    boxExtremum(src, width, width, height, mid, width, boxWidth, boxHeight, first);
    boxExtremum(mid, width, width, height, mid, width, boxWidth, boxHeight, opposite(first), finish);
}

}  // namespace quorvex
