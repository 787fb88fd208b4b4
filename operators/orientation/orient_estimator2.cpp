/*
 * Turns the first channel of the input into a per-pixel orientation image and a coherence image.
 * execute runs the chosen derivative filter twice on an int copy of that channel, combines the two
 * responses into products, smooths the products with the base class's low-pass operator and
 * encodes them as bytes. The same three work planes serve throughout: r1 and r2 hold filter
 * responses until derivativeProducts has run and tensor terms from then on, so the steps cannot be
 * reordered.
 */
#include "operators/orientation/orient_estimator2.h"

#include <algorithm>

#include "operators/orientation/structure_tensor.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

// Both derivative choices add this offset to their signed response; removing exactly it leaves a
// flat image with zero products.
constexpr int kDerivativeOffset = 127;

}  // namespace

template <typename T>
OperatorOrientEstimator2<T>::OperatorOrientEstimator2(ImagingLibrary* library)
    : OperatorOrientEstimator<T>(library),
      differential_(std::make_unique<OperatorGaussDifferential<int>>(this->library())),
      laplacian_(std::make_unique<OperatorLoG<int>>(this->library())) {
    // The list holds plain pointers while the unique_ptr members own the two filters, so the
    // filters must not be replaced once they are listed here.
    derivativeChoices_ = {differential_.get(), laplacian_.get()};
    this->installSelectableParameter(derivativeChoices_, "derivative operator", "derivative operator",
                                     TypeOperatorList);
}

template <typename T>
void OperatorOrientEstimator2<T>::execute() {
    CompositeRun const run(*this);
    this->startWatch();
    // The grid is checked like the base's although no step here uses it.
    auto ports = this->readParameters();
    auto* derivative = this->template parameterAs<ImagingOperator>("derivative operator");
    if (derivative == nullptr) throw ImagingOperator::ParameterError;
    this->readImages(ports);

    Image<unsigned char> const& input = *ports.input;
    int const width = input.width(), height = input.height();
    // An input without pixels: int 1 from the image model.
    Image<int> grey(1, width, height, 0);
    ImageChannel<unsigned char> const& source = *input.channel(0);
    std::copy_n(source.data, grey.channels[0]->size, grey.channels[0]->data);

    Image<int> r1(1, width, height, 0), r2(1, width, height, 0), xy(1, width, height, 0);
    {
        // angle is bound by address, so changing its value is enough to turn the filter for the
        // second run. It is declared before bound and therefore outlives the bindings that point
        // to it.
        IntValue angle(180);
        PortBindings bound(*derivative);
        bound.parameter("angle", &angle);
        bound.input("input image", &grey);
        bound.output("output image", &r1);
        derivative->execute();
        angle.value = 90;
        bound.output("output image", &r2);
        derivative->execute();
        // derivativeProducts walks raw pointers with r1's size, so both responses must have the
        // expected size before it runs.
        this->requirePlane(r1, width, height);
        this->requirePlane(r2, width, height);
    }
    derivativeProducts(r1.channels[0]->data, r2.channels[0]->data, xy.channels[0]->data, r1.channels[0]->size,
                       kDerivativeOffset);

    // The products are smoothed, not the responses: neighbouring gradients of 5 and -5 would
    // average to 0, while their squares average to 25 and keep the edge.
    this->smoothInPlace(*ports.lowPass, {&r1, &xy, &r2});

    int const* a = r1.channels[0]->data;
    int const* b = r2.channels[0]->data;
    int const* x = xy.channels[0]->data;
    OrientationBins const bins(ports.orientations);
    // The input's pixels were copied above, so an output may share its object.
    writeResult(*ports.orientation, false, 1, width, height, [&](Image<unsigned char>& out) {
        encodeTensor(a, b, x, width, height, width, out.channels[0]->data, width,
                     [&bins](double A, double B, double X) { return bins.value(A, B, X); });
    });
    ports.orientation->setName(WString());
    writeResult(*ports.coherence, false, 1, width, height, [&](Image<unsigned char>& out) {
        encodeTensor(a, b, x, width, height, width, out.channels[0]->data, width, coherenceByte);
    });
    ports.coherence->setName(WString());
    this->stopWatch();
}

template class OperatorOrientEstimator2<unsigned char>;

}  // namespace quorvex
