#pragma once

#include <vector>

namespace orientbench {

// The same work as "Local Orientation" at its defaults, in the peer library on one thread: the 3 x 3
// Scharr gradient taken at every second pixel of a side x side byte plane, the three products on
// that half grid, each smoothed by a 15 x 15 box, the angle in 180 bins and the coherence per cell,
// and both maps expanded to full size. Only built when the peer library is installed.
void peerOrientation(std::vector<unsigned char> const& in, int side, std::vector<unsigned char>& orientation,
                     std::vector<unsigned char>& coherence);

}  // namespace orientbench
