#pragma once

#include <cstdint>

namespace quorvex {

// One packed colour word: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31.
class Rgba {
public:
    Rgba() = default;
    Rgba(int red, int green, int blue, int alpha) {
        setRgba(static_cast<unsigned char>(red), static_cast<unsigned char>(green), static_cast<unsigned char>(blue),
                static_cast<unsigned char>(alpha));
    }
    Rgba(Rgba const&) = default;
    Rgba operator=(Rgba const& other) {
        word_ = other.word_;
        return *this;
    }

    unsigned char red() const { return static_cast<unsigned char>(word_ >> 16); }
    unsigned char green() const { return static_cast<unsigned char>(word_ >> 8); }
    unsigned char blue() const { return static_cast<unsigned char>(word_); }
    unsigned char alpha() const { return static_cast<unsigned char>(word_ >> 24); }

    // The setters OR into the channel; bits already there stay.
    void setRed(unsigned char const& v) { word_ |= std::uint32_t{v} << 16; }
    void setGreen(unsigned char const& v) { word_ |= std::uint32_t{v} << 8; }
    void setBlue(unsigned char const& v) { word_ |= std::uint32_t{v}; }
    void setAlpha(unsigned char const& v) { word_ |= std::uint32_t{v} << 24; }

    void setRgb(unsigned char red, unsigned char green, unsigned char blue) { setRgba(red, green, blue, 255); }
    void setRgba(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha) {
        word_ = std::uint32_t{alpha} << 24 | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
    }

    // h in degrees, s and v in 0..1; values outside change nothing. Alpha stays.
    void fromHSV(float h, float s, float v);

    std::uint32_t word() const { return word_; }
    bool operator==(Rgba const& other) const { return word_ == other.word_; }

private:
    std::uint32_t word_ = 0;
};

class Hsv {
public:
    float h() const { return h_; }
    float s() const { return s_; }
    float v() const { return v_; }
    void setH(float h) { h_ = h; }
    void setS(float s) { s_ = s; }
    void setV(float v) { v_ = v; }

    // h becomes a fraction of a full turn.
    void fromRgb(unsigned char red, unsigned char green, unsigned char blue);

private:
    float h_;
    float s_;
    float v_;
};

}  // namespace quorvex
