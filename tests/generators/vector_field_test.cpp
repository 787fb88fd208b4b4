// "Vector Field Generator" as a host runs it, against the field drawing written plainly from its
// definition: padded maps, blocks summarised in row-major order, lines marked in a padded mask.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/host.h"

using namespace qvtest;

namespace {

using Byte = Image<unsigned char>;
// Edge of a square block in pixels. The tests below rely on it through literal values such as 15
// and the centres 8, 23 and 38, so these have to change together.
constexpr int kBlock = 15;

// Takes the image by value, so the caller's pixels stay as they are and the drawn copy is
// returned. Lines go into a mask of the padded size first and only then onto the image, so
// overlapping lines need no special care and the image itself needs no padding.
std::vector<unsigned char> fieldReference(std::vector<unsigned char> image, std::vector<unsigned char> const& o,
                                          std::vector<unsigned char> const& c, int w, int h, unsigned char color) {
    int const b = kBlock, n = 180;
    // Some padding is added in every case: 37 becomes 45, while 45, already a multiple, becomes 60
    // because 45 % 15 is 0.
    int const W = w + b - w % b, H = h + b - h % b;
    auto padded = [&](std::vector<unsigned char> const& map) {
        std::vector<unsigned char> p(static_cast<std::size_t>(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Positions past the edge read the last column or row but one, not the edge
                // itself: with w = 37, x from 37 to 44 reads column 35. The max keeps a map one
                // pixel wide at index 0 instead of -1.
                int const sx = x < w ? x : std::max(w - 2, 0), sy = y < h ? y : std::max(h - 2, 0);
                p[static_cast<std::size_t>(y) * W + x] = map[static_cast<std::size_t>(sy) * w + sx];
            }
        return p;
    };
    std::vector<unsigned char> const po = padded(o), pc = padded(c);
    std::vector<unsigned char> mask(static_cast<std::size_t>(W) * H, 0);
    // The bounds check is needed: a centre sits at offset 8 of its block and a line reaches seven
    // pixels, so in the last block it can land on x = W or y = H.
    auto mark = [&](int x, int y) {
        if (x >= 0 && x < W && y >= 0 && y < H) mask[static_cast<std::size_t>(y) * W + x] = 255;
    };
    for (int i = 0; i < W / b; ++i)
        for (int j = 0; j < H / b; ++j) {
            // m is the block's running orientation and s its coherence sum. Each step halves the
            // weight of the earlier pixels in m, so the result depends on the visiting order and
            // the loops must go row by row.
            int m = 0;
            double s = 0;
            for (int k = 0; k < b; ++k)
                for (int l = 0; l < b; ++l) {
                    std::size_t const at = static_cast<std::size_t>(j * b + k) * W + i * b + l;
                    // Map values 1 to 180 become 0 to 179 degrees. A stored 0 becomes -1; in a
                    // block of zeros the averaging turns that into 179 at the second pixel, where
                    // it stays.
                    int const g = po[at] - 1;
                    if (k == 0 && l == 0) {
                        m = g;
                        continue;
                    }
                    // Orientations repeat after 180 degrees, so values more than 90 apart are
                    // averaged across the wrap. With m = 0 and g = 170, X is -10 and the next line
                    // gives trunc(180 - 4.5) = 175 instead of 85.
                    int const X = std::abs(m - g) <= n / 2 ? g : g - n;
                    // Adding n keeps the operand positive for the truncation and the remainder,
                    // and the 1 rounds halves up: 10 and 11 give trunc(180 + 11) % 180 = 11.
                    m = static_cast<int>(std::trunc(n + (m + X + 1) * 0.5)) % n;
                    s += pc[at] / 255.0;
                }
            // The square root favours weak blocks: a quarter of the full coherence still gives
            // length 0.5, and then int(7.5) / 2 = 3 steps to either side.
            double const v = m, length = std::sqrt(s / (b * b));
            int const cx = 8 + b * i, cy = 8 + b * j;
            mark(cx, cy);
            int const steps = static_cast<int>(b * length) / 2;
            double const t1 = (360 - v) * 0.017453292519943295, t2 = (180 - v) * 0.017453292519943295;
            for (int t = steps; t >= 1; --t) {
                // The row is truncated first and mirrored about cy afterwards, which is not the
                // same as truncating the mirrored value: with cy = 8 and an offset of -3.5,
                // int(4.5) = 4 gives row 12, not 11.
                mark(static_cast<int>(cx + t * std::cos(t1)), 2 * cy - static_cast<int>(cy + t * std::sin(t1)));
                mark(static_cast<int>(cx + t * std::cos(t2)), 2 * cy - static_cast<int>(cy + t * std::sin(t2)));
            }
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y) * W + x] == 255) image[static_cast<std::size_t>(y) * w + x] = color;
    return image;
}

