#pragma once

#include <string>
#include <vector>

// One successful decode of one bar run on one scan line.
class BarcodeCandidate {
public:
    BarcodeCandidate();
    BarcodeCandidate(BarcodeCandidate const& other);
    // Not virtual: candidates live by value in lists and are never deleted through a base pointer.
    ~BarcodeCandidate();

    virtual BarcodeCandidate operator=(BarcodeCandidate const& other);
    // Only for candidates of one symbology: lower quality first, at equal quality unchecked first.
    virtual bool operator<(BarcodeCandidate const& other) const;
    virtual bool operator>(BarcodeCandidate const& other) const;
    virtual bool operator==(BarcodeCandidate const& other) const;
    // Share of matching characters, 0 to 1, in the best of both reading directions of either code;
    // "@" never matches and the derived first digit of EAN-13 is left out.
    virtual float similarity(BarcodeCandidate const& other) const;

    std::string code() const { return code_; }
    std::string symbology() const { return symbology_; }
    void setCode(std::string const& code) { code_ = code; }
    void setSymbology(std::string const& symbology) { symbology_ = symbology; }

    bool checksumValid;
    int quality;
    int start;  // first and last sample of the bar run on its scan line
    int end;
    int x1;  // the run's end points (x1, y1) and (x2, y2) in the image
    int x2;
    int y1;
    int y2;

private:
    std::string code_;       // "@" marks a character that failed to decode
    std::string symbology_;  // "EAN-8", "EAN-13", "ITF-12", "ITF-14"; "UNKNOWN" when constructed
};

// Candidates merged as one printed code: the representative is the candidate part, the box encloses
// all members once the reader has set it.
class BarcodeResult : public BarcodeCandidate {
public:
    BarcodeResult() = default;
    BarcodeResult(BarcodeResult const& other) = default;
    BarcodeResult& operator=(BarcodeResult const& other);
    ~BarcodeResult() = default;

    std::vector<BarcodeCandidate> members;
};
