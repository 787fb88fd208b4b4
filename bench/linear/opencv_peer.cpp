/*
 * Applies the OpenCV filter picked by the argument to a square byte image and writes the result
 * into the caller's buffer.
 */
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "linear/peer.h"
#include "support/opencv_single_thread.h"

namespace linbench {

void runPeer(PeerFilter filter, std::vector<unsigned char> const& in, std::vector<unsigned char>& out, int size) {
    qvbench::peerOnOneThread();
    cv::Mat const src(size, size, CV_8U, const_cast<unsigned char*>(in.data()));
    // Wraps out, which must already hold size * size bytes. OpenCV keeps a destination whose size
    // and type fit, so the filters write straight into it.
    cv::Mat dst(size, size, CV_8U, out.data());
    switch (filter) {
        case PeerFilter::Gaussian13:
            cv::GaussianBlur(src, dst, cv::Size(13, 13), 2.0, 2.0, cv::BORDER_REFLECT);
            break;
        case PeerFilter::Box11:
            cv::blur(src, dst, cv::Size(11, 11), cv::Point(-1, -1), cv::BORDER_REFLECT);
            break;
        case PeerFilter::Median11:
            cv::medianBlur(src, dst, 11);
            break;
        case PeerFilter::Gaussian3:
            cv::GaussianBlur(src, dst, cv::Size(3, 3), 0, 0, cv::BORDER_REFLECT);
            break;
    }
}

}  // namespace linbench