// The operator is wired to the addresses of these members. Tests therefore change an image by
// assigning to the member, and a Field must stay where it was built.
struct Field {
    Byte input, orientation, coherence, output;
    OperatorPtr op = create("Vector Field Generator");

    Field(int w, int h, unsigned char grey) : input(1, w, h, grey), orientation(1, w, h, 0), coherence(1, w, h, 0) {
        input.setName("print");
        op->setInput("input image", &input);
        op->setInput("orientation image", &orientation);
        op->setInput("coherence image", &coherence);
        op->setOutput("output image", &output);
    }
};

// Lists plane 0 only, row by row as (x, y), and the expected lists must use the same order.
std::vector<std::pair<int, int>> painted(Byte const& image, unsigned char color) {
    std::vector<std::pair<int, int>> at;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.channels[0]->get(x, y) == color) at.emplace_back(x, y);
    return at;
}

}  // namespace

TEST(VectorFieldGenerator, Ports) {
    auto op = create("Vector Field Generator");
    EXPECT_EQ(op->category(), CategoryGenerator);
    ASSERT_EQ(op->numInputs(), 3);
    char const* const inputs[] = {"input image", "orientation image", "coherence image"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(op->input(i)->name().toUtf8(), inputs[i]);
        EXPECT_EQ(op->input(i)->desc().toUtf8(), "output image");
    }
    ASSERT_EQ(op->numOutputs(), 1);
    EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");
    ASSERT_EQ(op->numParameters(), 1);
    EXPECT_EQ(op->parameter(0)->name().toUtf8(), "color");
    EXPECT_EQ(op->parameter(0)->desc().toUtf8(), "draw color");
    EXPECT_EQ(op->parameter(0)->objectAs<IntValue>()->value, 5);
}

// Coherence 0 gives length 0 and no steps, so the centre mark is all that a block draws.
TEST(VectorFieldGenerator, EmptyMapsPaintOnlyTheBlockCentresInside) {
    Field f(30, 30, 100);
    f.op->execute();
    // Padded to 45 x 45: centres at 8, 23 and 38, the third row and column outside the image.
    EXPECT_EQ(painted(f.output, 5), (std::vector<std::pair<int, int>>{{8, 8}, {23, 8}, {8, 23}, {23, 23}}));
    EXPECT_EQ(painted(f.output, 100).size(), 30u * 30u - 4u);
    EXPECT_EQ(f.output.name().toUtf8(), "Vector Field Generator[5]@");
    EXPECT_EQ(pixels(f.input), std::vector<unsigned char>(900, 100));
    EXPECT_EQ(f.input.name().toUtf8(), "print");

    setInt(*f.op, "color", 300);  // the low byte
    f.op->execute();
    EXPECT_EQ(painted(f.output, 44).size(), 4u);
}

TEST(VectorFieldGenerator, CoherentBlocksDrawFifteenPixelLines) {
    // One coherent block at the top left; the others keep coherence 0 and paint their centres only.
    // Its coherence sum leaves out the first pixel: 224 / 225, seven pixels to either side.
    for (int bin : {1, 91, 46, 136}) {
        SCOPED_TRACE("orientation value " + std::to_string(bin));
        Field f(30, 30, 100);
        // A uniform map survives the running average: for 91, g is 90 and trunc(180 + 90.5) % 180
        // is 90 again.
        f.orientation = Byte(1, 30, 30, static_cast<unsigned char>(bin));
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) f.coherence.channels[0]->data[y * 30 + x] = 255;
        f.op->execute();
        EXPECT_EQ(pixels(f.output),
                  fieldReference(pixels(f.input), pixels(f.orientation), pixels(f.coherence), 30, 30, 5));
        if (bin == 1 || bin == 91) {  // diagonal lines hit some pixels twice
            auto const at = painted(f.output, 5);
            // Fifteen pixels for the line, its centre plus seven on either side, and three for the
            // centres of the other blocks inside the image.
            EXPECT_EQ(at.size(), 15u + 3u);
            int inBlock = 0;
            // The window is 1 to 15 rather than 0 to 14 because the line runs from 8 - 7 to 8 + 7.
            for (auto [x, y] : at) inBlock += x >= 1 && x <= 15 && y >= 1 && y <= 15;
            EXPECT_EQ(inBlock, 15);
        }
    }
    // 0 degrees runs along the centre row, 90 degrees along the centre column, give or take one
    // pixel from the last bit of the sine and cosine of whole turns.
    for (int bin : {1, 91}) {
        // Every block draws a full line here, but those centred at 38 stay outside the image,
        // which leaves 8 and 23 as the only centre rows or columns.
        Field f(30, 30, 100);
        f.orientation = Byte(1, 30, 30, static_cast<unsigned char>(bin));
        f.coherence = Byte(1, 30, 30, 255);
        f.op->execute();
        for (auto [x, y] : painted(f.output, 5)) {
            int const across = bin == 1 ? y : x;
            EXPECT_TRUE(across == 7 || across == 8 || across == 9 || across == 22 || across == 23 || across == 24)
                << x << "," << y;
        }
    }
}

