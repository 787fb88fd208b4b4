// The barcode operator driven as a host drives it: the module is loaded by path, the operator made by
// display name, images and values bound to its ports, the overlay read after execute.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tools/barcode_render.h"
#include "foundation/overlay_painter.h"
#include "support/host.h"

using namespace barcodes;
using quorvex::Image;
using quorvex::ImagingOperator;
using quorvex::OverlayPainter;
using quorvex::OverlayPrimitive;

namespace {

// These texts must match the operator's selectable choices character for character; the port test
// below compares them.
char const* const kHorizontal = "search horizontal";
char const* const kVertical = "search vertical";
char const* const kBoth = "search horizontal and vertical";
char const* const kAll = "search all directions";

// The defaults equal those the operator publishes for the same parameters, as the port test shows,
// so run(image) behaves like an unconfigured operator that scans all directions.
struct Settings {
    char const* mode = kAll;
    double resolution = 4.0;
    int inverted = 0;
    int preprocess = 1;
    double netIntensity = 0.5;
};

struct Found {
    std::string text;
    OverlayPrimitive rect;
    OverlayPrimitive label;
};

// The underlay is borrowed: it points at the image the caller bound and is valid as long as that
// image lives.
struct Reading {
    std::vector<OverlayPrimitive> primitives;
    std::vector<Found> results;  // rectangle and text pairs, in drawing order
    int underlays = 0;
    quorvex::AbstractImage const* underlay = nullptr;
};

Image<unsigned char> imageOf(Plane const& p) { return qvtest::plane(p.width, p.height, p.pixels, "scene"); }

void configure(ImagingOperator& op, Settings const& s) {
    qvtest::choose(op, "search orintations", s.mode);
    qvtest::setReal(op, "object resolution", s.resolution);
    qvtest::setReal(op, "net intensity factor", s.netIntensity);
    qvtest::setInt(op, "image inverted", s.inverted);
    qvtest::setInt(op, "use image preprocessing", s.preprocess);
}

Reading readOverlay(OverlayPainter const& painter) {
    Reading r;
    r.primitives = painter.painter()->primitives;
    // Steps over the drawing in pairs. A lone message such as "No barcode found" forms no pair, so
    // it leaves results empty and shows up in primitives alone.
    for (std::size_t i = 0; i + 1 < r.primitives.size(); i += 2)
        if (r.primitives[i].kind == OverlayPrimitive::Rectangle && r.primitives[i + 1].kind == OverlayPrimitive::Text)
            r.results.push_back({r.primitives[i + 1].text.toUtf8(), r.primitives[i], r.primitives[i + 1]});
    r.underlays = painter.numUnderlays();
    r.underlay = r.underlays > 0 ? painter.underlay(0) : nullptr;
    return r;
}

// Binds image and a fresh overlay, executes, unbinds both and returns what was drawn.
Reading execute(ImagingOperator& op, Image<unsigned char>& image) {
    // The painter dies at the end of this call while the operator lives on, so it is unbound on
    // both the normal and the throwing path. Otherwise the port would keep a pointer to a
    // destroyed object.
    OverlayPainter painter;
    op.setInput("input image", &image);
    op.setOutput("barcode string", &painter);
    try {
        op.execute();
    } catch (...) {
        op.setInput("input image", nullptr);
        op.setOutput("barcode string", nullptr);
        throw;
    }
    op.setInput("input image", nullptr);
    op.setOutput("barcode string", nullptr);
    return readOverlay(painter);
}

Reading run(Image<unsigned char>& image, Settings const& s = {}) {
    // A new operator per run keeps the settings of one case out of the next.
    auto op = qvtest::create("Barcode Recognition");
    configure(*op, s);
    return execute(*op, image);
}

// A scene holding one symbol with quiet zones of 12 modules on every side.
struct Scene {
    Plane plane;
    Symbol symbol;
};

Scene sceneOf(std::string const& code, double module, double angle, int blurRadius = 0, int noise = 0,
              bool inverted = false) {
    Symbol s;
    s.code = code;
    s.module = module;
    s.angle = angle;
    s.height = std::max(40.0, 14 * module);
    double const a = angle * 3.14159265358979323846 / 180.0;
    double const length = symbolLength(s);
    // Size of the upright box around the turned symbol. At 0 degrees it is length by height, at 90
    // degrees the two change places, and at 45 degrees both sides are about 0.707 times their sum.
    double const w = length * std::abs(std::cos(a)) + s.height * std::abs(std::sin(a));
    double const h = length * std::abs(std::sin(a)) + s.height * std::abs(std::cos(a));
    double const margin = 12 * module + 10;
    Plane p = blankPlane(static_cast<int>(w + 2 * margin), static_cast<int>(h + 2 * margin));
    // The offsets move the symbol's centre off whole and half pixel positions, so its bar edges
    // are not lined up with the pixel grid.
    s.cx = p.width / 2.0 + 0.3;
    s.cy = p.height / 2.0 + 0.4;
    drawSymbol(p, s);
    // Blur comes before noise so that the noise stays sharp, and inversion comes last so that it
    // mirrors the finished picture.
    blur(p, blurRadius);
    // The seed depends on the arguments alone, so a scene comes out the same each time. The sum
    // must not fall below zero before the cast to unsigned; 13 digits at module 4 and -45 degrees
    // give 403 + 28 - 45 = 386.
    addNoise(p, noise, static_cast<unsigned>(code.size() * 31 + module * 7 + angle));
    if (inverted) invert(p);
    return {p, s};
}

// The box must reach over the bars along the symbol's axis and hold the symbol's centre.
void expectBoxEncloses(OverlayPrimitive const& r, Scene const& scene) {
    Symbol const& s = scene.symbol;
    double const a = s.angle * 3.14159265358979323846 / 180.0;
    double const length = symbolLength(s);
    // Both corners are pixel positions inside the plane, x2 and y2 included, so the largest
    // allowed x2 is width - 1.
    EXPECT_GE(r.x1, 0);
    EXPECT_GE(r.y1, 0);
    EXPECT_LT(r.x2, scene.plane.width);
    EXPECT_LT(r.y2, scene.plane.height);
    EXPECT_LE(r.x1, r.x2);
    EXPECT_LE(r.y1, r.y2);
    EXPECT_LE(r.x1, s.cx + 1);
    EXPECT_GE(r.x2, s.cx - 1);
    EXPECT_LE(r.y1, s.cy + 1);
    EXPECT_GE(r.y2, s.cy - 1);
    // The extent is checked along the symbol's axis. At 0 degrees the width must reach the symbol
    // length less 2 pixels, while the height bound falls to -2 and asks nothing, because the box
    // need not cover the full bar height.
    EXPECT_GE(r.x2 - r.x1, length * std::abs(std::cos(a)) - 2);
    EXPECT_GE(r.y2 - r.y1, length * std::abs(std::sin(a)) - 2);
    EXPECT_EQ(r.lineWidth, 2);
}

struct ReadCase {
    char const* what;
    char const* code;
    double module;
    double angle;
    int blur;
    int noise;
    bool inverted;
    std::vector<char const*> modes;  // every mode whose scan lines run along the symbol
};

}  // namespace

