#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "orientation/peer.h"
#include "support/opencv_single_thread.h"

namespace orientbench {

void peerOrientation(std::vector<unsigned char> const& in, int side, std::vector<unsigned char>& orientation,
                     std::vector<unsigned char>& coherence) {
    qvbench::peerOnOneThread();
    cv::Mat const src(side, side, CV_8U, const_cast<unsigned char*>(in.data()));
    int const cells = side / 2;
    // The gradient at the sample points (1 + 2c, 1 + 2r): Scharr over the plane, then every second
    // pixel of it, from the second row and column.
    cv::Mat dx, dy, gx, gy;
    cv::Scharr(src, dx, CV_32F, 1, 0);
    cv::Scharr(src, dy, CV_32F, 0, 1);
    cv::Rect const samples(1, 1, side - 1, side - 1);
    cv::resize(dx(samples), gx, cv::Size(cells, cells), 0, 0, cv::INTER_NEAREST);
    cv::resize(dy(samples), gy, cv::Size(cells, cells), 0, 0, cv::INTER_NEAREST);

    cv::Mat a, b, x;
    cv::multiply(gx, gx, a);
    cv::multiply(gy, gy, b);
    cv::multiply(gx, gy, x);
    cv::Size const box(15, 15);
    cv::blur(a, a, box, cv::Point(-1, -1), cv::BORDER_REFLECT);
    cv::blur(b, b, box, cv::Point(-1, -1), cv::BORDER_REFLECT);
    cv::blur(x, x, box, cv::Point(-1, -1), cv::BORDER_REFLECT);

    // Angle 0.5 atan2(2X, B - A) in 180 bins; coherence ((B - A)^2 + 4X^2) / (A + B)^2 as a byte.
    cv::Mat diff, twiceX, angle, sum, numerator, denominator, q;
    cv::subtract(b, a, diff);
    cv::multiply(x, 2.0, twiceX);
    cv::phase(diff, twiceX, angle, true);
    cv::Mat bins, strength;
    angle.convertTo(bins, CV_8U, 0.5, 1.0);
    cv::add(a, b, sum);
    cv::multiply(diff, diff, numerator);
    cv::multiply(twiceX, twiceX, twiceX);
    cv::add(numerator, twiceX, numerator);
    cv::multiply(sum, sum, denominator);
    cv::divide(numerator, denominator, q, 255.0);
    q.convertTo(strength, CV_8U);

    orientation.resize(in.size());
    coherence.resize(in.size());
    cv::Mat o(side, side, CV_8U, orientation.data()), c(side, side, CV_8U, coherence.data());
    cv::resize(bins, o, o.size(), 0, 0, cv::INTER_NEAREST);
    cv::resize(strength, c, c.size(), 0, 0, cv::INTER_NEAREST);
}

}  // namespace orientbench
