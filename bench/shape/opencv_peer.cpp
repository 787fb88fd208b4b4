/*
 * Runs OpenCV's component labeling and, where its ximgproc module is built in, its Zhang-Suen
 * thinning on byte planes held in plain vectors, sizing the result vectors itself.
 */
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#ifdef QV_BENCH_XIMGPROC
#include <opencv2/ximgproc.hpp>
#endif

#include "shape/peer.h"
#include "support/opencv_single_thread.h"

namespace shapebench {

int peerLabels(std::vector<unsigned char> const& in, int width, int height, PeerComponents& out) {
    qvbench::peerOnOneThread();
    cv::Mat const src(height, width, CV_8U, const_cast<unsigned char*>(in.data()));
    out.labels.resize(in.size());
    // The header already has the size and the CV_32S type asked for below, so the labels are
    // written straight into `out.labels`.
    cv::Mat dst(height, width, CV_32S, out.labels.data()), stats, centroids;
    int const found = cv::connectedComponentsWithStats(src, dst, stats, centroids, 4, CV_32S);
    // Flattened row by row, five ints a label, so the area of label k ends up at stats[5 * k + 4].
    // Label 0 is the background.
    out.stats.assign(stats.ptr<int>(), stats.ptr<int>() + stats.total());
    out.centroids.assign(centroids.ptr<double>(), centroids.ptr<double>() + centroids.total());
    return found;
}

bool peerThinning(std::vector<unsigned char> const& in, int width, int height, std::vector<unsigned char>& out) {
#ifdef QV_BENCH_XIMGPROC
    qvbench::peerOnOneThread();
    cv::Mat const src(height, width, CV_8U, const_cast<unsigned char*>(in.data()));
    out.resize(in.size());
    cv::Mat dst(height, width, CV_8U, out.data());
    cv::ximgproc::thinning(src, dst, cv::ximgproc::THINNING_ZHANGSUEN);
    return true;
#else
    (void)in, (void)width, (void)height, (void)out;
    // `out` is left untouched here, so callers must test the result before reading it.
    return false;
#endif
}

}  // namespace shapebench