TEST(BarcodeRecognition, ReadsRenderedSymbolsInEveryModeThatCoversTheirDirection) {
    // Symbols turned by 0 or 180 degrees are crossed by horizontal lines, those at 90 or 270
    // degrees by vertical ones; the diagonal ones are reached with kAll alone.
    std::vector<char const*> const alongRows{kHorizontal, kBoth, kAll};
    std::vector<char const*> const alongColumns{kVertical, kBoth, kAll};
    std::vector<char const*> const diagonal{kAll};
    ReadCase const cases[] = {
        {"EAN-13", "4006381333931", 2, 0, 0, 0, false, alongRows},
        {"EAN-13 wide modules", "5901234123457", 3, 0, 0, 0, false, alongRows},
        {"EAN-13 module 4", "9780201379624", 4, 0, 0, 0, false, alongRows},
        {"EAN-13 upside down", "4006381333931", 3, 180, 0, 0, false, alongRows},
        {"EAN-8", "96385074", 2, 0, 0, 0, false, alongRows},
        {"EAN-8 module 4", "40170725", 4, 0, 0, 0, false, alongRows},
        {"ITF-12", "012345678905", 2, 0, 0, 0, false, alongRows},
        {"ITF-12 upside down", "012345678905", 3, 180, 0, 0, false, alongRows},
        {"ITF-14", "10012345678902", 3, 0, 0, 0, false, alongRows},
        {"ITF-14 module 4", "15400141288763", 4, 0, 0, 0, false, alongRows},
        {"EAN-13 blurred", "4006381333931", 3, 0, 1, 0, false, alongRows},
        {"EAN-13 noisy", "5901234123457", 3, 0, 0, 6, false, alongRows},
        {"ITF-14 blurred and noisy", "10012345678902", 3, 0, 1, 8, false, alongRows},
        {"EAN-13 inverted", "4006381333931", 3, 0, 0, 0, true, alongRows},
        {"ITF-12 inverted", "012345678905", 3, 0, 0, 0, true, alongRows},
        {"EAN-13 turned 90 degrees", "4006381333931", 3, 90, 0, 0, false, alongColumns},
        {"EAN-8 turned 270 degrees", "96385074", 3, 270, 0, 0, false, alongColumns},
        {"ITF-14 turned 90 degrees", "10012345678902", 3, 90, 0, 0, false, alongColumns},
        {"EAN-13 at 45 degrees", "4006381333931", 4, 45, 0, 0, false, diagonal},
        {"EAN-13 at -45 degrees", "5901234123457", 4, -45, 0, 0, false, diagonal},
        {"EAN-8 at 135 degrees", "96385074", 4, 135, 0, 0, false, diagonal},
        {"ITF-12 at 45 degrees", "012345678905", 4, 45, 0, 0, false, diagonal},
        {"ITF-14 at -45 degrees, blurred", "10012345678902", 4, -45, 1, 0, false, diagonal},
    };
    for (ReadCase const& c : cases) {
        Scene const scene = sceneOf(c.code, c.module, c.angle, c.blur, c.noise, c.inverted);
        for (char const* mode : c.modes) {
            SCOPED_TRACE(std::string(c.what) + ", " + mode);
            // Each mode gets a fresh image, because an inverted run with preprocessing writes into
            // its input.
            Image<unsigned char> image = imageOf(scene.plane);
            Settings s;
            s.mode = mode;
            // The resolution follows the module size: 3 at module 2, 4.5 at module 3 and 6 at
            // module 4.
            s.resolution = 1.5 * c.module;
            s.inverted = c.inverted ? 1 : 0;
            Reading const r = run(image, s);
            ASSERT_EQ(r.results.size(), 1u) << (r.results.empty() ? "" : r.results[0].text);
            EXPECT_EQ(r.results[0].text, c.code);
            EXPECT_EQ(r.results[0].rect.color.word(), quorvex::Rgba(0, 0, 255, 0).word());
            EXPECT_EQ(r.results[0].label.color.word(), quorvex::Rgba(0, 0, 255, 0).word());
            EXPECT_EQ(r.results[0].label.x1, 50);
            EXPECT_EQ(r.results[0].label.y1, 50);
            EXPECT_EQ(r.results[0].label.fontSize, 14);
            expectBoxEncloses(r.results[0].rect, scene);
            EXPECT_EQ(r.primitives.size(), 2u);
            EXPECT_EQ(r.underlays, 1);
            // Compared by address: the overlay must show the input object itself, not a copy of
            // it.
            EXPECT_EQ(r.underlay, &image);
        }
    }
}

