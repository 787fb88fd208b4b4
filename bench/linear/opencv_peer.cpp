#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "linear/peer.h"
#include "support/opencv_single_thread.h"

namespace linbench {

namespace {

// The integer kernel of "Gaussian" at its defaults (deviations 2, so isotropic): 126 exp(-r^2 / 8)
// rounded, the ring at radius 7 rounding to zero; divided by its sum, 3146, as the filter divides.
cv::Mat gaussianIntegerKernel() {
    cv::Mat k(13, 13, CV_32F);
    double sum = 0;
    for (int y = -6; y <= 6; ++y)
        for (int x = -6; x <= 6; ++x) {
            double const w = std::trunc(126 * std::exp(-(x * x + y * y) / 8.0) + 0.5);
            k.at<float>(y + 6, x + 6) = static_cast<float>(w);
            sum += w;
        }
    return k / sum;
}

}  // namespace

void runPeer(PeerFilter filter, std::vector<unsigned char> const& in, std::vector<unsigned char>& out, int size) {
    qvbench::peerOnOneThread();
    cv::Mat const src(size, size, CV_8U, const_cast<unsigned char*>(in.data()));
    cv::Mat dst(size, size, CV_8U, out.data());
    switch (filter) {
        case PeerFilter::Gaussian13:
            cv::GaussianBlur(src, dst, cv::Size(13, 13), 2.0, 2.0, cv::BORDER_REFLECT);
            break;
        case PeerFilter::Kernel13: {
            static cv::Mat const kernel = gaussianIntegerKernel();
            cv::filter2D(src, dst, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
            break;
        }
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
