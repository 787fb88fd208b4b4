#include "operators/linear/median.h"

#include "operators/linear/kernels/median.h"

namespace quorvex {

template <typename T>
void OperatorMedian<T>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(true);
    // The window is 2 (side / 2) + 1 wide: an even side is not rounded up or written back.
    int const rx = ports.boxWidth->value / 2, ry = ports.boxHeight->value / 2, passes = ports.iterations;
    this->runFilter(ports, rx, ry, false, [&](PaddedPlane<T>& plane, ImageChannel<T>& target) {
        runInnerPasses(plane, target, passes, [&](PaddedPlane<T> const& src, T* dst, std::ptrdiff_t dstStride) {
            medianPass(src.data(), src.stride(), src.width(), src.height(), dst, dstStride, rx, ry);
        });
    });
}

template class OperatorMedian<unsigned char>;

}  // namespace quorvex