// Pairs each mode with a direction it does not cover; 45 degrees lies between rows and columns, so
// even both together miss it. A miss must be reported as a message and not as an empty overlay.
TEST(BarcodeRecognition, ModesThatMissTheDirectionFindNothing) {
    struct Case {
        double angle;
        char const* mode;
    };
    Case const cases[] = {{0, kVertical}, {90, kHorizontal}, {45, kBoth}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        Scene const scene = sceneOf("4006381333931", 3, c.angle);
        Image<unsigned char> image = imageOf(scene.plane);
        Settings s;
        s.mode = c.mode;
        s.resolution = 4.5;
        Reading const r = run(image, s);
        ASSERT_EQ(r.primitives.size(), 1u);
        EXPECT_EQ(r.primitives[0].text.toUtf8(), "No barcode found");
    }
}

TEST(BarcodeRecognition, DefaultSettingsReadATypicalSymbol) {
    Scene const scene = sceneOf("4006381333931", 2, 0, 1, 4);
    Image<unsigned char> image = imageOf(scene.plane);
    auto op = qvtest::create("Barcode Recognition");
    Reading const r = execute(*op, image);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0].text, "4006381333931");
}

TEST(BarcodeRecognition, ImagesWithoutCodeShowNoBarcodeFound) {
    struct Case {
        char const* what;
        int width, height;
        Plane plane;
    };
    std::vector<Case> cases;
    cases.push_back({"uniform", 200, 120, blankPlane(200, 120, 128)});
    {
        Plane p = blankPlane(300, 200);
        addNoise(p, 100, 9);
        cases.push_back({"noise", 300, 200, p});
    }
    {
        // Regular stripes: a bar run of the wrong count everywhere.
        Plane p = blankPlane(320, 160);
        // Columns 0 to 2 are dark, 3 to 5 light and so on, which gives equally wide bars and
        // spaces from one side to the other.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if ((x / 3) % 2 == 0) p.pixels[static_cast<std::size_t>(y) * p.width + x] = 20;
        cases.push_back({"stripes", 320, 160, p});
    }
    {
        // The grey value is x modulo 256, so it climbs to 255 at column 255 and drops to 0 in the
        // last column, one sharp edge at the border. The odd size also tests the halving of the
        // text position: 257 / 2 = 128 and 131 / 2 = 65.
        Plane p = blankPlane(257, 131);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) p.pixels[static_cast<std::size_t>(y) * p.width + x] = static_cast<unsigned char>(x);
        cases.push_back({"gradient, odd size", 257, 131, p});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image<unsigned char> image = imageOf(c.plane);
        Reading const r = run(image);
        ASSERT_EQ(r.primitives.size(), 1u);
        OverlayPrimitive const& t = r.primitives[0];
        EXPECT_EQ(t.kind, OverlayPrimitive::Text);
        EXPECT_EQ(t.text.toUtf8(), "No barcode found");
        EXPECT_EQ(t.color.word(), quorvex::Rgba(255, 0, 0, 0).word());
        EXPECT_EQ(t.fontSize, 14);
        EXPECT_EQ(t.font.toUtf8(), "Tahoma");
        EXPECT_EQ(t.x1, c.width / 2);
        EXPECT_EQ(t.y1, c.height / 2);
        EXPECT_EQ(r.underlays, 1);
        EXPECT_EQ(r.underlay, &image);
    }
}

