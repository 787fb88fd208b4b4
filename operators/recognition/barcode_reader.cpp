/*
 * Reads barcodes by scanning a private copy of the image along straight lines. The copy is
 * optionally inverted and smoothed by operators from this module's own catalogue; then each scan
 * line becomes a profile that is cut into bar runs, measured and offered to one decoder per
 * symbology. The hits are sorted, their boxes normalised, and merged into results that get the
 * bounding box of their members. Small owner classes hold the library, operators and decoders, so
 * these are handed back when an exception passes through. The image pool is the only state shared
 * between readers.
 */
#include "operators/recognition/barcode_reader.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/lib_manager.h"
#include "operators/recognition/barcode_decoder_factory.h"
#include "operators/recognition/barcode_merge.h"
#include "operators/recognition/bcr_scan_lines.h"
#include "plugin/operator_support.h"

using quorvex::Data1D;
using quorvex::Image;
using quorvex::ImageChannel;
using quorvex::ImagingLibrary;
using quorvex::ImagingOperator;
using quorvex::IntValue;
using quorvex::WString;

std::vector<Image<unsigned char>> BarcodeReader::imagePool;
std::mutex BarcodeReader::imagePoolLock;

namespace {

// The absolute path of the module this code is linked into, or empty.
std::string ownModulePath() {
    // The address of a static object lies inside the module that contains this code, so dladdr
    // names that module and not the program that loaded it.
    static int const anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0') return {};
    // Given a null buffer, realpath allocates the result itself, hence the free below once the
    // path is copied.
    char* resolved = realpath(info.dli_fname, nullptr);
    if (resolved == nullptr) return {};
    std::string path(resolved);
    std::free(resolved);
    return path;
}

// A library object of this module, bound by path; released (catalogue and object) when it goes.
class BoundLibrary {
public:
    BoundLibrary() {
        std::string const path = ownModulePath();
        if (!path.empty()) library_ = quorvex::LibManager::loadLibrary(path.c_str());
    }
    // A copy would release and delete the same library a second time.
    BoundLibrary(BoundLibrary const&) = delete;
    BoundLibrary& operator=(BoundLibrary const&) = delete;
    ~BoundLibrary() {
        if (library_ == nullptr) return;
        library_->release();
        delete library_;
    }
    ImagingLibrary* get() const { return library_; }

private:
    ImagingLibrary* library_ = nullptr;
};

// An operator of a bound library by display name (null when the catalogue has none), handed back to
// the library when it goes. Must not outlive the library.
class LibraryOperator {
public:
    LibraryOperator(ImagingLibrary* library, WString const& displayName) : library_(library) {
        if (library_ == nullptr) return;
        ImagingOperator* op = nullptr;
        // The pointer is kept only when creation reports success, so a non-null op_ also implies a
        // non-null library_, which the destructor relies on.
        if (library_->createOperator(&op, displayName)) op_ = op;
    }
    LibraryOperator(LibraryOperator const&) = delete;
    LibraryOperator& operator=(LibraryOperator const&) = delete;
    ~LibraryOperator() {
        if (op_ != nullptr) library_->releaseOperator(op_);
    }
    ImagingOperator* get() const { return op_; }
    ImagingOperator* operator->() const { return op_; }
    explicit operator bool() const { return op_ != nullptr; }

private:
    ImagingLibrary* library_;
    ImagingOperator* op_ = nullptr;
};

struct Symbology {
    int bit;
    int kind;  // decoder factory kind
    int length;
    char const* name;
};

// The order here decides the order of the hit lists and so of out.candidates. EAN-8 and EAN-13
// share a decoder kind, as do the two ITF codes; setLength tells them apart. A fifth entry also
// needs larger arrays in DecoderSet and read.
constexpr std::array<Symbology, 4> kSymbologies{{
    {BarcodeReaderInput::EAN8, 0, 8, "EAN-8"},
    {BarcodeReaderInput::EAN13, 0, 13, "EAN-13"},
    {BarcodeReaderInput::ITF12, 1, 12, "ITF-12"},
    {BarcodeReaderInput::ITF14, 1, 14, "ITF-14"},
}};

// One decoder per symbology, released through the factory.
class DecoderSet {
public:
    DecoderSet() {
        for (std::size_t k = 0; k < kSymbologies.size(); ++k) {
            BarcodeDecoder* decoder = nullptr;
            // A decoder that cannot be created leaves its slot null, and read then skips that
            // symbology while the others go on.
            if (factory_.create(kSymbologies[k].kind, &decoder) && decoder != nullptr) {
                decoder->setLength(kSymbologies[k].length);
                decoders_[k] = decoder;
            }
        }
    }
    DecoderSet(DecoderSet const&) = delete;
    DecoderSet& operator=(DecoderSet const&) = delete;
    ~DecoderSet() {
        for (BarcodeDecoder* decoder : decoders_) factory_.release(decoder);
    }
    BarcodeDecoder* operator[](std::size_t k) const { return decoders_[k]; }

private:
    BarcodeDecoderFactory factory_;
    std::array<BarcodeDecoder*, 4> decoders_{};
};

// Scan-line spacing from the net intensity factor, at most half the smaller side and at least 1.
int scanStep(double netIntensity, int width, int height) {
    // A factor of 0.5 gives 2.499996, truncated to 2. A factor of 0 gives about a million instead
    // of a division by zero, and a 640 x 480 image then limits it to 240.
    double step = std::trunc(1.0 / (netIntensity + 1e-6) + 0.5);
    double const limit = std::min(height / 2, width / 2);
    if (step > limit) step = limit;
    // Written as a negation so that NaN also ends at 1, as do negative steps and a limit of 0 from
    // a side one pixel long.
    if (!(step >= 1.0)) return 1;
    return static_cast<int>(step);
}

// Every byte p of work becomes 255 - p through the transformer's own "Invertor" choice.
void invertPlane(ImagingOperator& transformer, ImageChannel<unsigned char>& work) {
    quorvex::Object* invertor = nullptr;
    if (quorvex::OperatorProperty const* choices = transformer.parameter("transform functor")) {
        for (int i = 0; i < choices->numSelectables() && invertor == nullptr; ++i) {
            auto* functor = dynamic_cast<quorvex::Operator*>(choices->selectable(i));
            if (functor != nullptr && functor->displayName() == "Invertor") invertor = functor;
        }
    }
    // Without that choice the plane stays as it was, and the reading goes on uninverted.
    if (invertor == nullptr) return;
    Image<unsigned char> image(work);
    {
        quorvex::PortBindings bind(transformer);
        bind.parameter("transform functor", invertor);
        // The same image serves as input and output, so the transformer works in place; the result
        // is copied back to work after the block has ended the bindings.
        bind.input("input image", &image);
        bind.output("output image", &image);
        transformer.execute();
    }
    work = *image.channel(0);
}

// Boxes of diagonal lines running up have y1 > y2; merged boxes need the smaller coordinate first.
void normaliseBox(BarcodeCandidate& c) {
    // The axes are swapped independently: (12, 88)-(80, 20) becomes (12, 20)-(80, 88). The box
    // then no longer tells which way the diagonal ran.
    if (c.x1 > c.x2) std::swap(c.x1, c.x2);
    if (c.y1 > c.y2) std::swap(c.y1, c.y2);
}

}  // namespace

