/*
 * Runs the fingerprint encoder and matcher on synthetic prints and reads back what they leave in
 * an overlay: its list of drawn primitives and its underlay images. The encoder's expected marks
 * and output pixels come from a Fingerprint built directly on the same pixels, so no positions are
 * written into the test. The matcher is judged by the colour of the frame it draws. Unbound ports
 * must be reported by their codes.
 */
#include <gtest/gtest.h>

#include "dermalyn/fingerprint.h"
#include "foundation/overlay_painter.h"
#include "support/host.h"
#include "tools/fpgen_render.h"

using namespace qvtest;

namespace {

using Byte = Image<unsigned char>;

// A synthetic print of one finger, as a one-plane byte image.
Byte syntheticPrint(unsigned finger, double rotation = 0, double dx = 0) {
    // Ridges are grown once for each finger and kept for the rest of the program. The seed alone
    // can be the key because the size is fixed at 400, while rotation and shift are applied later,
    // to the impression.
    static std::map<unsigned, std::vector<float>> cache;
    fpgen::Finger f;
    f.seed = finger;
    f.size = 400;
    auto it = cache.find(finger);
    if (it == cache.end()) it = cache.emplace(finger, fpgen::growRidges(f)).first;
    fpgen::Impression im;
    im.width = 320;
    im.height = 360;
    im.rotationDeg = rotation;
    im.dx = dx;
    // The noise depends on the finger and the whole degrees of rotation, so equal arguments give
    // equal pixels: finger 3 without rotation uses 3 * 7 = 21.
    im.noiseSeed = finger * 7 + static_cast<unsigned>(rotation);
    std::vector<unsigned char> const px = fpgen::impress(it->second, f.size, im);
    Byte image = plane<unsigned char>(im.width, im.height, px, "print");
    return image;
}

}  // namespace

TEST(FingerprintOperators, PortsAsTheCatalogueShowsThem) {
    auto enc = create("Fingerprint Encoder");
    EXPECT_EQ(enc->category(), CategoryRecognition);
    ASSERT_EQ(enc->numInputs(), 1);
    ASSERT_EQ(enc->numOutputs(), 2);
    EXPECT_TRUE(enc->output(0)->name() == "minutiae");
    EXPECT_EQ(enc->output(0)->type(), TypeOverlay);
    EXPECT_TRUE(enc->output(0)->desc() == "barcode string");
    EXPECT_TRUE(enc->output(1)->name() == "output image");

    auto match = create("Fingerprint Matcher");
    ASSERT_EQ(match->numParameters(), 1);
    EXPECT_EQ(match->parameter(0)->type(), TypeReal);
    EXPECT_DOUBLE_EQ(match->parameter(0)->objectAs<RealValue>()->value, 0.35);
    EXPECT_TRUE(match->input(1)->name() == "second image");
    EXPECT_TRUE(match->output(0)->name() == "result");
}

