/*
 * Wraps the caller's vectors in cv::Mat headers without copying pixels and filters from one into
 * the other, so out must already hold width * height bytes.
 */
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "adaptive/peer.h"
#include "support/opencv_single_thread.h"

namespace adaptivebench {

void runPeerFilter(std::vector<unsigned char> const& in, std::vector<unsigned char>& out, int width, int height,
                   std::vector<int> const& weights, int kernelWidth, int kernelHeight, int divisor, int offset) {
    qvbench::peerOnOneThread();
    cv::Mat kernel(kernelHeight, kernelWidth, CV_32F);
    for (int r = 0; r < kernelHeight; ++r)
        for (int c = 0; c < kernelWidth; ++c)
            kernel.at<float>(r, c) =
                static_cast<float>(weights[static_cast<std::size_t>(r * kernelWidth + c)]) / divisor;
    cv::Mat const src(height, width, CV_8U, const_cast<unsigned char*>(in.data()));
    cv::Mat dst(height, width, CV_8U, out.data());
    // Point(-1, -1) centres the kernel; the offset is added before results saturate to 0..255.
    cv::filter2D(src, dst, CV_8U, kernel, cv::Point(-1, -1), offset, cv::BORDER_REFLECT);
}

}  // namespace adaptivebench