BarcodeReader::~BarcodeReader() {
    std::lock_guard<std::mutex> const lock(imagePoolLock);
    // The pool is static, so this also drops images stored by other readers that are still alive.
    imagePool.clear();
}

std::vector<BarcodeResult> BarcodeReader::mergeCandidates(std::vector<BarcodeCandidate> const& all) {
    return mergeBarcodeCandidates(all);
}

bool BarcodeReader::read(BarcodeReaderInput const& in, BarcodeReaderOutput& out) {
    unsigned long const t0 = quorvex::watchTicks();
    BoundLibrary library;

    if (in.pixels == nullptr) throw 1;
    ImageChannel<unsigned char> work;
    // Must come before the copy: a bad size throws here, and work.size then fixes how many bytes
    // in.pixels has to hold.
    work.resize(in.width, in.height);  // int 1 for a non-positive size
    std::memcpy(work.data, in.pixels, static_cast<std::size_t>(work.size));

    // The largest distance between neighbouring bar minima within one symbol: a resolution of 4.0
    // gives 18, so minima 18 samples apart stay together and 19 apart are split.
    int const maxGap = quorvex::detail::truncateToInteger<int>(in.resolution * 4.5);
    // The low eight bits of the truncated value, as a byte threshold.
    unsigned char const threshold = quorvex::detail::truncateToInteger<unsigned char>(in.smoothThreshold * 255.0);
    int const step = scanStep(in.netIntensity, in.width, in.height);

    {
        LibraryOperator transformer(library.get(), "Simple Pixel Transformer");
        if (in.inverted && transformer) invertPlane(*transformer.get(), work);
    }
    if (in.preprocess && library.get() != nullptr) {
        preprocessImage(in, work);
        // The copy writes work.size bytes into the caller's buffer, so it needs an unchanged size.
        // It happens even when the chain found an operator missing, and it carries an inversion
        // done above into the caller's image.
        if (work.width == in.width && work.height == in.height)
            std::memcpy(in.pixels, work.data, static_cast<std::size_t>(work.size));
    }

    std::array<std::vector<BarcodeCandidate>, 4> hits;
    {
        DecoderSet const decoders;
        // One buffer reused for each scan line. It is sized from work, not from in, because
        // preprocessing replaces the plane; no straight or diagonal line is longer than the larger
        // side.
        std::vector<unsigned char> line(static_cast<std::size_t>(std::max(work.width, work.height)));
        forEachScanLine(work.data, work.width, work.height, work.width, in.searchMode, step, line.data(),
                        [&](unsigned char const* samples, int length, int x0, int y0, int direction) {
                            // Built once per line and shared by all symbologies. The evaluator
                            // keeps only a pointer to it, so the profile must outlive the
                            // evaluator.
                            Data1D<unsigned char> const profile(threshold, samples, static_cast<unsigned>(length));
                            BCRProfileEvaluator evaluator(&profile, maxGap);
                            for (std::size_t k = 0; k < kSymbologies.size(); ++k)
                                if ((in.symbologies & kSymbologies[k].bit) != 0 && decoders[k] != nullptr)
                                    decodeProfile(evaluator, decoders[k], kSymbologies[k].name, hits[k], x0, y0,
                                                  direction);
                        });
    }
    out.seconds = static_cast<double>(quorvex::watchTicks() - t0) * 0.001;

    std::vector<BarcodeCandidate> all;
    for (auto& list : hits) {
        std::sort(list.begin(), list.end(), [](BarcodeCandidate const& a, BarcodeCandidate const& b) { return a < b; });
        for (BarcodeCandidate& c : list) {
            normaliseBox(c);
            all.push_back(c);
        }
    }
    out.candidates = all;
    // Goes through the virtual method, so a derived reader can replace the merging; the boxes
    // below are still computed from the members it returns.
    out.results = mergeCandidates(out.candidates);

    for (BarcodeResult& result : out.results) {
        // These starting values give way to the first member, since image coordinates are not
        // negative. Members (10, 40)-(90, 40) and (12, 42)-(95, 42) give (10, 40)-(95, 42).
        result.x1 = INT_MAX, result.y1 = INT_MAX, result.x2 = 0, result.y2 = 0;
        for (BarcodeCandidate const& m : result.members) {
            result.x1 = std::min(result.x1, m.x1);
            result.x2 = std::max(result.x2, m.x2);
            result.y1 = std::min(result.y1, m.y1);
            result.y2 = std::max(result.y2, m.y2);
        }
    }
    return true;
}

