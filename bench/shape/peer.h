#pragma once

#include <vector>

namespace shapebench {

// What the peer's labeling hands out: the label of every pixel and, per label, the bounding box and
// area (CC_STAT_* columns, five ints a label) and the centroid (x, y).
struct PeerComponents {
    std::vector<int> labels;
    std::vector<int> stats;
    std::vector<double> centroids;
};

// The peer library's 4-connected component labeling with statistics of a width x height byte plane
// (non-zero is object); returns the number of components found, background included. One thread.
int peerLabels(std::vector<unsigned char> const& in, int width, int height, PeerComponents& out);

// The peer library's binary thinning of the same plane, where it is built; false otherwise.
bool peerThinning(std::vector<unsigned char> const& in, int width, int height, std::vector<unsigned char>& out);

}  // namespace shapebench
