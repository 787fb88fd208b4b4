#pragma once

#include <cstddef>
#include <string>

namespace quorvex {

// UTF-16 text, one pointer wide. Null storage is the empty string.
class WString {
public:
    WString() = default;
    WString(char const* text);            // ASCII widened code unit by code unit
    WString(unsigned short const* text);  // zero-terminated UTF-16
    WString(char16_t const* text);        // so that u"..." literals work
    WString(WString const& other);
    WString(WString&& other) noexcept;
    ~WString();

    WString operator=(WString const& other);
    WString& operator=(WString&& other) noexcept;

    bool operator==(WString const& other) const;
    bool operator==(char const* text) const;
    bool operator!=(WString const& other) const { return !(*this == other); }

    WString operator+(WString const& other) const;
    WString operator+=(WString const& other);

    bool isEmpty() const { return length() == 0; }
    std::size_t length() const;
    char16_t const* utf16() const;  // never null
    std::string toUtf8() const;

private:
    void assign(char16_t const* text, std::size_t n);

    char16_t* data_ = nullptr;
};

}  // namespace quorvex