TEST(BarcodeRecognition, SeveralCodesGetShiftedColoursAndStackedTexts) {
    // EAN-8, EAN-13 and ITF-14 one above the other; results come in symbology order.
    Plane p = blankPlane(460, 330);
    char const* const codes[] = {"96385074", "4006381333931", "10012345678902"};
    for (int i = 0; i < 3; ++i) {
        // Centres at 55, 165 and 275 with 60-pixel bars fill rows 25 to 85, 135 to 195 and 245 to
        // 305. The 50 empty rows between them mean that a horizontal scan line can meet just one
        // symbol.
        Symbol s;
        s.code = codes[i];
        s.module = 2;
        s.height = 60;
        s.cx = 230;
        s.cy = 55 + 110 * i;
        drawSymbol(p, s);
    }
    Image<unsigned char> image = imageOf(p);
    Settings s;
    s.mode = kHorizontal;
    Reading const r = run(image, s);
    ASSERT_EQ(r.results.size(), 3u);
    // The step between shades is 255 / 3 + 1 = 86 in integer arithmetic, applied to red and green
    // while blue stays at 255.
    int const shades[] = {0, 86, 172};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.results[i].text, codes[i]);
        EXPECT_EQ(r.results[i].rect.color.word(), quorvex::Rgba(shades[i], shades[i], 255, 0).word());
        EXPECT_EQ(r.results[i].label.color.word(), quorvex::Rgba(shades[i], shades[i], 255, 0).word());
        EXPECT_EQ(r.results[i].label.x1, 50 + 50 * i);
        EXPECT_EQ(r.results[i].label.y1, 50 + 50 * i);
        // Each box stays on its own symbol's rows.
        EXPECT_GE(r.results[i].rect.y1, 55 + 110 * i - 30);
        EXPECT_LE(r.results[i].rect.y2, 55 + 110 * i + 30);
    }
}

namespace {

// Most positions two codes share in any pairing of reading directions.
int sharedPositions(std::string const& a, std::string const& b) {
    // Tries the four pairings of reading direction. b is indexed by the length of a, so it must be
    // at least as long. A comparison adds 1 or 0 to n.
    int best = 0;
    for (bool ra : {false, true})
        for (bool rb : {false, true}) {
            int n = 0;
            for (std::size_t i = 0; i < a.size(); ++i)
                n += a[ra ? a.size() - 1 - i : i] == b[rb ? b.size() - 1 - i : i];
            best = std::max(best, n);
        }
    return best;
}

}  // namespace

