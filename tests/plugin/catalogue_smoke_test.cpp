// Every operator of the catalogue, from its defaults, on small and degenerate images of the pixel
// type it accepts; with each port unbound in turn; with its output the same object as its input;
// and with images of the other pixel types. A run may succeed or throw the framework's or the image
// model's error, never crash (the sanitizer build checks every access).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include "support/catalogue.h"
#include "support/catalogue_run.h"

using namespace qvtest;

namespace {

char const* const kPixelTypes[] = {"unsigned char", "short", "int", "float", "double"};

std::vector<unsigned char> noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (auto& g : grey) g = static_cast<unsigned char>(rng());
    return grey;
}

struct Size {
    int w, h;
};
Size const kSizes[] = {{40, 36}, {1, 1}, {3, 3}, {64, 64}, {1, 300}, {300, 1}, {3, 17}};

std::string sizeText(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

}  // namespace

// With the first offered choice wherever nothing is chosen, every entry runs from its defaults on an
// ordinary image.
TEST(CatalogueCoverage, EveryEntryRunsFromItsDefaults) {
    std::vector<unsigned char> const grey = noise(64, 64, 3);
    for (CatalogueEntry const& c : kCatalogue) {
        auto op = create(c.name);
        ASSERT_NE(op, nullptr) << c.name;
        Bound bound;
        bindAll(*op, bound, grey, 64, 64);
        EXPECT_EQ(runCode(*op), 0) << c.name;
    }
}

TEST(CatalogueCoverage, EveryEntryIsCoveredWithThePixelTypeItReads) {
    for (std::string const& name : catalogueNames()) {
        CatalogueEntry const* c = catalogueEntry(name);
        ASSERT_NE(c, nullptr) << name << " is in the catalogue but not in its table";
        auto op = create(name.c_str());
        ASSERT_NE(op, nullptr);
        for (int i = 0; i < op->numInputs(); ++i) {
            OperatorProperty* p = op->input(i);
            if (p->type() != TypeImage || p->allocator() == nullptr) continue;
            Object* o = p->allocator()->create();
            auto* image = dynamic_cast<AbstractImage*>(o);
            ASSERT_NE(image, nullptr) << name;
            EXPECT_EQ(image->pixelTypeName().toUtf8(), c->pixelType) << name << " " << p->name().toUtf8();
            p->allocator()->destroy(o);
        }
    }
}

class CatalogueSmoke : public testing::TestWithParam<std::string> {};

TEST_P(CatalogueSmoke, RunsFromDefaultsAndRefusesEveryMissingPort) {
    std::string const name = GetParam();
    for (Size s : kSizes) {
        SCOPED_TRACE(sizeText(s));
        std::vector<unsigned char> const grey = noise(s.w, s.h, 7);
        auto op = create(name.c_str());
        ASSERT_NE(op, nullptr);
        Bound bound;
        bindAll(*op, bound, grey, s.w, s.h);
        int const first = runCode(*op);
        EXPECT_TRUE(first == 0 || first >= 100) << "defaults gave error " << first;
        EXPECT_EQ(runCode(*op), first) << "a second run differs";

        // Each port alone unbound: the run must refuse with the code of its list.
        struct List {
            int count;
            OperatorProperty* (ImagingOperator::*at)(int const&);
            void (ImagingOperator::*set)(WString const&, Object*);
            int code;
        };
        List const lists[] = {
            {op->numParameters(), &ImagingOperator::parameter, &ImagingOperator::setParameter,
             ImagingOperator::ParameterError},
            {op->numInputs(), &ImagingOperator::input, &ImagingOperator::setInput, ImagingOperator::InputError},
            {op->numOutputs(), &ImagingOperator::output, &ImagingOperator::setOutput, ImagingOperator::OutputError},
        };
        for (List const& list : lists) {
            for (int i = 0; i < list.count; ++i) {
                OperatorProperty* p = ((*op).*list.at)(i);
                WString const key = p->name();
                Object* kept = p->object();
                ((*op).*list.set)(key, nullptr);
                EXPECT_EQ(runCode(*op), list.code) << "port " << key.toUtf8() << " unbound";
                ((*op).*list.set)(key, kept);
            }
        }
    }
}

