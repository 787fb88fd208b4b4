#pragma once

#include <vector>

namespace genbench {

// The peer library's counterparts on a width x height byte plane, one thread: bilinear doubling,
// the line Hough transform at one pixel and one degree, and one pyramid step down.
enum class PeerWork { ScaleTwo, Hough, PyramidDown };

// Runs one peer operation once (only built when the peer library is installed).
void runPeer(PeerWork work, std::vector<unsigned char> const& in, int width, int height, int threshold);

}  // namespace genbench
