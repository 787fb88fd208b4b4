/*
 * Precomputes where the directional passes find the partners of a pixel and how much each one
 * weighs. buildDirectionTable makes one DDKernel per ring, picks its direction nearest to every
 * whole degree and copies that entry into flat arrays indexed by angle. The offsets contain the
 * row stride, so a table fits only planes of that stride.
 */
#include "operators/orientation/kernels/dd_kernel.h"

#include <array>
#include <cmath>

#include "operators/orientation/kernels/dd_passes.h"

namespace quorvex {

DDKernel::DDKernel(int side, std::ptrdiff_t rowStride)
    : Object(nullptr, WString()), step_(0.0), count_(2 * side - 2), size_(side) {
    int const h = (side - 1) / 2;
    step_ = 180.0 / count_;
    auto const n = static_cast<std::size_t>(count_);
    backwardOffsets_.resize(n);
    forwardOffsets_.resize(n);
    backwardWeights_.resize(n);
    forwardWeights_.resize(n);
    for (int j = 0; j < count_; ++j) {
        Step const s = direction(h, j);
        auto const i = static_cast<std::size_t>(j);
        forwardOffsets_[i] = s.dy * rowStride + s.dx;
        backwardOffsets_[i] = -forwardOffsets_[i];
        forwardWeights_[i] = weight(s);
        backwardWeights_[i] = forwardWeights_[i];
    }
}

DDKernel::~DDKernel() = default;

// With h = 1 the indices 0 to 3 give (1, 0), (1, 1), (0, 1) and (-1, 1). Index 4h would be (-h,
// 0), the opposite partner of direction 0, so the walk stops before it.
DDKernel::Step DDKernel::direction(int h, int j) {
    if (j <= h) return {h, j};
    if (j <= 3 * h) return {2 * h - j, h};
    return {-h, 4 * h - j};
}

int DDKernel::nearestDirection(int count, int degrees) {
    double const step = 180.0 / count;
    double const d = degrees;
    int j = static_cast<int>(d / step);
    // The cast truncates, so the next index is compared too. With 8 directions, 79 degrees starts
    // at 3 (67.5) and moves to 4 (90). 175 moves from 7 to 8, which wraps to 0 because 180 degrees
    // names the same pair of partners.
    if (std::fabs(d - j * step) >= std::fabs(d - (j + 1) * step)) ++j;
    if (j >= count) j %= count;
    return j;
}

float DDKernel::weight(Step s) {
    return static_cast<float>(std::exp(-(static_cast<double>(s.dx) * s.dx + static_cast<double>(s.dy) * s.dy) / 2.0));
}

// Size 4 becomes side 5 and gives 2 rings; sizes 0 and 1 give none, so no DDKernel is built for
// them.
int DirectionTable::ringCount(int kernelSize) { return (oddSide(kernelSize) - 3) / 2 + 1; }

DirectionTable buildDirectionTable(int side, std::ptrdiff_t rowStride, RingDirection turn) {
    DirectionTable table;
    table.built = true;
    table.side = side;
    table.stride = rowStride;
    table.turn = turn;
    table.rings = DirectionTable::ringCount(side);
    int const rings = table.rings;
    auto const entries = static_cast<std::size_t>(DirectionTable::kAngles) * static_cast<std::size_t>(rings);
    table.offsets.resize(entries);
    if (turn == RingDirection::Along) {
        table.weights.resize(entries);
        table.denominators.resize(DirectionTable::kAngles);
    }
    // One ring at a time, outermost first: a ring's lists grow with its side, the table does not.
    for (int k = 0; k < rings; ++k) {
        DDKernel const ring(side - 2 * k, rowStride);
        int const count = ring.count();
        for (int d = 0; d < DirectionTable::kAngles; ++d) {
            int j = DDKernel::nearestDirection(count, d);
            if (turn == RingDirection::Across) {
                // Half the directions make a quarter turn: with 8 of them, index 6 (135 degrees)
                // becomes 10 and wraps to 2 (45 degrees).
                j += count / 2;
                if (j >= count) j %= count;
            }
            std::size_t const at =
                static_cast<std::size_t>(d) * static_cast<std::size_t>(rings) + static_cast<std::size_t>(k);
            table.offsets[at] = ring.backwardOffset(j);
            if (turn == RingDirection::Along) table.weights[at] = ring.backwardWeight(j);
        }
    }
    if (turn == RingDirection::Along)
        for (int d = 0; d < DirectionTable::kAngles; ++d) {
            double const* w = table.weights.data() + static_cast<std::ptrdiff_t>(d) * rings;
            double s = 0.0;
            // The factor 2 counts both partners, and the 1 added below is the pixel itself. For
            // side 3 at 0 degrees the weight is about 0.607 and the denominator about 2.213.
            for (int k = 0; k < rings; ++k) s += 2 * w[k];
            table.denominators[static_cast<std::size_t>(d)] = s + 1;
        }
    return table;
}

double const* coherenceWeights() {
    // Filled on the first call and kept until the program ends, so the returned pointer stays
    // valid. Coherence 255 gives 1, while 128 gives about 0.032.
    static std::array<double, 256> const weights = [] {
        std::array<double, 256> w{};
        for (int c = 0; c < 256; ++c) w[static_cast<std::size_t>(c)] = std::pow(c / 255.0, 5);
        return w;
    }();
    return weights.data();
}

}  // namespace quorvex
