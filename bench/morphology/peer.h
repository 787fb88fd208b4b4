#pragma once

#include <vector>

namespace morphbench {

// The peer library's grey erosion or dilation with a rectangular side x side window on a size x size
// byte plane, one thread (only built when the peer library is installed).
void runPeer(bool dilate, int side, std::vector<unsigned char> const& in, std::vector<unsigned char>& out, int size);

}  // namespace morphbench
