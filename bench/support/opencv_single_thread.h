#pragma once

// The peer library runs on one thread, as ours does. Only for benchmarks built with OpenCV.

#include <opencv2/core.hpp>

namespace qvbench {

inline void peerOnOneThread() {
    static bool const once = [] {
        cv::setNumThreads(1);
        return true;
    }();
    (void)once;
}

}  // namespace qvbench
