#pragma once

// Angle arithmetic in radians shared by the extraction and the matcher.

#include <cmath>

namespace dermalyn {

constexpr float kPi = float(M_PI);

// To [0, 2pi).
inline float wrapAngle(float a) {
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}

// To [-pi, pi).
inline float signedAngle(float a) { return wrapAngle(a + kPi) - kPi; }

// Smallest difference of two directions, [0, pi].
inline float angleDistance(float a, float b) { return std::fabs(signedAngle(a - b)); }

}  // namespace dermalyn