void BarcodeReader::decodeProfile(BCRProfileEvaluator& evaluator, BarcodeDecoder* decoder, std::string symbology,
                                  std::vector<BarcodeCandidate>& hits, int x0, int y0, int direction) {
    if (decoder == nullptr) return;
    int const n = decoder->numElements();
    std::vector<quorvex::Point2D<int>> spans;
    // A symbol starts and ends with a bar, so n alternating elements hold (n + 1) / 2 bars: 59
    // elements mean 30 bars. spans receives one entry per segment, in the same order.
    std::vector<Data1D<unsigned char>> const segments = evaluator.findSegments((n + 1) / 2, spans);
    if (segments.empty()) return;

    std::vector<int> bars(static_cast<std::size_t>(n + 1));
    std::vector<int> spaces(static_cast<std::size_t>(n + 1));
    std::string code;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        Data1D<int> const edges = evaluator.findEdges(segments[s]);
        // n elements are bounded by n + 1 edges. Any other count means that bars were lost or
        // added, and the widths could not be assigned to bars and spaces.
        if (static_cast<int>(edges.size()) != n + 1) continue;
        // The buffers are reused, so widths of the previous segment must not remain.
        std::fill(bars.begin(), bars.end(), 0);
        std::fill(spaces.begin(), spaces.end(), 0);
        // Even elements are bars, odd ones spaces: edges 10, 12, 15, 16 give bars 2 and 1 and the
        // space 3. Edges count from the segment's start, which cancels out in the differences.
        for (int j = 0; j < n; ++j) (j % 2 == 0 ? bars[j / 2] : spaces[j / 2]) = std::abs(edges[j] - edges[j + 1]);
        if (!decoder->decode(bars.data(), spaces.data(), code)) continue;

        BarcodeCandidate c;
        c.setCode(code);
        // The checksum outcome is recorded with the candidate; it does not reject the hit here.
        c.checksumValid = decoder->isChecksumValid();
        c.setSymbology(symbology);
        c.quality = decoder->quality();
        int const l = spans[s].x;
        int const h = spans[s].y;
        c.start = l;
        c.end = h;
        switch (direction) {
        // Straight lines use l and h directly as coordinates, which requires x0 = 0 for direction
        // 0 and y0 = 0 for direction 1. Diagonals move both axes: from (0, 30) with l = 12 and h =
        // 80, direction 2 gives (12, 42)-(80, 110).
        case 0: c.x1 = l, c.y1 = y0, c.x2 = h, c.y2 = y0; break;
        case 1: c.x1 = x0, c.y1 = l, c.x2 = x0, c.y2 = h; break;
        case 2: c.x1 = x0 + l, c.y1 = y0 + l, c.x2 = x0 + h, c.y2 = y0 + h; break;
        default: c.x1 = x0 + l, c.y1 = y0 - l, c.x2 = x0 + h, c.y2 = y0 - h; break;
        }
        hits.push_back(c);
    }
}

