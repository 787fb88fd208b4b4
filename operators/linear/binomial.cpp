#include "operators/linear/binomial.h"

#include "operators/linear/kernels/binomial.h"

namespace quorvex {

template <typename T, typename K>
OperatorBinomial<T, K>::OperatorBinomial(ImagingLibrary* library)
    : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {
    // The value objects stay with the operator and die with it.
    this->deinstallProperty("box width");
    this->deinstallProperty("box height");
}

template <typename T, typename K>
void OperatorBinomial<T, K>::execute() {
    this->startWatch();
    auto const ports = this->readPorts(false);
    int const passes = ports.iterations;
    if (passes == 1) {
        // The usual single pass reads the input itself, its border implied: no padded copy is made.
        this->runPlanes(ports, 1, 1, false, [](Image<T> const& in, Image<T>& out) {
            filterPlanesUnpadded(in, out, [](T const* source, ImageChannel<T>& target) {
                binomialMirrored(source, target.width, target.height, target.width, target.data,
                                 static_cast<std::ptrdiff_t>(target.width));
            });
        });
        return;
    }
    // Later passes read the border as earlier passes left it, so these work on the padded plane.
    this->runFilter(ports, 1, 1, false, [&](PaddedPlane<T>& plane, ImageChannel<T>& target) {
        if (passes <= 0) {
            plane.copyInnerTo(target.data, target.width);
            return;
        }
        for (int pass = 1; pass < passes; ++pass)
            binomialPass(plane.data(), plane.width(), plane.height(), plane.stride());
        binomialPass(plane.data(), plane.width(), plane.height(), plane.stride(), target.data,
                     static_cast<std::ptrdiff_t>(target.width));
    });
}

template class OperatorBinomial<unsigned char, int>;
template class OperatorBinomial<int, int>;

}  // namespace quorvex
