#pragma once

#include <vector>

#include "operators/recognition/barcode_candidate.h"

// Groups candidates that read nearly the same code (similarity of at least one half to a group's
// head, the group formed only where some similarity exceeds one half) into results; every candidate
// that joins no group becomes a result of its own. Results of groups come first, by head index.
std::vector<BarcodeResult> mergeBarcodeCandidates(std::vector<BarcodeCandidate> const& all);

// Index lists, searched linearly.
std::vector<int> vectorIntersection(std::vector<int> const& a, std::vector<int> const& b);  // b's elements in a
std::vector<int> vectorUnion(std::vector<int> const& a, std::vector<int> const& b);         // a, then b
std::vector<int> vectorDifference(std::vector<int> const& a, std::vector<int> const& b);    // b's elements not in a