void BarcodeReader::preprocessImage(BarcodeReaderInput const& in, ImageChannel<unsigned char>& work) {
    // Binds its own library object, independent of the one in read. Declared before the operators,
    // it is destroyed after them, as LibraryOperator requires.
    BoundLibrary library;
    if (library.get() == nullptr) return;
    // The chain needs all three; the catalogue is not searched further once one is missing.
    LibraryOperator smoothing(library.get(), "ASSP-Operator");
    if (!smoothing) return;
    LibraryOperator orientation(library.get(), "Local Orientation");
    if (!orientation) return;
    LibraryOperator average(library.get(), "Average Int (integer)");
    if (!average) return;

    Image<unsigned char> smooth(work);
    Image<unsigned char> area(smooth);
    Image<unsigned char> orientations;
    Image<unsigned char> coherence;
    IntValue numOrientations(in.orientations);
    IntValue smoothMask(in.smoothMask);
    IntValue discretization(in.discretization);
    IntValue iterations(in.iterations);
    IntValue kernelSize(quorvex::detail::truncateToInteger<int>(in.kernelSize));
    IntValue one(1);
    {
        quorvex::PortBindings lowPass(*average.get());
        // One value sets both sides, so the averaging window is square: a mask of 31 means 31 x
        // 31, passed over once.
        lowPass.parameter("box width", &smoothMask);
        lowPass.parameter("box height", &smoothMask);
        lowPass.parameter("iterations", &one);

        quorvex::PortBindings estimate(*orientation.get());
        estimate.input("input image", &smooth);
        estimate.output("orientation image", &orientations);
        estimate.output("coherence image", &coherence);
        // The averaging operator is not executed here but handed over as a parameter, so its own
        // bindings must be in place before the orientation estimate runs.
        estimate.parameter("low-pass operator", average.get());
        estimate.parameter("number of orientations", &numOrientations);
        estimate.parameter("grid discretization", &discretization);
        orientation->execute();

        quorvex::PortBindings filter(*smoothing.get());
        filter.input("input image", &smooth);
        filter.input("orientation image", &orientations);
        // The filter replaces its own input, so the orientation estimate, which reads the same
        // image, has to be finished first.
        filter.output("output image", &smooth);
        filter.parameter("iterations", &iterations);
        filter.parameter("kernel size", &kernelSize);
        smoothing->execute();
    }
    // From here on the scan sees the smoothed plane. An exception earlier in the chain leaves work
    // untouched.
    work = *smooth.channel(0);

    area.setName("barcode area");
    smooth.setName("smooth image");
    orientations.setName("orientation image");
    coherence.setName("coherence image");
    // Taken only now, so readers on several threads can run their chains side by side and wait
    // only for the storing. Each completed call adds four images until some reader is destroyed.
    std::lock_guard<std::mutex> const lock(imagePoolLock);
    imagePool.push_back(area);
    imagePool.push_back(orientations);
    imagePool.push_back(coherence);
    imagePool.push_back(smooth);
}
