/*
 * Loads the imaging module through LibManager and checks what a host can rely on across that
 * boundary. It covers the operator list against the shared table, creation by exact name, image
 * creation by pixel type, ownership between two library objects, and operators accepting objects
 * built on the host side. Each test holds its module in a guard declared first, so the library
 * outlives the operators and images taken from it. Whatever a test creates goes back to its maker
 * before the guard ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/overlay_painter.h"
#include "support/catalogue.h"
#include "support/host.h"

using namespace qvtest;

namespace {

// Loads the module on construction. A fatal assertion returns from the test early, so the cleanup
// sits in the destructor: release() first, then delete, and neither when loading gave null.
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

TEST(Catalogue, ListsEveryBuiltOperatorOnceWithItsLibrary) {
    Library l;
    ASSERT_NE(l.lib, nullptr);
    // operators() prints to standard output, so the capture has to start before the call for its
    // exact text to be compared.
    testing::internal::CaptureStdout();
    // The call supplies the array, which the caller then owns: each element goes back through
    // releaseOperator, and the array of plain pointers through ::operator delete.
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
    // Order and categories: the shared table, compared in full below.
    std::sort(names.begin(), names.end());
    // Sorting puts equal names side by side, so comparing neighbours finds every repeat: B, A, B
    // becomes A, B, B and the search stops at the first B.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "display names must be unique";
}

// The module lists exactly the table's entries, in its order, each with its category: a dropped,
// added, moved or recategorised operator fails here.
TEST(Catalogue, BuiltOperatorsAreTheTableInOrderWithTheirCategories) {
    Library l;
    testing::internal::CaptureStdout();
    ImagingOperator** ops = nullptr;
    int count = 0;
    l.lib->operators(&ops, &count);
    // The text is dropped here, but the capture must still be ended, because GoogleTest allows
    // only one standard output capture at a time.
    testing::internal::GetCapturedStdout();
    std::vector<std::pair<std::string, int>> built, table;
    for (int i = 0; i < count; ++i) {
        built.emplace_back(ops[i]->displayName().toUtf8(), ops[i]->category());
        l.lib->releaseOperator(ops[i]);
    }
    ::operator delete(ops);
    for (CatalogueEntry const& e : kCatalogue) table.emplace_back(e.name, e.category);
    EXPECT_EQ(built, table);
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
        // A non-null marker that is never dereferenced. Starting from null, the check below would
        // pass even if a failed call left the pointer untouched.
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
    // "Unsigned Char" differs from an accepted name only in case, so the lookup has to be
    // case-sensitive.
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
        // The same refusal in the other direction. If this call destroyed the operator, the next
        // line would release a dead object.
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
    // No init() comes between the releases and this call, so creation has to work from the
    // released state. The guard's destructor then releases the library once more.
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
    // The port's own allocator makes the value, so the same allocator has to destroy it at the
    // end.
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
    // Fatal on purpose: the next line reads element 0, which exists only if exactly one primitive
    // was drawn.
    ASSERT_EQ(overlay.painter()->primitives.size(), 1u);
    EXPECT_EQ(overlay.painter()->primitives[0].color.word(), Rgba(255, 0, 0, 0).word());  // blank prints never match
    // Unbinds the value before it is destroyed, so the operator never holds a dangling pointer.
    // The stack-allocated image and overlay stay bound, which is fine because the operator is
    // released before they go out of scope.
    op->setParameter("threshold", nullptr);
    op->parameter(WString("threshold"))->allocator()->destroy(threshold);
    l.lib->releaseOperator(op);
}
