#pragma once

#include <cstddef>
#include <vector>

#include "base/object.h"

namespace quorvex {

// One ring of a directional filter: the border of the square window of odd side n around a pixel,
// walked over half its length in 4h directions (h = (n - 1) / 2). Direction j stands for the angle
// j * 180 / 4h degrees from the column axis towards increasing rows; the points are spread evenly by
// index along the square, not by true angle. Each direction has a partner point at +offset and one at
// -offset, both weighted exp(-(dx^2 + dy^2) / 2) in single precision.
class DDKernel : public Object {
public:
    struct Step {
        int dx, dy;
    };

    // side must be odd and at least 3; offsets are dy * rowStride + dx.
    DDKernel(int side, std::ptrdiff_t rowStride);
    ~DDKernel() override;

    // Direction j of the ring of half side h, 0 <= j < 4h: (h, j), then (2h - j, h), then (-h, 4h - j).
    static Step direction(int h, int j);
    // The direction whose nominal angle lies nearest to `degrees` (a tie goes to the higher index),
    // wrapped into 0 .. count - 1.
    static int nearestDirection(int count, int degrees);
    static float weight(Step s);

    double angularStep() const { return step_; }
    int count() const { return count_; }
    int size() const { return size_; }
    std::ptrdiff_t backwardOffset(int j) const { return backwardOffsets_[static_cast<std::size_t>(j)]; }
    std::ptrdiff_t forwardOffset(int j) const { return forwardOffsets_[static_cast<std::size_t>(j)]; }
    float backwardWeight(int j) const { return backwardWeights_[static_cast<std::size_t>(j)]; }
    float forwardWeight(int j) const { return forwardWeights_[static_cast<std::size_t>(j)]; }

private:
    double step_;
    int count_;
    int size_;
    std::vector<std::ptrdiff_t> backwardOffsets_;
    std::vector<std::ptrdiff_t> forwardOffsets_;
    std::vector<float> backwardWeights_;
    std::vector<float> forwardWeights_;
};

// How a filter turns the orientation it reads: along the named line direction (smoothing along the
// ridges) or a quarter turn away from it (across the ridges).
enum class RingDirection { Along, Across };

// The ring partners of every angle 0 .. 179 degrees, looked up by angle in the pixel loop so that it
// does no angle arithmetic. Rings are listed outermost first: that is the order in which the weighted
// sums are accumulated, and it decides their rounding.
struct DirectionTable {
    static constexpr int kAngles = 180;

    bool built = false;
    int side = 0;               // the outermost window side, odd
    std::ptrdiff_t stride = 0;  // the row stride the offsets are built for
    RingDirection turn = RingDirection::Along;
    int rings = 0;
    std::vector<std::ptrdiff_t> offsets;  // [angle * rings + k], the backward offset of ring k
    std::vector<double> weights;          // same layout (Along only)
    std::vector<double> denominators;     // per angle: 1 + the sum of 2 w_k, outermost first (Along only)

    // The number of rings of a filter of that kernel size: sizes are made odd, and every odd side
    // from the size down to 3 is one ring. kernelSize must not be negative.
    static int ringCount(int kernelSize);
    // The kernel size made odd: the outermost side, and the mirrored margin the filters need.
    static int oddSide(int kernelSize) { return kernelSize % 2 == 0 ? kernelSize + 1 : kernelSize; }

    bool fits(int s, std::ptrdiff_t rowStride, RingDirection t) const {
        return built && side == s && stride == rowStride && turn == t;
    }
};

// Builds the table for the rings of sides side, side - 2, ..., 3 (side odd, at least 1).
DirectionTable buildDirectionTable(int side, std::ptrdiff_t rowStride, RingDirection turn);

}  // namespace quorvex