TEST(BarcodeRecognition, ManyCodesKeepColoursInRange) {
    // Seventeen codes unlike each other: 255 / 17 + 1 = 16 would make the last shade 256.
    std::mt19937 rng(4);
    std::vector<std::string> codes;
    while (codes.size() < 17) {
        std::string digits;
        for (int k = 0; k < 7; ++k) digits += static_cast<char>('0' + rng() % 10);
        std::string const code = digits + checkDigit(digits);
        // Fewer than 4 equal positions out of 8 keeps the similarity at 3/8 or below, under the
        // half at which the merge starts to form groups, so the 17 codes stay 17 results. The
        // first code passes because all_of holds for an empty list.
        if (std::all_of(codes.begin(), codes.end(), [&](std::string const& c) { return sharedPositions(c, code) < 4; }))
            codes.push_back(code);
    }
    Plane p = blankPlane(260, static_cast<int>(codes.size()) * 34 + 10);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        Symbol s;
        s.code = codes[i];
        s.module = 2;
        s.height = 24;
        s.cx = 130;
        s.cy = 22 + 34.0 * static_cast<double>(i);
        drawSymbol(p, s);
    }
    Image<unsigned char> image = imageOf(p);
    Settings s;
    s.mode = kHorizontal;
    s.netIntensity = 1.0;
    Reading const r = run(image, s);
    ASSERT_EQ(r.results.size(), codes.size());
    for (std::size_t i = 0; i < r.results.size(); ++i) {
        // Result 15 gets 15 * 16 = 240; result 16 would get 256 and is held at 255.
        int const c = std::min(static_cast<int>(i) * 16, 255);
        EXPECT_EQ(r.results[i].rect.color.word(), quorvex::Rgba(c, c, 255, 0).word()) << i;
        EXPECT_EQ(r.results[i].label.color.word(), quorvex::Rgba(c, c, 255, 0).word()) << i;
    }
    // The order among codes of one symbology is not part of what is checked here, so both lists
    // are sorted first.
    std::vector<std::string> texts;
    for (auto const& f : r.results) texts.push_back(f.text);
    std::sort(texts.begin(), texts.end());
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(texts, codes);
}

TEST(BarcodeRecognition, InversionAndWriteBackOfTheScannedPlane) {
    Scene const scene = sceneOf("4006381333931", 3, 0, 0, 0, true);
    struct Case {
        int inverted;
        int preprocess;
        bool reads;
        bool inputInverted;  // the input image afterwards shows the inverted plane
    };
    // The scene is drawn inverted, so it reads when inversion is on. The inverted plane reaches
    // the input image when preprocessing is on as well; with inversion alone the code is read and
    // the input keeps its pixels. With inversion off the input is unchanged either way.
    Case const cases[] = {{1, 1, true, true}, {1, 0, true, false}, {0, 1, false, false}, {0, 0, false, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE("inverted " + std::to_string(c.inverted) + " preprocessing " + std::to_string(c.preprocess));
        Image<unsigned char> image = imageOf(scene.plane);
        Settings s;
        s.resolution = 4.5;
        s.inverted = c.inverted;
        s.preprocess = c.preprocess;
        s.mode = kHorizontal;
        Reading const r = run(image, s);
        if (c.reads) {
            ASSERT_EQ(r.results.size(), 1u);
            EXPECT_EQ(r.results[0].text, "4006381333931");
        } else {
            EXPECT_TRUE(r.results.empty());
        }
        std::vector<unsigned char> expected = scene.plane.pixels;
        if (c.inputInverted)
            for (auto& v : expected) v = static_cast<unsigned char>(255 - v);
        EXPECT_EQ(qvtest::pixels(image), expected);
    }
}

TEST(BarcodeRecognition, UnknownSearchTextScansAllDirections) {
    // The 45-degree symbol tells the modes apart: it is found by kAll but missed by rows and
    // columns, so reading it shows that the fallback is the full search.
    Scene const scene = sceneOf("4006381333931", 4, 45);
    Image<unsigned char> image = imageOf(scene.plane);
    auto op = qvtest::create("Barcode Recognition");
    // The text is not one of the four choices, so it is bound directly. Being declared after op it
    // is destroyed first, and thus has to be unbound at the end.
    quorvex::WStringObject sideways("sideways");
    op->setParameter("search orintations", &sideways);
    qvtest::setReal(*op, "object resolution", 6.0);
    Reading const r = execute(*op, image);
    op->setParameter("search orintations", nullptr);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0].text, "4006381333931");
}

