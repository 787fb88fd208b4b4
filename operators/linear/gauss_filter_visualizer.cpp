/*
 * Draws the integer kernel of a selected filter as an image. The member filters act purely as
 * kernel sources: the constructor strips their own properties, offers them through one selectable
 * parameter and installs the sigmas and the angle once for all of them. In execute these values go
 * to integerKernel of the chosen filter, and the finished drawing is moved into the output.
 */
#include "operators/linear/gauss_filter_visualizer.h"

#include "operators/linear/kernels/padded_plane.h"

namespace quorvex {

template <typename T>
OperatorGaussFilterVisualizer<T>::OperatorGaussFilterVisualizer(ImagingLibrary* library, Object* parent,
                                                                 WString objectName)
    : ImagingOperatorDefault(library, parent, objectName),
      filterChoices_{&gauss_, &log_, &logIsotropic_, &derivative_, &gabor_, &gaborIC_},
      gauss_(library),
      log_(library),
      logIsotropic_(library),
      derivative_(library),
      gabor_(library),
      gaborIC_(library) {
    gauss_.deinstallAllProperties();
    log_.deinstallAllProperties();
    derivative_.deinstallAllProperties();
    logIsotropic_.deinstallAllProperties();
    // Both Gabor filters read "frequence" from their own ports in createKernel, so it has to
    // survive the stripping.
    keepOnlyFrequence(gabor_);
    keepOnlyFrequence(gaborIC_);
    installSelectableParameter(filterChoices_, "filter kerne", "filter kerne", TypeOperatorList);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
    installReal("sigma1", "sigma1", 50.0);
    installReal("sigma2", "sigma2", 50.0);
    installReal("angle", "angle", 90.0);
}

template <typename T>
void OperatorGaussFilterVisualizer<T>::execute() {
    startWatch();
    auto* filter = parameterAs<OperatorGaussBase<T>>("filter kerne");
    auto* sigma1 = parameterAs<RealValue>("sigma1");
    auto* sigma2 = parameterAs<RealValue>("sigma2");
    auto* angle = parameterAs<RealValue>("angle");
    if (filter == nullptr || sigma1 == nullptr || sigma2 == nullptr || angle == nullptr) throw ParameterError;
    auto* out = outputAs<Image<T>>("output image");
    if (out == nullptr) throw OutputError;

    IntegerKernel const k = filter->integerKernel(sigma1->value, sigma2->value, angle->value);
    // The check includes the one-pixel frame, so it covers the two columns and rows added below.
    if (k.width < 1 || k.height < 1 || !paddedSizeFits(k.width, k.height, 1, 1)) throw ParameterError;
    int const width = k.width + 2, height = k.height + 2;
    Image<T> drawn(3, width, height, T(0));
    T* weights = drawn.channels[1]->data;
    T* complement = drawn.channels[2]->data;
    for (int r = 0; r < k.height; ++r)
        for (int c = 0; c < k.width; ++c) {
            // The offset lifts signed weights into the visible range: with offset 127, a weight of
            // -126 is drawn as 1 and 126 as 253, with complements 254 and 2.
            int const v = k.offset + k.at(r, c);
            // The + 1 on both indices skips the frame: for a kernel 5 wide the image is 7 wide,
            // and tap (0, 0) lands at index 8.
            std::size_t const at = static_cast<std::size_t>(r + 1) * width + (c + 1);
            weights[at] = static_cast<T>(static_cast<unsigned char>(v));
            complement[at] = static_cast<T>(static_cast<unsigned char>(255 - v));
        }
    *out = std::move(drawn);
    // There is no input image whose name could be carried over.
    setOutputName(out, createOutputPrefix(nullptr), WString());
    stopWatch();
}

template class OperatorGaussFilterVisualizer<unsigned char>;

}  // namespace quorvex
