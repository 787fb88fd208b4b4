/*
 * Runs one of six grey morphology operations of OpenCV on a square byte plane, wrapping the
 * caller's vectors as matrix headers so that no pixels are copied in or out.
 */
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "morphology/peer.h"
#include "support/opencv_single_thread.h"

namespace morphbench {

void runPeer(PeerOperation operation, int side, std::vector<unsigned char> const& in, std::vector<unsigned char>& out,
             int size) {
    qvbench::peerOnOneThread();
    cv::Mat const src(size, size, CV_8U, const_cast<unsigned char*>(in.data()));
    // `out` must already hold size * size bytes, since nothing here resizes it. The header has the
    // size and type that the filters produce, so they write into the caller's buffer instead of
    // allocating their own.
    cv::Mat dst(size, size, CV_8U, out.data());
    // Built on each call, so its small cost is part of any time measured around this function.
    cv::Mat const window = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side));
    // A mirrored border, as ours; for an extremum any border that repeats image pixels gives the same.
    cv::Point const centre(-1, -1);
    switch (operation) {
        case PeerOperation::Erode: cv::erode(src, dst, window, centre, 1, cv::BORDER_REFLECT); break;
        case PeerOperation::Dilate: cv::dilate(src, dst, window, centre, 1, cv::BORDER_REFLECT); break;
        case PeerOperation::Open:
            cv::morphologyEx(src, dst, cv::MORPH_OPEN, window, centre, 1, cv::BORDER_REFLECT);
            break;
        case PeerOperation::Close:
            cv::morphologyEx(src, dst, cv::MORPH_CLOSE, window, centre, 1, cv::BORDER_REFLECT);
            break;
        case PeerOperation::TopHat:
            cv::morphologyEx(src, dst, cv::MORPH_TOPHAT, window, centre, 1, cv::BORDER_REFLECT);
            break;
        case PeerOperation::BlackHat:
            cv::morphologyEx(src, dst, cv::MORPH_BLACKHAT, window, centre, 1, cv::BORDER_REFLECT);
            break;
    }
}

}  // namespace morphbench
