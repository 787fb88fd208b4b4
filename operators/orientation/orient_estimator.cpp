#include "operators/orientation/orient_estimator.h"

#include <optional>

#include "foundation/lookup_table.h"
#include "operators/orientation/kernels/tensor_cells.h"
#include "operators/orientation/structure_tensor.h"
#include "plugin/operator_support.h"

namespace quorvex {

namespace {

constexpr int kDefaultOrientations = 180;
constexpr int kDefaultGrid = 2;
constexpr int kDefaultBox = 15;
constexpr int kLabelPalette = 8;

void setIfInRange(ImagingOperatorDefault& op, char const* key, int value) {
    if (auto* v = op.parameterAs<IntValue>(key)) v->setValue(value);
}

// The window of a box mean of one pass, (2 rx + 1) x (2 ry + 1), with the sides it writes back.
struct PlainBox {
    IntValue* width;
    IntValue* height;
    int rx, ry;
};

// The box of the integer average when its parameters ask for a single pass, which the cell pass
// computes itself; nothing otherwise, and the operator runs.
std::optional<PlainBox> plainBoxOf(ImagingOperatorDefault& average) {
    auto* width = average.parameterAs<IntValue>("box width");
    auto* height = average.parameterAs<IntValue>("box height");
    auto* iterations = average.parameterAs<IntValue>("iterations");
    if (!width || !height || !iterations || iterations->value != 1 || width->value < 1 || height->value < 1)
        return std::nullopt;
    // Even sides are made odd, as the average makes them.
    return PlainBox{width, height, (width->value | 1) / 2, (height->value | 1) / 2};
}

}  // namespace

template <typename T>
OperatorOrientEstimator<T>::OperatorOrientEstimator(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      lowPassChoices_{&average_, &gauss_, &binomial_},
      gauss_(library),
      average_(library),
      binomial_(library) {
    installInt("number of orientations", "minimal angle resolution of the filter", kDefaultOrientations);
    installInt("grid discretization", "filter iterations", kDefaultGrid);
    installSelectableParameter(lowPassChoices_, "low-pass operator", "low-pass operator", TypeOperatorList);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&imageAllocator_, "orientation image", "orientation map of the input image", TypeImage, false);
    installOutput(&imageAllocator_, "coherence image", "coherence map of the input image", TypeImage, false);
    setDefaultValues();
}

template <typename T>
void OperatorOrientEstimator<T>::setDefaultValues() {
    orientations_.setValue(kDefaultOrientations);
    grid_.setValue(kDefaultGrid);
    setParameter("number of orientations", &orientations_);
    setParameter("grid discretization", &grid_);
    setParameter("low-pass operator", &average_);
    setIfInRange(average_, "box width", kDefaultBox);
    setIfInRange(average_, "box height", kDefaultBox);
    setIfInRange(average_, "iterations", 1);
}

template <typename T>
typename OperatorOrientEstimator<T>::Ports OperatorOrientEstimator<T>::readParameters() {
    auto* orientations = parameterAs<IntValue>("number of orientations");
    auto* grid = parameterAs<IntValue>("grid discretization");
    auto* lowPass = parameterAs<ImagingOperator>("low-pass operator");
    if (orientations == nullptr || grid == nullptr || lowPass == nullptr) throw ParameterError;
    // The bin index and the stored value are bytes; a grid cell needs at least one pixel.
    if (orientations->value < 1 || orientations->value > 255) throw ParameterError;
    if (grid->value < 1) throw ParameterError;
    Ports ports;
    ports.orientations = orientations->value;
    ports.grid = grid->value;
    ports.lowPass = lowPass;
    return ports;
}

template <typename T>
void OperatorOrientEstimator<T>::readImages(Ports& ports) {
    ports.input = inputAs<Image<unsigned char>>("input image");
    if (ports.input == nullptr) throw InputError;
    ports.orientation = outputAs<Image<unsigned char>>("orientation image");
    ports.coherence = outputAs<Image<unsigned char>>("coherence image");
    if (ports.orientation == nullptr || ports.coherence == nullptr) throw OutputError;
}

template <typename T>
void OperatorOrientEstimator<T>::requirePlane(Image<int> const& image, int width, int height) {
    if (image.numChannels() != 1 || image.width() != width || image.height() != height ||
        image.channels[0]->data == nullptr)
        throw ParameterError;
}

template <typename T>
void OperatorOrientEstimator<T>::smoothInPlace(ImagingOperator& lowPass, std::vector<Image<int>*> const& planes) {
    if (planes.empty()) return;
    int const width = planes.front()->width(), height = planes.front()->height();
    PortBindings bound(lowPass);
    for (Image<int>* plane : planes) {
        bound.input("input image", plane);
        bound.output("output image", plane);
        lowPass.execute();
        requirePlane(*plane, width, height);
    }
}

template <typename T>
void OperatorOrientEstimator<T>::execute() {
    CompositeRun const run(*this);
    startWatch();
    Ports ports = readParameters();
    readImages(ports);

    Image<unsigned char>& input = *ports.input;
    int const width = input.width(), height = input.height(), grid = ports.grid;
    int const cellsX = width / grid, cellsY = height / grid;
    // An input without pixels is the image model's size error, as in the sibling estimator.
    if (width <= 0 || height <= 0) throw 1;
    ImageChannel<unsigned char> const& source = *input.channel(0);
    std::size_t const cells = static_cast<std::size_t>(cellsX) * static_cast<std::size_t>(cellsY);
    std::vector<unsigned char> orientationCells(cells), coherenceCells(cells);
    // An input narrower or lower than one cell has no cell to sample: both maps are 0, the value
    // of every uncovered pixel.
    if (cells > 0) {
        OrientationBins const bins(ports.orientations);
        // The default smoothing, one pass of the integer average, goes with the sampling and the
        // encoding in one sweep over the cells; any other low-pass operator runs on the product planes.
        std::optional<PlainBox> const box =
            ports.lowPass == static_cast<ImagingOperator*>(&average_) ? plainBoxOf(average_) : std::nullopt;
        if (box && smoothedTensorCells(source.data, width, height, source.width, grid, box->rx, box->ry, bins,
                                       orientationCells.data(), coherenceCells.data())) {
            box->width->setValue(2 * box->rx + 1);
            box->height->setValue(2 * box->ry + 1);
            average_.setInput("input image", nullptr);
            average_.setOutput("output image", nullptr);
        } else {
            Image<int> xx(1, cellsX, cellsY, 0), xy(1, cellsX, cellsY, 0), yy(1, cellsX, cellsY, 0);
            sampleGradientProducts(source.data, width, height, source.width, grid, xx.channels[0]->data,
                                   yy.channels[0]->data, xy.channels[0]->data, cellsX);
            smoothInPlace(*ports.lowPass, {&xx, &xy, &yy});
            encodeTensorRow(xx.channels[0]->data, yy.channels[0]->data, xy.channels[0]->data, static_cast<int>(cells),
                            bins, orientationCells.data(), coherenceCells.data());
        }
    }

    // The input's pixels are no longer read, so an output may share its object.
    auto writeMap = [&](Image<unsigned char>& out, std::vector<unsigned char> const& values) {
        writeResult(out, false, 1, width, height, [&](Image<unsigned char>& result) {
            expandCells(values.data(), cellsX, cellsY, cellsX, grid, result.channels[0]->data, width, height, width);
        });
        out.setName(WString());
    };
    writeMap(*ports.orientation, orientationCells);
    writeMap(*ports.coherence, coherenceCells);

    if (input.name().isEmpty()) input.setName(".");
    if (ports.orientations < 180) {
        LookupTable labels;
        labels.setPredefinedTable(kLabelPalette);
        ports.orientation->setLookupTable(labels);
    }
    stopWatch();
}

template class OperatorOrientEstimator<unsigned char>;

}  // namespace quorvex