TEST(VectorFieldGenerator, RandomMapsAgainstThePlainDrawing) {
    std::mt19937 rng(11);
    struct Size {
        int w, h;
    };
    // Multiples of the block (a whole extra block), thin images whose padding repeats the only row
    // or column, and a one-pixel image.
    for (Size s : {Size{37, 23}, Size{45, 30}, Size{16, 61}, Size{1, 40}, Size{40, 1}, Size{2, 2}, Size{1, 1}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Field f(s.w, s.h, 0);
        // The input is random as well and may hold 250 by chance, so whole planes are compared
        // instead of counting painted pixels.
        for (auto* image : {&f.input, &f.orientation, &f.coherence})
            for (int i = 0; i < s.w * s.h; ++i) image->channels[0]->data[i] = static_cast<unsigned char>(rng());
        // Orientation values beyond 180 bins and blocks of one bin too.
        for (int i = 0; i < s.w * s.h; i += 3) f.orientation.channels[0]->data[i] = static_cast<unsigned char>(rng() % 181);
        setInt(*f.op, "color", 250);
        f.op->execute();
        EXPECT_EQ(pixels(f.output),
                  fieldReference(pixels(f.input), pixels(f.orientation), pixels(f.coherence), s.w, s.h, 250));
    }
}

TEST(VectorFieldGenerator, ColourImagesAndAliasing) {
    Field f(20, 20, 0);
    f.input = Byte(3, 20, 20, 60);
    f.input.setName("colour");
    f.coherence = Byte(1, 20, 20, 255);
    f.op->execute();
    ASSERT_EQ(f.output.numChannels(), 3);
    EXPECT_EQ(pixels(f.output, 0), fieldReference(pixels(f.input), pixels(f.orientation), pixels(f.coherence), 20, 20, 5));
    EXPECT_EQ(pixels(f.output, 1), pixels(f.input, 1));  // only the first plane is drawn on
    EXPECT_EQ(pixels(f.output, 2), pixels(f.input, 2));

    // The output may be the input itself, or a map.
    std::vector<unsigned char> const expected = pixels(f.output, 0);
    f.op->setOutput("output image", &f.input);
    f.op->execute();
    EXPECT_EQ(pixels(f.input, 0), expected);
    // The coherence map is now read and written in one run, so the result holds only if its values
    // are read before they are overwritten. The input is the first run's picture, on which the
    // same lines in the same colour change nothing.
    f.op->setOutput("output image", &f.coherence);
    f.op->setInput("input image", &f.output);
    f.op->execute();
    EXPECT_EQ(pixels(f.coherence, 0), expected);
}

TEST(VectorFieldGenerator, RefusesMissingPortsAndMapsOfAnotherSize) {
    Field f(20, 20, 0);
    // Each is off by one in a single dimension, so width and height are tested separately.
    Byte small(1, 19, 20, 0), tall(1, 20, 21, 0);
    for (char const* key : {"orientation image", "coherence image"}) {
        SCOPED_TRACE(key);
        Byte* kept = key == std::string("orientation image") ? &f.orientation : &f.coherence;
        for (Byte* other : {&small, &tall}) {
            f.op->setInput(key, other);
            EXPECT_EQ(thrownCode([&] { f.op->execute(); }), ImagingOperator::ParameterError);
        }
        f.op->setInput(key, nullptr);
        EXPECT_EQ(thrownCode([&] { f.op->execute(); }), ImagingOperator::InputError);
        // Restores the matching map, so that the next round's errors come from its own key alone.
        f.op->setInput(key, kept);
    }
    f.op->setOutput("output image", nullptr);
    EXPECT_EQ(thrownCode([&] { f.op->execute(); }), ImagingOperator::OutputError);
    // The output is still missing here, so getting ParameterError shows that the parameter is
    // checked before the output.
    f.op->setParameter("color", nullptr);
    EXPECT_EQ(thrownCode([&] { f.op->execute(); }), ImagingOperator::ParameterError);
}
