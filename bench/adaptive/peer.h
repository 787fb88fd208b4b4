#pragma once

#include <vector>

namespace adaptivebench {

// The peer library's 2-D filter of a width x height byte plane with an integer kernel (weights over
// divisor, plus offset), mirrored border, one thread.
void runPeerFilter(std::vector<unsigned char> const& in, std::vector<unsigned char>& out, int width, int height,
                   std::vector<int> const& weights, int kernelWidth, int kernelHeight, int divisor, int offset);

}  // namespace adaptivebench
