#pragma once

#include <vector>

namespace morphbench {

enum class PeerOperation { Erode, Dilate, Open, Close, TopHat, BlackHat };

// The peer library's grey operation with a rectangular side x side window on a size x size byte
// plane, one thread (only built when the peer library is installed).
void runPeer(PeerOperation operation, int side, std::vector<unsigned char> const& in, std::vector<unsigned char>& out,
             int size);

}  // namespace morphbench
