#pragma once

#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/average_int.h"
#include "operators/linear/binomial.h"
#include "operators/linear/gauss.h"

namespace quorvex {

// "Local Orientation": structure tensor of 3 x 3 gradients sampled once per grid cell and smoothed on
// the cell grid by the chosen low-pass operator, so the cost falls with the square of the grid side.
template <typename T>
class OperatorOrientEstimator : public ImagingOperatorDefault {
public:
    explicit OperatorOrientEstimator(ImagingLibrary* library);
    ~OperatorOrientEstimator() override = default;

    WString displayName() override { return "Local Orientation"; }
    int category() override { return CategoryEstimator; }
    void execute() override;
    void setDefaultValues() override;

protected:
    struct Ports {
        int orientations = 0;
        int grid = 0;
        ImagingOperator* lowPass = nullptr;
        Image<unsigned char>* input = nullptr;
        Image<unsigned char>* orientation = nullptr;
        Image<unsigned char>* coherence = nullptr;
    };
    // The parameters both estimators share; ParameterError when one is missing or out of its domain.
    Ports readParameters();
    // The input, then both outputs: InputError, then OutputError.
    void readImages(Ports& ports);

    // Smooths each plane in place through the low-pass operator's "input image" and "output image";
    // the bindings are undone on return, also when an exception leaves.
    static void smoothInPlace(ImagingOperator& lowPass, std::vector<Image<int>*> const& planes);

    // A sub-operator's result is combined with the other work planes: it must be one plane of their
    // size, else ParameterError.
    static void requirePlane(Image<int> const& image, int width, int height);

private:
    GenericAllocator<Image<T>> imageAllocator_;
    IntValue orientations_;
    IntValue grid_;
    std::vector<Object*> lowPassChoices_;
    OperatorGauss<int> gauss_;
    OperatorAverageInt<int> average_;
    OperatorBinomial<int, int> binomial_;
};

extern template class OperatorOrientEstimator<unsigned char>;

}  // namespace quorvex
