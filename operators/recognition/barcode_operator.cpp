/*
 * Wraps the barcode reader as an imaging operator. The constructor installs the parameters with
 * their defaults and the input and output ports; execute turns the current values into a
 * BarcodeReaderInput, runs one reading and draws the results on the overlay. Parameters are found
 * again by the name given at installation, so both places must agree letter by letter, odd
 * spellings included. With preprocessing on, the reader writes into the input image's pixels, and
 * the painter receives that image only after the reading.
 */
#include "operators/recognition/barcode_operator.h"

#include <algorithm>
#include <new>

#include "operators/recognition/barcode_reader.h"
#include "operators/recognition/bcr_scan_lines.h"

namespace quorvex {

namespace {

// Runs parallel to kSearchModes: entry i here selects entry i there, so both must change together,
// along with the loop bound in barcodeSearchMode and the four texts in the constructor.
char const* const kSearchChoices[] = {"search horizontal", "search vertical", "search horizontal and vertical",
                                      "search all directions"};
int const kSearchModes[] = {SearchHorizontal, SearchVertical, SearchHorizontalAndVertical, SearchAllDirections};

}  // namespace

int barcodeLimitedCount(int value, int cap) {
    // With a cap of 180, 0 gives 1, 31 stays 31 and 200 gives 180.
    if (value == 0) return 1;
    return value > cap ? cap : value;
}

double barcodeLimitedKernelSize(int value) {
    // Stays a double because BarcodeReaderInput holds the size that way; preprocessImage truncates
    // it to an integer again.
    if (value == 0) return 1.0;
    return value > 180 ? 180.0 : static_cast<double>(value);
}

int barcodeSearchMode(WString const& choice) {
    for (int i = 0; i < 4; ++i)
        if (choice == kSearchChoices[i]) return kSearchModes[i];
    return SearchAllDirections;
}

template <typename T>
OperatorBarcode<T>::OperatorBarcode(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault"),
      searchTexts_{WStringObject(kSearchChoices[0]), WStringObject(kSearchChoices[1]),
                   WStringObject(kSearchChoices[2]), WStringObject(kSearchChoices[3])},
      searchChoices_{&searchTexts_[0], &searchTexts_[1], &searchTexts_[2], &searchTexts_[3]},
      searchMode_("search all directions") {
    installReal("net intensity factor", "net intensity factor", 0.5);
    installReal("smooth threshold", "smooth threshold", 0.1);
    installReal("object resolution", "object resolution", 4.0);
    installInt("image inverted", "image inverted", 0);
    installInt("use image preprocessing", "use image preprocessing", 1);
    installSelectableParameter(searchChoices_, "search orintations", "search orintations", TypeString);
    // The first string is the one execute looks up; here and for "discretization" the second is
    // spelled differently.
    installInt("number of orientations", "number of orintations", 180);
    installInt("discretization", "discretion", 2);
    installInt("smooth mask", "smooth mask", 31);
    installInt("kernel size", "kernel size", 9);
    installInt("iterations", "iterations", 1);
    installInput(&imageAllocator_, "input image", "input image", TypeImage, false);
    installOutput(&overlayAllocator_, "barcode string", "barcode string", TypeOverlay, false);
    // The default is a text object of its own, not one of the four offered ones. That works
    // because barcodeSearchMode compares texts, not addresses.
    setParameter("search orintations", &searchMode_);
}

template <typename T>
void OperatorBarcode<T>::execute() {
    startWatch();
    auto* in = inputAs<Image<T>>("input image");
    auto* painter = outputAs<OverlayPainter>("barcode string");
    auto* search = parameterAs<WStringObject>("search orintations");
    auto* netIntensity = parameterAs<RealValue>("net intensity factor");
    auto* smoothThreshold = parameterAs<RealValue>("smooth threshold");
    auto* resolution = parameterAs<RealValue>("object resolution");
    auto* inverted = parameterAs<IntValue>("image inverted");
    auto* preprocess = parameterAs<IntValue>("use image preprocessing");
    auto* orientations = parameterAs<IntValue>("number of orientations");
    auto* discretization = parameterAs<IntValue>("discretization");
    auto* smoothMask = parameterAs<IntValue>("smooth mask");
    auto* kernelSize = parameterAs<IntValue>("kernel size");
    auto* iterations = parameterAs<IntValue>("iterations");
    // Parameters are checked before the ports, so ParameterError wins when an image is missing as
    // well.
    if (!search || !netIntensity || !smoothThreshold || !resolution || !inverted || !preprocess || !orientations ||
        !discretization || !smoothMask || !kernelSize || !iterations)
        throw ParameterError;
    if (in == nullptr) throw InputError;
    if (painter == nullptr) throw OutputError;

    BarcodeReaderInput input;
    input.pixels = in->channel(0)->data;  // int 0 for an image without planes
    input.width = in->width();
    input.height = in->height();
    input.resolution = resolution->value;
    input.netIntensity = netIntensity->value;
    input.smoothThreshold = smoothThreshold->value;
    input.inverted = inverted->value != 0;
    input.preprocess = preprocess->value != 0;
    input.searchMode = barcodeSearchMode(*search);
    input.orientations = barcodeLimitedCount(orientations->value, 180);
    input.discretization = barcodeLimitedCount(discretization->value, 8);
    input.smoothMask = barcodeLimitedCount(smoothMask->value, 91);
    input.iterations = barcodeLimitedCount(iterations->value, 100);
    input.kernelSize = barcodeLimitedKernelSize(kernelSize->value);

    // Lives outside the block so that it survives an exception swallowed below. The reader fills
    // the results only after scanning, so a failure in inversion or preprocessing leaves them
    // empty and "No barcode found" is drawn.
    BarcodeReaderOutput output;
    {
        BarcodeReader reader;
        try {
            reader.read(input, output);
        } catch (int) {
            throw;  // the image model failed: no reading took place
        } catch (std::bad_alloc const&) {
            throw;
        } catch (...) {
            // A sub-operator refused its work; whatever was read is still drawn.
        }
    }

    painter->clear();
    std::size_t const n = output.results.size();
    // Colours shift from blue toward white; they stay in range for any number of results.
    int const step = n == 0 ? 0 : static_cast<int>(255.0 / static_cast<double>(n) + 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        BarcodeResult const& result = output.results[i];
        // The clamp matters because step is rounded up: 100 results give a step of 3, which
        // reaches 255 at index 85 and would pass it afterwards.
        int const c = std::min(static_cast<int>(i) * step, 255);
        Rgba const colour(c, c, 255, 0);
        // Texts run down a diagonal at 50, 100, 150 and so on, independent of where their boxes
        // lie.
        int const at = 50 + 50 * static_cast<int>(i);
        painter->drawRect(result.x1, result.y1, result.x2, result.y2, 2, colour);
        painter->drawText(at, at, 14, "Tahoma", WString(result.code().c_str()), colour, false, false);
    }
    if (n == 0)
        painter->drawText(input.width / 2, input.height / 2, 14, "Tahoma", "No barcode found", Rgba(255, 0, 0, 0),
                          false, false);
    painter->addUnderlay(in);
    stopWatch();
}

// The header declares this instantiation extern, and the member bodies are visible only here, so
// another pixel type needs its own line.
template class OperatorBarcode<unsigned char>;

}  // namespace quorvex
