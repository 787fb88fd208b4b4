#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "morphology/peer.h"
#include "support/opencv_single_thread.h"

namespace morphbench {

void runPeer(bool dilate, int side, std::vector<unsigned char> const& in, std::vector<unsigned char>& out, int size) {
    qvbench::peerOnOneThread();
    cv::Mat const src(size, size, CV_8U, const_cast<unsigned char*>(in.data()));
    cv::Mat dst(size, size, CV_8U, out.data());
    cv::Mat const window = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side));
    // A mirrored border, as ours; for an extremum any border that repeats image pixels gives the same.
    if (dilate) cv::dilate(src, dst, window, cv::Point(-1, -1), 1, cv::BORDER_REFLECT);
    else cv::erode(src, dst, window, cv::Point(-1, -1), 1, cv::BORDER_REFLECT);
}

}  // namespace morphbench
