/*
 * Records a digital line as pixel offsets and run lengths in one pass of the shared line walker.
 */
#include "operators/morphology/kernels/half_plane.h"

namespace quorvex {

void rasterizeLine(int x0, int y0, int x1, int y1, int* offsets, int* runLengths, int rowStride, int count) {
    if (count < 1 || offsets == nullptr || runLengths == nullptr) return;
    std::int64_t const ddx = std::int64_t{x1} - x0, ddy = std::int64_t{y1} - y0;
    // Must stay the same test as the walker's, or runs would be split on the major coordinate.
    bool const rowsMajor = std::llabs(ddx) < std::llabs(ddy);
    int i = 0, run = -1;
    std::int64_t previous = 0;
    detail::walkDigitalLine(x0, y0, ddx, ddy, count, [&](std::int64_t x, std::int64_t y) {
        std::int64_t const minor = rowsMajor ? x : y;
        // From (0, 0) towards (4, 2), count 5, rows 0 1 1 2 2 give runs 1, 2, 2; later entries
        // stay unwritten.
        if (run >= 0 && minor == previous) ++runLengths[run];
        else runLengths[++run] = 1;
        previous = minor;
        // Unsigned arithmetic: a line far outside any plane wraps instead of overflowing.
        offsets[i++] = static_cast<int>(static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(std::int64_t{rowStride}) +
                                        static_cast<std::uint64_t>(x));
    });
}

}  // namespace quorvex