TEST(BarcodeRecognition, PortsInstalledAsPublished) {
    auto op = qvtest::create("Barcode Recognition");
    EXPECT_EQ(op->category(), 13);
    struct Port {
        char const* key;
        char const* desc;
        int type;
    };
    // Keys and descriptions are strings that callers look up or show, so they are checked exactly
    // as published, odd spellings included. Type 0 goes with integer values, 1 with real values
    // and 3 with the search text, as the object checks below confirm.
    Port const parameters[] = {
        {"net intensity factor", "net intensity factor", 1}, {"smooth threshold", "smooth threshold", 1},
        {"object resolution", "object resolution", 1},       {"image inverted", "image inverted", 0},
        {"use image preprocessing", "use image preprocessing", 0},
        {"search orintations", "search orintations", 3},     {"number of orientations", "number of orintations", 0},
        {"discretization", "discretion", 0},                 {"smooth mask", "smooth mask", 0},
        {"kernel size", "kernel size", 0},                   {"iterations", "iterations", 0},
    };
    ASSERT_EQ(op->numParameters(), 11);
    for (int i = 0; i < 11; ++i) {
        auto* p = op->parameter(i);
        EXPECT_EQ(p->name().toUtf8(), parameters[i].key);
        EXPECT_EQ(p->desc().toUtf8(), parameters[i].desc);
        EXPECT_EQ(static_cast<int>(p->type()), parameters[i].type);
        EXPECT_NE(p->object(), nullptr) << parameters[i].key;
    }
    double const reals[] = {0.5, 0.1, 4.0};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(op->parameter(i)->objectAs<quorvex::RealValue>()->value, reals[i]);
    int const ints[] = {0, 1, 180, 2, 31, 9, 1};
    // k moves on just for integer parameters: index 5 is the search text and is skipped, so
    // ints[2] = 180 belongs to index 6, the number of orientations.
    for (int i = 3, k = 0; i < 11; ++i) {
        if (i == 5) continue;
        EXPECT_EQ(op->parameter(i)->objectAs<quorvex::IntValue>()->value, ints[k++]) << i;
    }
    auto* search = op->parameter(5);
    ASSERT_EQ(search->numSelectables(), 4);
    char const* const choices[] = {kHorizontal, kVertical, kBoth, kAll};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(static_cast<quorvex::WString const&>(*dynamic_cast<quorvex::WStringObject*>(search->selectable(i))) ==
                    choices[i]);
    EXPECT_TRUE(static_cast<quorvex::WString const&>(*search->objectAs<quorvex::WStringObject>()) == kAll);
    ASSERT_EQ(op->numInputs(), 1);
    EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
    EXPECT_EQ(op->input(0)->object(), nullptr);
    ASSERT_EQ(op->numOutputs(), 1);
    EXPECT_EQ(op->output(0)->name().toUtf8(), "barcode string");
    EXPECT_EQ(static_cast<int>(op->output(0)->type()), 12);
    EXPECT_EQ(op->output(0)->object(), nullptr);
}

