/*
 * Copies, ranks and compares single decodes. The ordering looks at quality and then the checksum,
 * while equality also needs the same text and symbology but ignores positions. When candidates are
 * merged, similarity groups readings of one printed code, and the ordering then picks the
 * representative of each group.
 */
#include "operators/recognition/barcode_candidate.h"

#include <algorithm>
#include <string_view>

BarcodeCandidate::BarcodeCandidate()
    : checksumValid(false), quality(0), start(0), end(0), x1(0), x2(0), y1(0), y2(0), symbology_("UNKNOWN") {}

BarcodeCandidate::BarcodeCandidate(BarcodeCandidate const& other) = default;

BarcodeCandidate::~BarcodeCandidate() = default;

BarcodeCandidate BarcodeCandidate::operator=(BarcodeCandidate const& other) {
    code_ = other.code_;
    checksumValid = other.checksumValid;
    symbology_ = other.symbology_;
    quality = other.quality;
    start = other.start;
    end = other.end;
    x1 = other.x1;
    x2 = other.x2;
    y1 = other.y1;
    y2 = other.y2;
    return *this;
}

bool BarcodeCandidate::operator<(BarcodeCandidate const& other) const {
    // Compared as unsigned, a negative quality ranks above every non-negative one.
    auto const q = static_cast<unsigned>(quality);
    auto const otherQ = static_cast<unsigned>(other.quality);
    return q < otherQ || (q == otherQ && !checksumValid && other.checksumValid);
}

bool BarcodeCandidate::operator>(BarcodeCandidate const& other) const {
    return !(*this == other) && !(*this < other);
}

bool BarcodeCandidate::operator==(BarcodeCandidate const& other) const {
    return symbology_ == other.symbology_ && checksumValid == other.checksumValid && quality == other.quality &&
           code_ == other.code_;
}

float BarcodeCandidate::similarity(BarcodeCandidate const& other) const {
    if (symbology_ != other.symbology_ || code_.size() != other.code_.size()) return 0.0f;
    // EAN-13's first digit comes from the parity pattern, not from bars of its own; kept in, it
    // would shift a reversed comparison by one place.
    std::size_t const skip = symbology_ == "EAN-13" && !code_.empty() ? 1 : 0;
    std::string_view const a = std::string_view(code_).substr(skip);
    std::string_view const b = std::string_view(other.code_).substr(skip);
    std::size_t const n = a.size();
    if (n == 0) return 0.0f;

    // For "12@4" against "4321", reversing one side lines up 1, 2 and 4, giving 3 / 4 = 0.75: the
    // "@" cannot match yet still counts in n.
    auto matches = [&](bool reverseA, bool reverseB) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < n; ++i) {
            char const ca = a[reverseA ? n - 1 - i : i];
            char const cb = b[reverseB ? n - 1 - i : i];
            if (ca == cb && ca != '@') ++count;
        }
        return count;
    };
    std::size_t const best = std::max({matches(false, false), matches(false, true), matches(true, false),
                                       matches(true, true)});
    return static_cast<float>(best) / static_cast<float>(n);
}

BarcodeResult& BarcodeResult::operator=(BarcodeResult const& other) {
    // The qualified call copies the candidate part alone, so members must follow separately.
    BarcodeCandidate::operator=(other);
    members = other.members;
    return *this;
}
