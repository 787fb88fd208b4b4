/*
 * Builds, copies, joins, compares and encodes zero-terminated UTF-16 text, one heap array per
 * non-empty string. No length is stored, so finding it means scanning to the terminator. Empty
 * text is never allocated; reads go through utf16(), which puts a static empty literal in place of
 * null storage. assign() does not free an earlier array, so only constructors call it, while data_
 * is still null.
 */
#include "base/wstring.h"

#include <cstring>
#include <utility>

namespace quorvex {

namespace {

std::size_t u16len(char16_t const* s) {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

}  // namespace

WString::WString(char const* text) {
    if (text == nullptr) return;
    std::size_t const n = std::strlen(text);
    if (n == 0) return;
    data_ = new char16_t[n + 1];
    // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < n; ++i) data_[i] = static_cast<unsigned char>(text[i]);
    data_[n] = 0;
}

WString::WString(unsigned short const* text) {
    if (text == nullptr) return;
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    data_ = n ? new char16_t[n + 1] : nullptr;
    for (std::size_t i = 0; i < n; ++i) data_[i] = static_cast<char16_t>(text[i]);
    if (data_) data_[n] = 0;
}

WString::WString(char16_t const* text) {
    if (text != nullptr) assign(text, u16len(text));
}

WString::WString(WString const& other) { assign(other.utf16(), other.length()); }

WString::WString(WString&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}

WString::~WString() { delete[] data_; }

WString WString::operator=(WString const& other) {
    if (this != &other) {
        // The copy allocates before data_ changes, so a throwing new leaves this string intact;
        // the old array is freed with copy.
        WString copy(other);
        std::swap(data_, copy.data_);
    }
    return *this;
}

WString& WString::operator=(WString&& other) noexcept {
    std::swap(data_, other.data_);
    return *this;
}

void WString::assign(char16_t const* text, std::size_t n) {
    if (n == 0) return;
    data_ = new char16_t[n + 1];
    std::memcpy(data_, text, n * sizeof(char16_t));
    data_[n] = 0;
}

std::size_t WString::length() const { return data_ ? u16len(data_) : 0; }

char16_t const* WString::utf16() const { return data_ ? data_ : u""; }

bool WString::operator==(WString const& other) const {
    char16_t const* a = utf16();
    char16_t const* b = other.utf16();
    while (*a != 0 && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a, so equality here means both
    // reached their terminators: "ab" against "abc" compares 0 with 'c'.
    return *a == *b;
}

bool WString::operator==(char const* text) const { return *this == WString(text); }

WString WString::operator+(WString const& other) const {
    std::size_t const n = length();
    std::size_t const m = other.length();
    WString out;
    if (n + m == 0) return out;
    out.data_ = new char16_t[n + m + 1];
    std::memcpy(out.data_, utf16(), n * sizeof(char16_t));
    std::memcpy(out.data_ + n, other.utf16(), m * sizeof(char16_t));
    out.data_[n + m] = 0;
    return out;
}

WString WString::operator+=(WString const& other) {
    *this = *this + other;
    return *this;
}

std::string WString::toUtf8() const {
    std::string out;
    char16_t const* s = utf16();
    for (std::size_t i = 0; s[i] != 0; ++i) {
        char32_t c = s[i];
        // Looking one unit ahead stays in bounds, since s[i] is not zero and the terminator still
        // follows.
        if (c >= 0xD800 && c < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace quorvex
