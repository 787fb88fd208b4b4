#pragma once

#include <vector>

namespace linbench {

// The filters of the peer library on a size x size byte plane, one thread: its Gaussian blur of our
// window, its general filter with our integer kernel (the 13 x 13 two-dimensional sum that "Gaussian"
// computes), its box, median and 3 x 3 Gaussian.
enum class PeerFilter { Gaussian13, Kernel13, Box11, Median11, Gaussian3 };

// Runs one filter of the peer once (only built when the peer library is installed).
void runPeer(PeerFilter filter, std::vector<unsigned char> const& in, std::vector<unsigned char>& out, int size);

}  // namespace linbench
