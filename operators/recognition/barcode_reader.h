#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "imagemodel/image.h"
#include "operators/recognition/barcode_candidate.h"
#include "operators/recognition/barcode_decoder.h"
#include "operators/recognition/bcr_profile_evaluator.h"

// What to read and how.
class BarcodeReaderInput {
public:
    // Symbology bits.
    static constexpr int EAN8 = 0x1;
    static constexpr int EAN13 = 0x10;
    static constexpr int ITF12 = 0x100;
    static constexpr int ITF14 = 0x1000;

    virtual ~BarcodeReaderInput() = default;

    unsigned char* pixels = nullptr;  // width * height bytes, rows without gaps; not owned
    int width = 0;
    int height = 0;
    double resolution = 0;       // pixels per module: sets the largest gap between bars of one symbol
    bool inverted = false;       // light bars on a dark ground
    double netIntensity = 0;     // scan-line spacing is about 1 / netIntensity
    double smoothThreshold = 0;  // contrast below which profile extrema are flattened, share of 255
    int searchMode = 0;          // BarcodeSearchMode
    int symbologies = EAN8 | EAN13 | ITF12 | ITF14;
    bool preprocess = false;     // run the preprocessing chain; the scanned plane is then written back
    int iterations = 0;
    int smoothMask = 0;
    int orientations = 0;
    int discretization = 0;
    double kernelSize = 0;
};

class BarcodeReaderOutput {
public:
    virtual ~BarcodeReaderOutput() = default;

    std::vector<BarcodeCandidate> candidates;  // EAN-8, EAN-13, ITF-12, ITF-14, each ascending
    std::vector<BarcodeResult> results;
    double seconds = 0;  // scanning and decoding, without sorting and merging
};

// Reads EAN-8, EAN-13, ITF-12 and ITF-14 codes along straight scan lines of an 8-bit plane. The
// inversion and the preprocessing run operators of this module's own catalogue, which the reader
// binds by the module's path for each reading and releases before it returns.
class BarcodeReader {
public:
    BarcodeReader() = default;
    BarcodeReader(BarcodeReader const&) = delete;
    BarcodeReader& operator=(BarcodeReader const&) = delete;
    // Empties the image pool.
    virtual ~BarcodeReader();

    virtual std::vector<BarcodeResult> mergeCandidates(std::vector<BarcodeCandidate> const& all);

    // Always true; errors of the image model and of the library's operators pass out.
    bool read(BarcodeReaderInput const& in, BarcodeReaderOutput& out);

    // Decodes the bar runs of one scan line for one symbology and appends the hits. (x0, y0) is the
    // line's first pixel, direction as in forEachScanLine.
    void decodeProfile(BCRProfileEvaluator& evaluator, BarcodeDecoder* decoder, std::string symbology,
                       std::vector<BarcodeCandidate>& hits, int x0, int y0, int direction);

    // Orientation-guided smoothing of work through the catalogue's operators; work stays as it was
    // when the library or one of the operators is not available.
    void preprocessImage(BarcodeReaderInput const& in, quorvex::ImageChannel<unsigned char>& work);

    // Intermediate images of the preprocessing, kept for inspection until the next reader dies.
    // Readers on several threads share it: hold imagePoolLock while touching it.
    static std::vector<quorvex::Image<unsigned char>> imagePool;
    static std::mutex imagePoolLock;
};