TEST(BarcodeRecognition, MissingPortsAreRefusedBeforeAnyWork) {
    char const* const keys[] = {"net intensity factor", "smooth threshold", "object resolution", "image inverted",
                                "use image preprocessing", "search orintations", "number of orientations",
                                "discretization", "smooth mask", "kernel size", "iterations"};
    for (char const* key : keys) {
        SCOPED_TRACE(key);
        auto op = qvtest::create("Barcode Recognition");
        // The default object is remembered and bound again at the end of the round, so the port
        // does not keep pointing at wrong, which is destroyed before op.
        quorvex::Object* kept = op->parameter(key)->object();
        op->setParameter(key, nullptr);
        // Neither input nor output is bound yet, so getting ParameterError shows that the
        // parameters are checked first.
        EXPECT_EQ(qvtest::thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
        // An object of another kind counts as missing too.
        quorvex::OverlayPainter wrong;
        op->setParameter(key, &wrong);
        EXPECT_EQ(qvtest::thrownCode([&] { op->execute(); }), ImagingOperator::ParameterError);
        op->setParameter(key, kept);
    }
    auto op = qvtest::create("Barcode Recognition");
    OverlayPainter painter;
    // One point is drawn beforehand, so a refused run that cleared the overlay or added to it
    // would change the count.
    painter.drawPoint(1, 1, quorvex::Rgba(1, 2, 3, 0));
    op->setOutput("barcode string", &painter);
    EXPECT_EQ(qvtest::thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    Image<unsigned char> image = imageOf(blankPlane(40, 30));
    op->setInput("input image", &image);
    op->setOutput("barcode string", nullptr);
    EXPECT_EQ(qvtest::thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
    // A short image has valid dimensions but the wrong pixel type, and is refused like a missing
    // input.
    Image<short> wrongKind(1, 40, 30, 0);
    op->setInput("input image", &wrongKind);
    op->setOutput("barcode string", &painter);
    EXPECT_EQ(qvtest::thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    EXPECT_EQ(painter.painter()->primitives.size(), 1u);  // refused runs leave the overlay alone
    op->setInput("input image", nullptr);
    op->setOutput("barcode string", nullptr);
}

TEST(BarcodeRecognition, DegenerateImagesNeitherHangNorCrash) {
    // The same operator is used throughout, so it has to recover from the thrown error, and the
    // net intensity keeps its last value until it is set again.
    auto op = qvtest::create("Barcode Recognition");

    // No planes: the image model's plane-index error.
    Image<unsigned char> empty;
    // The start value -1 cannot be confused with the expected error code, which is 0.
    int thrown = -1;
    try {
        execute(*op, empty);
    } catch (int e) {
        thrown = e;
    }
    EXPECT_EQ(thrown, 0);

    struct Case {
        char const* what;
        int width, height;
        double netIntensity;
    };
    // A loop advancing by a step of 0 would never end, so returning at all is part of what these
    // rows check.
    Case const cases[] = {
        {"one pixel wide", 1, 80, 0.5}, {"one pixel high", 80, 1, 0.5}, {"one pixel", 1, 1, 0.5},
        {"two by two", 2, 2, 0.5},      {"step computed as 0", 60, 40, 5.0}, {"negative intensity", 60, 40, -3.0},
        {"zero intensity", 60, 40, 0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Image<unsigned char> image = imageOf(blankPlane(c.width, c.height, 90));
        qvtest::setReal(*op, "net intensity factor", c.netIntensity);
        Reading const r = execute(*op, image);
        ASSERT_EQ(r.primitives.size(), 1u);
        EXPECT_EQ(r.primitives[0].text.toUtf8(), "No barcode found");
    }

    // A step computed as 0 still scans every line.
    Scene const scene = sceneOf("96385074", 2, 0);
    Image<unsigned char> image = imageOf(scene.plane);
    // Set again because the last row of the table left the intensity at 0.0.
    qvtest::setReal(*op, "net intensity factor", 5.0);
    Reading const r = execute(*op, image);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0].text, "96385074");
}

TEST(BarcodeRecognition, LeavesTheHostLibraryAndItsOperatorsAlone) {
    // The reader binds library objects of its own; the host's operator still belongs to the host.
    quorvex::ImagingLibrary* host = qvtest::library();
    ImagingOperator* op = nullptr;
    ASSERT_TRUE(host->createOperator(&op, "Barcode Recognition"));
    Scene const scene = sceneOf("4006381333931", 2, 0, 0, 0, true);
    Image<unsigned char> image = imageOf(scene.plane);
    OverlayPainter painter;
    op->setInput("input image", &image);
    op->setOutput("barcode string", &painter);
    qvtest::setInt(*op, "image inverted", 1);
    // With inversion and the default preprocessing, a run writes the inverted plane back into
    // image. Run 1 leaves a normal picture, run 2 turns it back, and run 3 starts from the
    // original pixels again and reads the code. An even number of runs would end on a picture that
    // does not read.
    for (int run = 0; run < 3; ++run) op->execute();
    EXPECT_EQ(readOverlay(painter).results.size(), 1u);
    EXPECT_EQ(op->library(), host);
    ImagingOperator* other = nullptr;
    ASSERT_TRUE(host->createOperator(&other, "Simple Pixel Transformer"));
    EXPECT_EQ(other->library(), host);
    host->releaseOperator(other);
    // Unbinding comes before the release, while op, image and painter all still exist.
    op->setInput("input image", nullptr);
    op->setOutput("barcode string", nullptr);
    host->releaseOperator(op);  // deleted by its own library: no leak under the sanitizers
}