TEST(FingerprintOperators, EncoderDrawsOneLineAndOneDiscPerMinutia) {
    Byte in = syntheticPrint(3);
    // Copied before the run, to show afterwards that the encoder did not write into its input.
    std::vector<unsigned char> const original = pixels(in);
    Fingerprint reference(in.channels[0]->data, in.width(), in.height(), image_window{});
    // Makes sure the loop over the minutiae below has something to check.
    ASSERT_GT(reference.numMinutiae(), 5);
    std::vector<unsigned char> recon(original.size());
    ASSERT_TRUE(reference.reconImage(recon.data(), in.width(), in.height()));

    auto enc = create("Fingerprint Encoder");
    OverlayPainter overlay;
    overlay.drawPoint(1, 1, Rgba());  // cleared by the run
    Byte out;
    enc->setInput("input image", &in);
    enc->setOutput("minutiae", &overlay);
    enc->setOutput("output image", &out);
    enc->execute();

    EXPECT_EQ(pixels(in), original);
    EXPECT_EQ(pixels(out), recon);
    EXPECT_TRUE(out.name() == "print");  // the copy of the input keeps its name
    auto const& prims = overlay.painter()->primitives;
    // The primitives come in pairs in the order of the minutiae, line first: minutia 3 owns
    // entries 6 and 7.
    ASSERT_EQ(prims.size(), 2u * static_cast<std::size_t>(reference.numMinutiae()));
    for (int i = 0; i < reference.numMinutiae(); ++i) {
        int x, y, angle;
        ASSERT_TRUE(reference.minutia(i, x, y, angle));
        OverlayPrimitive const& line = prims[2 * static_cast<std::size_t>(i)];
        OverlayPrimitive const& disc = prims[2 * static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(line.kind, OverlayPrimitive::Line);
        EXPECT_EQ(line.lineWidth, 2);
        EXPECT_EQ(line.x1, x);
        EXPECT_EQ(line.y1, y);
        // A mark of length 12 along the minutia's direction (y points down), rounded to pixels.
        EXPECT_NEAR(std::hypot(line.x2 - x, line.y2 - y), 12.0, 2.0);
        // The y difference is taken the other way round because y grows downward, which makes the
        // angle anticlockwise like the minutia's.
        double const drawn = std::atan2(double(y - line.y2), double(line.x2 - x)) * 180.0 / M_PI;
        // The remainder brings the difference into -180 to 180, so 359 against 1 counts as 2
        // degrees apart. Being one pixel off at a length of 12 already turns the line by about 5
        // degrees, hence the tolerance of 8.
        EXPECT_NEAR(std::remainder(drawn - angle, 360.0), 0.0, 8.0);
        EXPECT_EQ(line.color.word(), Rgba(245, 0, 0, 0).word());
        EXPECT_EQ(disc.kind, OverlayPrimitive::Circle);
        EXPECT_TRUE(disc.filled);
        EXPECT_EQ(disc.radius, 4);
        EXPECT_EQ(disc.x1, x);
        EXPECT_EQ(disc.y1, y);
    }
    ASSERT_EQ(overlay.numUnderlays(), 2);
    EXPECT_EQ(overlay.underlay(0), &in);
    EXPECT_EQ(overlay.underlay(1), &out);
}

TEST(FingerprintOperators, EncoderOnABlankImageDrawsNothing) {
    auto enc = create("Fingerprint Encoder");
    // Finding no minutiae is a normal result: the run still sizes the output image and lays both
    // images under the empty overlay.
    Byte blank(1, 64, 48, 200), out;
    OverlayPainter overlay;
    enc->setInput("input image", &blank);
    enc->setOutput("minutiae", &overlay);
    enc->setOutput("output image", &out);
    enc->execute();
    EXPECT_TRUE(overlay.painter()->primitives.empty());
    EXPECT_EQ(overlay.numUnderlays(), 2);
    EXPECT_EQ(out.width(), 64);
    EXPECT_EQ(out.height(), 48);

    // An image without planes passes as a bound input and fails later, when its plane is asked
    // for, with the image model's int 0.
    Byte empty;
    enc->setInput("input image", &empty);
    bool planeError = false;
    try {
        enc->execute();
    } catch (int e) {
        planeError = e == 0;
    }
    EXPECT_TRUE(planeError);
}

TEST(FingerprintOperators, MatcherFramesTheFirstImage) {
    auto match = create("Fingerprint Matcher");
    Byte a = syntheticPrint(5), other = syntheticPrint(11);
    OverlayPainter overlay;
    match->setInput("first image", &a);
    // The same image on both ports is a sure match. It is also laid under the overlay just once,
    // which is why one underlay is expected here and two further down.
    match->setInput("second image", &a);
    match->setOutput("result", &overlay);
    match->execute();
    auto const& prims = overlay.painter()->primitives;
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].kind, OverlayPrimitive::Rectangle);
    EXPECT_EQ(prims[0].x1, 0);
    EXPECT_EQ(prims[0].y1, 0);
    // The corners are inclusive, so a width of 320 puts the right edge at 319.
    EXPECT_EQ(prims[0].x2, a.width() - 1);
    EXPECT_EQ(prims[0].y2, a.height() - 1);
    EXPECT_EQ(prims[0].lineWidth, 2);
    EXPECT_EQ(prims[0].color.word(), Rgba(0, 255, 0, 0).word());
    EXPECT_EQ(overlay.numUnderlays(), 1);

    // The overlay is reused without clearing it here: a single red frame afterwards shows that the
    // run removed the green one.
    match->setInput("second image", &other);
    match->execute();
    ASSERT_EQ(overlay.painter()->primitives.size(), 1u);
    EXPECT_EQ(overlay.painter()->primitives[0].color.word(), Rgba(255, 0, 0, 0).word());
    EXPECT_EQ(overlay.numUnderlays(), 2);
}

TEST(FingerprintOperators, MissingPortsThrowBeforeDrawing) {
    auto match = create("Fingerprint Matcher");
    Byte a(1, 8, 8, 0);
    OverlayPainter overlay;
    // This point is a telltale: if it is still the one primitive after the failed run, the overlay
    // was neither cleared nor drawn on.
    overlay.drawPoint(3, 3, Rgba());
    match->setInput("first image", &a);
    match->setOutput("result", &overlay);
    EXPECT_EQ(thrownCode([&] { match->execute(); }), ImagingOperator::InputError);
    EXPECT_EQ(overlay.painter()->primitives.size(), 1u);
    match->setInput("second image", &a);
    // Setting null takes the default threshold away, and the operator does not fall back to it.
    match->setParameter("threshold", nullptr);
    EXPECT_EQ(thrownCode([&] { match->execute(); }), ImagingOperator::ParameterError);
    RealValue t(0.5);
    match->setParameter("threshold", &t);
    match->setOutput("result", nullptr);
    EXPECT_EQ(thrownCode([&] { match->execute(); }), ImagingOperator::OutputError);

    auto enc = create("Fingerprint Encoder");
    Byte out;
    enc->setOutput("minutiae", &overlay);
    enc->setOutput("output image", &out);
    EXPECT_EQ(thrownCode([&] { enc->execute(); }), ImagingOperator::InputError);
    // With the input and the output image bound, the missing overlay is the one gap left.
    enc->setInput("input image", &a);
    enc->setOutput("minutiae", nullptr);
    EXPECT_EQ(thrownCode([&] { enc->execute(); }), ImagingOperator::OutputError);
}
