#pragma once

#include <vector>

namespace shapebench {

// The peer library's 4-connected component labeling of a width x height byte plane (non-zero is
// object); returns the number of components found, background included. One thread.
int peerLabels(std::vector<unsigned char> const& in, int width, int height, std::vector<int>& labels);

// The peer library's binary thinning of the same plane, where it is built; false otherwise.
bool peerThinning(std::vector<unsigned char> const& in, int width, int height, std::vector<unsigned char>& out);

}  // namespace shapebench
