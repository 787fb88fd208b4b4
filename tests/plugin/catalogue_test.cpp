#include <gtest/gtest.h>

#include <string>

#include "foundation/overlay_painter.h"
#include "support/host.h"

using namespace qvtest;

namespace {

struct Library {
    ImagingLibrary* lib = LibManager::loadLibrary(QV_IMAGING_MODULE);
    ~Library() {
        if (lib) {
            lib->release();
            delete lib;
        }
    }
};

}  // namespace

TEST(Catalogue, ListsEveryBuiltOperatorOnceInTableOrder) {
    Library l;
    ASSERT_NE(l.lib, nullptr);
    testing::internal::CaptureStdout();
    ImagingOperator** ops = nullptr;
    int count = 0;
    l.lib->operators(&ops, &count);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "operators() called...");
    ASSERT_GT(count, 0);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(ops[i]->displayName().toUtf8());
        EXPECT_EQ(ops[i]->library(), l.lib);
        l.lib->releaseOperator(ops[i]);
    }
    ::operator delete(ops);
    // The catalogue's first entries in their fixed order.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "Dyadic Simple Operator");
    auto pos = [&](char const* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(pos("Simple Pixel Transformer"), pos("Auto Contrast"));
    EXPECT_LT(pos("Auto Contrast"), static_cast<long>(names.size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "display names must be unique";
}

// The catalogue's full table: display name and category, in registration order.
struct Entry {
    char const* name;
    int category;
};
Entry const kCatalogue[] = {
    {"Dyadic Simple Operator", 5},
    {"Cylindric Hat Contrast", 4},
    {"White Cylindric Hat", 4},
    {"Black Cylindric Hat", 4},
    {"Morphological Alternating Operator", 4},
    {"Morphological Skeleton", 4},
    {"Morphological Toggle Contrast", 4},
    {"Morphological Enchancement", 4},
    {"Morphological Convex Hull", 4},
    {"Closing By A Half Plane", 4},
    {"Closing", 4},
    {"Opening", 4},
    {"Erosion", 4},
    {"Dilation", 4},
    {"Frequence Equalizer (Byte)", 2},
    {"Frequence Equalizer (Integer)", 2},
    {"Derivative of Gaussian", 2},
    {"Difference Of Gaussian", 3},
    {"Laplacian of Gaussian", 3},
    {"Laplacian of Gaussian IC", 3},
    {"Adaptive Frequence Equalizer", 6},
    {"Adaptive Frequence Equalizer II", 6},
    {"Adaptive Scale-Space Gabor", 6},
    {"Adaptive Scale-Space LoG IC", 6},
    {"Scale-Adapted Anisotropic Diffusion", 6},
    {"Fast Anisotropic Diffusion", 6},
    {"DDSF-Operator", 6},
    {"ADBF-Operator", 6},
    {"Adaptive Gaussian II", 6},
    {"Adaptive Gaussian", 6},
    {"Adaptive Gaussian Fast", 6},
    {"Gabor", 3},
    {"Gabor IC", 3},
    {"Gabor Separable", 3},
    {"Gabor Separable IC", 3},
    {"Gaussian Pyramid", 1},
    {"Gaussian", 1},
    {"Binomial (Byte)", 1},
    {"Binomial (Integer)", 1},
    {"Average", 1},
    {"Average Int (byte)", 1},
    {"Average Int (integer)", 1},
    {"Median", 1},
    {"Local Orientation II", 7},
    {"Orientation And Frequency Estimator", 7},
    {"Gabor-Based-IC Scale Space Estimator", 7},
    {"Gabor-Based Scale Space Estimator", 7},
    {"Scale Space Estimator", 7},
    {"Local Orientation", 7},
    {"Simple Pixel Transformer", 0},
    {"Auto Contrast", 0},
    {"Binary Skeletonizer", 10},
    {"Labeling", 10},
    {"Background Segmentation", 10},
    {"Vector Field Generator", 12},
    {"Gaussian Filter Visualizer", 12},
    {"1D-Wave Generator", 12},
    {"2D-Wave Generator", 12},
    {"Ring Pattern Generator", 12},
    {"Scale x 2", 8},
    {"Hough Transformation", 11},
    {"Barcode Recognition", 13},
    {"Fingerprint Encoder", 13},
    {"Fingerprint Matcher", 13},
};

TEST(Catalogue, BuiltOperatorsKeepTheTablesOrderAndCategories) {
    Library l;
    testing::internal::CaptureStdout();
    ImagingOperator** ops = nullptr;
    int count = 0;
    l.lib->operators(&ops, &count);
    testing::internal::GetCapturedStdout();
    std::size_t next = 0;  // the listed operators are a subsequence of the table
    for (int i = 0; i < count; ++i) {
        std::string const name = ops[i]->displayName().toUtf8();
        while (next < std::size(kCatalogue) && name != kCatalogue[next].name) ++next;
        ASSERT_LT(next, std::size(kCatalogue)) << name << " is out of table order or unknown";
        EXPECT_EQ(ops[i]->category(), kCatalogue[next].category) << name;
        ++next;
        l.lib->releaseOperator(ops[i]);
    }
    ::operator delete(ops);
}

TEST(Catalogue, CreatesOperatorsByDisplayNameOnly) {
    Library l;
    ImagingOperator* op = nullptr;
    ASSERT_TRUE(l.lib->createOperator(&op, "Simple Pixel Transformer"));
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->displayName() == "Simple Pixel Transformer");
    EXPECT_EQ(op->category(), CategoryPoint);
    EXPECT_EQ(op->library(), l.lib);
    l.lib->releaseOperator(op);
    for (char const* missing : {"Invertor", "ASSP-Operator", "", "simple pixel transformer"}) {
        op = reinterpret_cast<ImagingOperator*>(0x1);
        EXPECT_FALSE(l.lib->createOperator(&op, missing)) << missing;
        EXPECT_EQ(op, nullptr);
    }
}

TEST(Catalogue, CreatesImagesOfTheFivePixelTypes) {
    Library l;
    for (char const* name : {"unsigned char", "short", "int", "float", "double"}) {
        AbstractImage* image = nullptr;
        l.lib->createImage(&image, name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_TRUE(image->pixelTypeName() == name);
        EXPECT_EQ(image->numChannels(), 0);
        EXPECT_TRUE(image->name().isEmpty());
        l.lib->deleteObject(image);
    }
    for (char const* name : {"char", "long", "Unsigned Char", ""}) {
        AbstractImage* image = reinterpret_cast<AbstractImage*>(0x1);
        l.lib->createImage(&image, name);
        EXPECT_EQ(image, nullptr) << name;
    }
    l.lib->deleteObject(nullptr);
    EXPECT_STREQ(l.lib->libraryInfo().libName(), "velmora");
    EXPECT_EQ(l.lib->libraryInfo().version(), nullptr);
}

TEST(Catalogue, EachLibraryReleasesExactlyItsOwnOperators) {
    Library first;
    ImagingOperator* mine = nullptr;
    ASSERT_TRUE(first.lib->createOperator(&mine, "Auto Contrast"));
    {
        Library second;  // a second library object of the same module, as the barcode reader makes
        ASSERT_NE(second.lib, first.lib);
        ImagingOperator* theirs = nullptr;
        ASSERT_TRUE(second.lib->createOperator(&theirs, "Auto Contrast"));
        EXPECT_EQ(theirs->library(), second.lib);
        EXPECT_EQ(mine->library(), first.lib);
        second.lib->releaseOperator(mine);  // not its operator: ignored
        first.lib->releaseOperator(theirs);
        second.lib->releaseOperator(theirs);
        second.lib->releaseOperator(nullptr);
    }
    ImagingOperator* later = nullptr;
    ASSERT_TRUE(first.lib->createOperator(&later, "Auto Contrast"));
    EXPECT_EQ(later->library(), first.lib);  // never the deleted second library
    EXPECT_EQ(mine->displayName().toUtf8(), "Auto Contrast");  // still alive
    first.lib->releaseOperator(later);
    first.lib->releaseOperator(mine);
}

TEST(Catalogue, ReleaseIsIdempotentAndTheLibraryRevives) {
    Library l;
    l.lib->init();
    l.lib->release();
    l.lib->release();
    ImagingOperator* op = nullptr;
    ASSERT_TRUE(l.lib->createOperator(&op, "Dyadic Simple Operator"));
    l.lib->releaseOperator(op);
}

TEST(CrossModule, HostImagesAndFoundationValuesAreAcceptedByPluginOperators) {
    Library l;
    // An image made by the module carries the host's run-time class name for that type.
    AbstractImage* made = nullptr;
    l.lib->createImage(&made, "unsigned char");
    EXPECT_STREQ(made->getClassName(), "N7quorvex5ImageIhEE");  // the platform's spelling of Image<unsigned char>
    ASSERT_NE(dynamic_cast<Image<unsigned char>*>(made), nullptr);
    l.lib->deleteObject(made);

    // A value made by the foundation library's allocator, an image made here: the plug-in's
    // run-time type tests accept both.
    ImagingOperator* op = nullptr;
    ASSERT_TRUE(l.lib->createOperator(&op, "Fingerprint Matcher"));
    Object* threshold = op->parameter(WString("threshold"))->allocator()->create();
    ASSERT_NE(dynamic_cast<RealValue*>(threshold), nullptr);
    dynamic_cast<RealValue*>(threshold)->value = 0.5;
    op->setParameter("threshold", threshold);
    Image<unsigned char> blank(1, 16, 16, 128);
    OverlayPainter overlay;
    op->setInput("first image", &blank);
    op->setInput("second image", &blank);
    op->setOutput("result", &overlay);
    op->execute();  // a missing or unrecognised value would throw ParameterError
    ASSERT_EQ(overlay.painter()->primitives.size(), 1u);
    EXPECT_EQ(overlay.painter()->primitives[0].color.word(), Rgba(255, 0, 0, 0).word());  // blank prints never match
    op->setParameter("threshold", nullptr);
    op->parameter(WString("threshold"))->allocator()->destroy(threshold);
    l.lib->releaseOperator(op);
}
