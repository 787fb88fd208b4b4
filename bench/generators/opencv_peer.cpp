/*
 * Runs one OpenCV operation per call on the caller's bytes, picked by the work argument, and drops
 * the result, since only the time matters to the caller.
 */
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "generators/peer.h"
#include "support/opencv_single_thread.h"

namespace genbench {

void runPeer(PeerWork work, std::vector<unsigned char> const& in, int width, int height, int threshold) {
    qvbench::peerOnOneThread();
    // Wraps the caller's bytes without copying them; src is only read.
    cv::Mat const src(height, width, CV_8U, const_cast<unsigned char*>(in.data()));
    cv::Mat dst;
    switch (work) {
        case PeerWork::ScaleTwo:
            cv::resize(src, dst, cv::Size(2 * width, 2 * height), 0, 0, cv::INTER_LINEAR);
            break;
        case PeerWork::Hough: {
            cv::Mat bright;
            cv::threshold(src, bright, threshold, 255, cv::THRESH_BINARY);
            std::vector<cv::Vec2f> lines;
            // No cell can collect 2^30 votes from images of this size, so the time goes into
            // voting and not into listing lines.
            cv::HoughLines(bright, lines, 1.0, CV_PI / 180, 1 << 30);
            break;
        }
        case PeerWork::PyramidDown:
            cv::pyrDown(src, dst);
            break;
    }
}

}  // namespace genbench
