/*
 * Converts between colour bytes and hue, saturation and value. The two directions scale hue
 * differently, so a hue from fromRgb() must be multiplied by 360 before it goes to fromHSV().
 */
#include "foundation/rgba.h"

#include <algorithm>
#include <cmath>

namespace quorvex {

void Rgba::fromHSV(float h, float s, float v) {
    // The negated comparisons also reject NaN, which fails every range test.
    if (!(h >= 0.0f && h <= 360.0f) || !(s >= 0.0f && s <= 1.0f) || !(v >= 0.0f && v <= 1.0f)) return;
    float r = v;
    float g = v;
    float b = v;
    if (s != 0.0f) {
        // A hue of 360 wraps to sector 0. For h 210 with s and v 1, hh is 3.5, i is 3 and f is
        // 0.5, giving the bytes 0, 127, 255.
        float const hh = (h == 360.0f ? 0.0f : h) / 60.0f;
        int const i = static_cast<int>(std::floor(hh));
        float const f = hh - static_cast<float>(i);
        float const p = v * (1.0f - s);
        float const q = v * (1.0f - s * f);
        float const t = v * (1.0f - s * (1.0f - f));
        switch (i) {
            case 0: r = v, g = t, b = p; break;
            case 1: r = q, g = v, b = p; break;
            case 2: r = p, g = v, b = t; break;
            case 3: r = p, g = q, b = v; break;
            case 4: r = t, g = p, b = v; break;
            default: r = v, g = p, b = q; break;
        }
    }
    auto byte = [](float c) { return static_cast<unsigned char>(static_cast<int>(c * 255.0f)); };
    // Replaces the whole word, because the single-channel setters would OR into the old colour.
    setRgba(byte(r), byte(g), byte(b), alpha());
}

void Hsv::fromRgb(unsigned char red, unsigned char green, unsigned char blue) {
    float const r = red / 255.0f;
    float const g = green / 255.0f;
    float const b = blue / 255.0f;
    float const mx = std::max({r, g, b});
    float const mn = std::min({r, g, b});
    float const d = mx - mn;
    v_ = mx;
    // Greys have no hue; leaving here also keeps black from dividing by a zero mx below.
    if (d == 0.0f) {
        h_ = 0.0f;
        s_ = 0.0f;
        return;
    }
    s_ = d / mx;
    auto term = [&](float c) { return ((mx - c) / 6.0f + d / 2.0f) / d; };
    float const dr = term(r);
    float const dg = term(g);
    float const db = term(b);
    if (r == mx) h_ = db - dg;
    else if (g == mx) h_ = 1.0f / 3.0f + dr - db;
    else h_ = 2.0f / 3.0f + dg - dr;
    // Magenta (255, 0, 255) takes the red branch, gets 1/2 - 2/3 = -1/6 and wraps to 5/6, which is
    // 300 degrees.
    if (h_ < 0.0f) h_ += 1.0f;
    if (h_ > 1.0f) h_ -= 1.0f;
}

}  // namespace quorvex