// Input and output the same object: the result equals the run into a separate output, pixel for
// pixel in every plane, so no operator reads an input it has already overwritten. An operator
// without an image input, or whose outputs are all of another pixel type than its first image
// input, cannot run in place: it is a skip that says so.
TEST_P(CatalogueSmoke, RunsWithItsOutputTheSameObjectAsItsInput) {
    std::string const name = GetParam();
    for (Size s : kSizes) {
        SCOPED_TRACE(sizeText(s));
        std::vector<unsigned char> const grey = noise(s.w, s.h, 9);
        auto apart = create(name.c_str());
        auto inPlace = create(name.c_str());
        ASSERT_TRUE(apart && inPlace);
        Bound boundApart, boundInPlace;
        bindAll(*apart, boundApart, grey, s.w, s.h);
        bindAll(*inPlace, boundInPlace, grey, s.w, s.h);
        // The first image input and the first output of the same pixel type become one object.
        OperatorProperty* in = nullptr;
        OperatorProperty* out = nullptr;
        for (int i = 0; i < inPlace->numInputs() && !in; ++i)
            if (dynamic_cast<AbstractImage*>(inPlace->input(i)->object())) in = inPlace->input(i);
        if (!in) GTEST_SKIP() << "no image input";
        auto const* inImage = dynamic_cast<AbstractImage*>(in->object());
        for (int i = 0; i < inPlace->numOutputs() && !out; ++i)
            if (auto* o = dynamic_cast<AbstractImage*>(inPlace->output(i)->object());
                o && o->pixelTypeName() == inImage->pixelTypeName())
                out = inPlace->output(i);
        if (!out) GTEST_SKIP() << "no output image of the input's pixel type (" << inImage->pixelTypeName().toUtf8() << ")";
        WString const outKey = out->name();
        inPlace->setOutput(outKey, in->object());
        int const code = runCode(*inPlace);
        int const expected = runCode(*apart);
        ASSERT_EQ(code, expected) << "output " << outKey.toUtf8() << " as input " << in->name().toUtf8();
        EXPECT_TRUE(code == 0 || code >= 100) << "error " << code;
        if (code == 0) {
            std::optional<RawImage> const got = rawPixels(in->object());
            std::optional<RawImage> const want = rawPixels(apart->output(outKey)->object());
            ASSERT_TRUE(got && want);
            EXPECT_EQ(*got, *want) << "output " << outKey.toUtf8() << " as input " << in->name().toUtf8() << ": "
                                   << rawDifference(*got, *want);
        }
    }
}

// Each port list by index: its last entry is the port of that name, the count and beyond are the
// index error 5, a negative index the standard out-of-range exception.
TEST_P(CatalogueSmoke, IndexesAtOrBeyondEachListAreIndexErrors) {
    auto op = create(GetParam().c_str());
    ASSERT_NE(op, nullptr);
    struct List {
        char const* what;
        int count;
        OperatorProperty* (ImagingOperator::*byIndex)(int const&);
        OperatorProperty* (ImagingOperator::*byName)(WString const&);
    };
    List const lists[] = {
        {"parameter", op->numParameters(), &ImagingOperator::parameter, &ImagingOperator::parameter},
        {"input", op->numInputs(), &ImagingOperator::input, &ImagingOperator::input},
        {"output", op->numOutputs(), &ImagingOperator::output, &ImagingOperator::output},
    };
    ASSERT_GT(op->numInputs() + op->numOutputs(), 0);
    for (List const& l : lists) {
        SCOPED_TRACE(l.what);
        if (l.count > 0) {
            OperatorProperty* last = ((*op).*l.byIndex)(l.count - 1);
            ASSERT_NE(last, nullptr);
            // The first port of that key: the last one unless a key repeats.
            OperatorProperty* named = ((*op).*l.byName)(last->name());
            ASSERT_NE(named, nullptr);
            EXPECT_TRUE(named->name() == last->name());
        }
        for (int index : {l.count, l.count + 1, 1 << 30})
            EXPECT_EQ(thrownCode([&] { ((*op).*l.byIndex)(index); }), ImagingOperator::IndexError) << index;
        try {
            ((*op).*l.byIndex)(-1);
            ADD_FAILURE() << "index -1 returned";
        } catch (std::out_of_range const& e) {
            EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
        }
    }
}

// Images of another pixel type than an operator reads count as missing inputs.
TEST_P(CatalogueSmoke, RefusesImagesOfAnotherPixelType) {
    std::string const name = GetParam();
    CatalogueEntry const* c = catalogueEntry(name);
    ASSERT_NE(c, nullptr);
    for (char const* type : kPixelTypes) {
        if (std::string(type) == c->pixelType) continue;
        SCOPED_TRACE(type);
        std::vector<AbstractImage*> foreign;
        {
            auto op = create(name.c_str());
            ASSERT_NE(op, nullptr);
            std::vector<unsigned char> const grey = noise(16, 12, 5);
            for (int i = 0; i < op->numInputs(); ++i) {
                if (op->input(i)->type() != TypeImage) continue;
                AbstractImage* image = nullptr;
                library()->createImage(&image, WString(type));
                ASSERT_NE(image, nullptr);
                image->setGrey(grey.data(), 16, 12);
                foreign.push_back(image);
                op->setInput(op->input(i)->name(), image);
            }
            Bound bound;
            bindAll(*op, bound, grey, 16, 12);
            if (!foreign.empty()) {
                EXPECT_EQ(runCode(*op), ImagingOperator::InputError);
            }
        }
        for (AbstractImage* image : foreign) library()->deleteObject(image);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueSmoke, testing::ValuesIn(catalogueNames()),
                         [](testing::TestParamInfo<std::string> const& info) { return testNameOf(info.param); });
