/*
 * Builds small 8-bit BMP files byte by byte in memory, reads them back with readBitmap and
 * compares the result code, the size and the pixels. makeBmp lays out a valid file and its callers
 * then spoil or shorten the bytes; read passes them through a temporary file, readThroughPipe
 * through a pipe, and both end in readFrom, which owns and frees the pixel buffer. A truncated
 * file gets a different code on each route, because only the temporary file has a size that can be
 * known beforehand. The last suite compares sample files on disk with a second, fixed decoding
 * written out in the test.
 */
#include "printmatch/bmp_reader.h"
#include "support/sample_prints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Values go in low byte first, as BMP stores them: 0x0102 becomes 02 01. The put methods overwrite
// bytes that already exist and never grow the vector, so the buffer must have its full size before
// a field is written.
struct BmpBytes {
    std::vector<unsigned char> bytes;

    void put16(std::size_t at, std::uint16_t v) {
        bytes[at] = (unsigned char)v;
        bytes[at + 1] = (unsigned char)(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = (unsigned char)(v >> (8 * i));
    }
};

// How a writer lays out an 8-bit file: the information header's size, the palette's length (0 writes
// the count 0, which means 256 entries), a gap between palette and pixels, the row order, and the
// pixel offset written in the header (-1: the true one).
struct Layout {
    std::uint32_t infoSize = 40;
    int paletteEntries = 0;
    int gap = 0;
    bool topDown = false;
    long long offset = -1;
};

// 8-bit file of the given size: palette entry i -> grey palette(i), pixels row * 16 + column
// from the top row down (padding bytes 0xEE), stored in the order the layout asks.
BmpBytes makeBmp(int width, int height, unsigned char (*palette)(int) = nullptr, Layout layout = {}) {
    // Rows in the file take a multiple of 4 bytes: a width of 3 gives a stride of 4, a width of 5
    // gives 8.
    int const stride = (width + 3) / 4 * 4;
    int const entries = layout.paletteEntries == 0 ? 256 : layout.paletteEntries;
    std::size_t const paletteAt = 14 + layout.infoSize;
    std::size_t const pixelsAt = paletteAt + std::size_t(4 * entries + layout.gap);
    BmpBytes b;
    // Everything starts as zero, so header fields that are not written below, such as the
    // compression at offset 30, read as 0.
    b.bytes.assign(pixelsAt + std::size_t(stride) * std::size_t(height), 0);
    b.bytes[0] = 'B';
    b.bytes[1] = 'M';
    b.put32(2, std::uint32_t(b.bytes.size()));
    b.put32(10, layout.offset < 0 ? std::uint32_t(pixelsAt) : std::uint32_t(layout.offset));
    b.put32(14, layout.infoSize);
    b.put32(18, std::uint32_t(width));
    // A negative height is how a BMP header marks rows stored from the top down.
    b.put32(22, std::uint32_t(layout.topDown ? -height : height));
    b.put16(26, 1);
    b.put16(28, 8);
    // The count is written as the layout gives it, so 0 stays 0 in the header although 256 entries
    // follow.
    b.put32(46, std::uint32_t(layout.paletteEntries));
    for (int i = 0; i < entries; ++i) {
        unsigned char const g = palette ? palette(i) : (unsigned char)i;
        for (int c = 0; c < 3; ++c) b.bytes[paletteAt + std::size_t(4 * i + c)] = g;
    }
    // The gap gets a non-zero filler, so a reader that starts at the end of the palette instead of
    // the stated offset returns wrong pixels.
    for (std::size_t i = paletteAt + std::size_t(4 * entries); i < pixelsAt; ++i) b.bytes[i] = 0x55;
    for (int row = 0; row < height; ++row) {
        // Bottom-up files hold the last image row first: with a height of 3, row 0 goes to file
        // row 2.
        int const fileRow = layout.topDown ? row : height - 1 - row;
        for (int x = 0; x < stride; ++x)
            b.bytes[pixelsAt + std::size_t(fileRow * stride + x)] = x < width ? (unsigned char)(row * 16 + x) : 0xEE;
    }
    return b;
}

// A seekable file holding the bytes, positioned at its start.
std::FILE* fileOf(std::vector<unsigned char> const& bytes) {
    std::FILE* f = std::tmpfile();
    if (!f) return nullptr;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

// What one call of readBitmap left behind; pixelsSet records whether it handed out a buffer, which
// an empty pixel vector alone would not tell.
struct ReadResult {
    int code;
    std::vector<unsigned char> pixels;
    int width;
    int height;
    bool pixelsSet;
};

ReadResult readFrom(std::FILE* f) {
    unsigned char* pixels = nullptr;
    int w = -99, h = -99;
    // The members of a braced list are initialised from left to right, so w, h and the pointer are
    // read after readBitmap has set them. As a plain argument list the order would not be
    // guaranteed.
    ReadResult r{readBitmap(f, &pixels, &w, &h), {}, w, h, pixels != nullptr};
    if (pixels) r.pixels.assign(pixels, pixels + std::size_t(w) * std::size_t(h));
    delete[] pixels;
    return r;
}

ReadResult read(std::vector<unsigned char> const& bytes) {
    std::FILE* f = fileOf(bytes);
    ReadResult r = readFrom(f);
    std::fclose(f);
    return r;
}

TEST(BmpReader, ThreeByTwoComesOutTopRowFirstWithoutPadding) {
    BmpBytes b = makeBmp(3, 2);
    // The headers and palette take 14 + 40 + 4 * 256 = 1078 bytes.
    ASSERT_EQ(b.bytes.size(), 1078u + 8u);  // stride 4, len 8
    ReadResult r = read(b.bytes);
    ASSERT_EQ(r.code, BitmapOk);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 2);
    // Pixel values are row * 16 + column, so the second row starts at 16; a padding byte let
    // through would show up as 238.
    EXPECT_EQ(r.pixels, (std::vector<unsigned char>{0, 1, 2, 16, 17, 18}));
}

TEST(BmpReader, PixelsAreMappedThroughThePalette) {
    BmpBytes inverted = makeBmp(3, 2, [](int i) { return (unsigned char)(255 - i); });
    ReadResult r = read(inverted.bytes);
    ASSERT_EQ(r.code, BitmapOk);
    EXPECT_EQ(r.pixels, (std::vector<unsigned char>{255, 254, 253, 239, 238, 237}));

    // A coloured entry gives its luminance: pure red, green and blue.
    BmpBytes colour = makeBmp(3, 1);
    // The palette stores blue, green, red. The single row holds the indices 0, 1 and 2, so
    // replacing the first three entries, which start at byte 54, colours every pixel.
    unsigned char const bgr[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) colour.bytes[54 + std::size_t(4 * i + c)] = bgr[i][c];
    r = read(colour.bytes);
    ASSERT_EQ(r.code, BitmapOk);
    EXPECT_EQ(r.pixels, (std::vector<unsigned char>{77, 149, 29}));
}

// Layouts that common writers produce read to the same pixels as the plain one.
TEST(BmpReader, HeaderKindsPaletteLengthsGapsAndRowOrdersGiveTheSamePixels) {
    auto const inverted = [](int i) { return (unsigned char)(255 - i); };
    ReadResult const plain = read(makeBmp(5, 3, inverted).bytes);
    ASSERT_EQ(plain.code, BitmapOk);
    struct Variant {
        char const* what;
        Layout layout;
    };
    // The largest index in a 5 x 3 image is 2 * 16 + 4 = 36, so palettes of 40 and 60 entries
    // still cover every pixel and the result must equal the plain file's.
    Variant const variants[] = {
        {"108-byte header", {108}},
        {"124-byte header", {124}},
        {"palette of 40 entries", {40, 40}},
        {"full palette counted", {40, 256}},
        {"gap before the pixels", {40, 0, 22}},
        {"top-down rows", {40, 0, 0, true}},
        {"everything at once", {124, 60, 7, true}},
        {"offset left unset", {40, 0, 0, false, 0}},
    };
    for (Variant const& v : variants) {
        ReadResult const r = read(makeBmp(5, 3, inverted, v.layout).bytes);
        EXPECT_EQ(r.code, BitmapOk) << v.what;
        EXPECT_EQ(r.width, 5) << v.what;
        EXPECT_EQ(r.height, 3) << v.what;
        EXPECT_EQ(r.pixels, plain.pixels) << v.what;
    }
    // Indices past a short palette have no colour: they read as black.
    BmpBytes b = makeBmp(5, 3, inverted, {40, 16});
    // Row 1 starts at position 5 with index 16, the first one past the 16 entries.
    ReadResult const r = read(b.bytes);
    ASSERT_EQ(r.code, BitmapOk);
    EXPECT_EQ(r.pixels[0], 255);  // index 0
    EXPECT_EQ(r.pixels[5], 0);    // index 16
}

// One way to damage a valid file and the code expected for it. The name also becomes the test's
// name, so it may hold only letters and digits.
struct Refusal {
    char const* what;
    void (*spoil)(BmpBytes&);
    int code;
};

class BmpReaderRefuses : public ::testing::TestWithParam<Refusal> {};

// The undamaged 5 x 4 file has 1078 + 4 * 8 = 1110 bytes, and each case changes it in one respect.
// No buffer may be handed out on refusal, since a caller would have to free it.
TEST_P(BmpReaderRefuses, WithItsCodeAndNoPixels) {
    BmpBytes b = makeBmp(5, 4);
    GetParam().spoil(b);
    ReadResult r = read(b.bytes);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_FALSE(r.pixelsSet);
}

// The numbers are chosen against the 1110-byte file: an offset of 600 falls before the palette's
// end at 1078, 5000 lies past the last byte, and a height of 400 would need 3200 pixel bytes.
// Thirty bytes leave 16 of the information header, and 9 do not complete the 14-byte file header.
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpReaderRefuses,
    ::testing::Values(
        Refusal{"NotBm", [](BmpBytes& b) { b.bytes[0] = 'P'; }, BitmapNotBmp},
        Refusal{"OneBit", [](BmpBytes& b) { b.put16(28, 1); }, BitmapNoPixelData},
        Refusal{"FourBit", [](BmpBytes& b) { b.put16(28, 4); }, BitmapNoPixelData},
        Refusal{"EmptyImage", [](BmpBytes& b) { b.put32(18, 0); }, BitmapNoPixelData},
        Refusal{"TwentyFourBit", [](BmpBytes& b) { b.put16(28, 24); }, BitmapUnsupported},
        Refusal{"RunLengthCoded", [](BmpBytes& b) { b.put32(30, 1); }, BitmapUnsupported},
        Refusal{"NegativeWidth", [](BmpBytes& b) { b.put32(18, std::uint32_t(-5)); }, BitmapNegativeSize},
        Refusal{"LowestHeight", [](BmpBytes& b) { b.put32(22, 0x80000000u); }, BitmapNegativeSize},
        Refusal{"CoreHeader", [](BmpBytes& b) { b.put32(14, 12); }, BitmapUnknownHeader},
        Refusal{"UnknownHeaderSize", [](BmpBytes& b) { b.put32(14, 64); }, BitmapUnknownHeader},
        Refusal{"PaletteOfMoreThan256", [](BmpBytes& b) { b.put32(46, 257); }, BitmapInconsistentHeader},
        Refusal{"PixelsInsideThePalette", [](BmpBytes& b) { b.put32(10, 600); }, BitmapInconsistentHeader},
        Refusal{"PixelsBeyondTheFile", [](BmpBytes& b) { b.put32(10, 5000); }, BitmapSizeTooLarge},
        Refusal{"HugeSizes", [](BmpBytes& b) { b.put32(18, 0x7fffffff), b.put32(22, 0x7fffffff); }, BitmapSizeTooLarge},
        Refusal{"SizeBeyondFile", [](BmpBytes& b) { b.put32(22, 400); }, BitmapSizeTooLarge},
        Refusal{"Truncated", [](BmpBytes& b) { b.bytes.resize(b.bytes.size() - 3); }, BitmapSizeTooLarge},
        Refusal{"ShortInfoHeader", [](BmpBytes& b) { b.bytes.resize(30); }, BitmapShortInfoHeader},
        Refusal{"ShortFileHeader", [](BmpBytes& b) { b.bytes.resize(9); }, BitmapShortFileHeader},
        Refusal{"EmptyFile", [](BmpBytes& b) { b.bytes.clear(); }, BitmapShortFileHeader}),
    [](auto const& info) { return info.param.what; });

// Through a pipe the size of the file is unknown: a short read is found when it happens.
ReadResult readThroughPipe(std::vector<unsigned char> const& bytes) {
    // The same thread writes everything before it reads, so the data must fit the pipe's buffer or
    // the write would block for good.
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));  // fits the pipe buffer
    // The reader meets the end of the file only once the writing end is closed; left open, a short
    // file would make it wait for ever.
    close(fds[1]);
    std::FILE* f = fdopen(fds[0], "rb");
    ReadResult r = readFrom(f);
    // The stream took over the descriptor in fdopen, so this closes the reading end too.
    std::fclose(f);
    return r;
}

TEST(BmpReader, ShortReadsOnAStream) {
    BmpBytes b = makeBmp(5, 4);
    EXPECT_EQ(readThroughPipe(b.bytes).code, BitmapOk);
    std::vector<unsigned char> shortPixels(b.bytes.begin(), b.bytes.end() - 3);
    EXPECT_EQ(readThroughPipe(shortPixels).code, BitmapShortPixelData);
    // Keeps 500 of the 1024 palette bytes, which is 125 whole entries.
    std::vector<unsigned char> shortPalette(b.bytes.begin(), b.bytes.begin() + 54 + 500);
    EXPECT_EQ(readThroughPipe(shortPalette).code, BitmapShortPalette);
}

}  // namespace

namespace {

// The sample prints are written the usual way (40-byte header, 256 grey entries, pixels at 1078,
// rows bottom-up): every pixel reads as the grey of its palette entry, as that fixed layout decodes it.
class SamplePrintFiles : public ::testing::TestWithParam<char const*> {};

TEST_P(SamplePrintFiles, ReadAsTheirFixedLayoutDecodes) {
    QV_REQUIRE_SAMPLE_SET(GetParam());
    for (qvtest::SamplePrint const& print : qvtest::samplePrints(GetParam())) {
        std::string const& path = print.path;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        std::vector<unsigned char> bytes;
        // The character is held in an int so that a byte of 0xFF is not taken for the end of the
        // file.
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back((unsigned char)c);
        // Goes back to the start and clears the end-of-file mark the loop above left on the
        // stream.
        std::rewind(f);
        ReadResult const r = readFrom(f);
        std::fclose(f);
        ASSERT_EQ(r.code, BitmapOk) << path;
        int const stride = (r.width + 3) / 4 * 4;
        // The exact size proves the fixed layout and keeps every index computed below inside the
        // bytes.
        ASSERT_EQ(bytes.size(), 1078 + std::size_t(stride) * std::size_t(r.height)) << path;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                // Rows are stored bottom-up, so image row y is found at file row height - 1 - y.
                unsigned char const index = bytes[1078 + std::size_t((r.height - 1 - y) * stride + x)];
                unsigned char const* e = &bytes[54 + 4 * std::size_t(index)];
                // A grey entry (blue = green = red) has that grey; the sets use no other.
                ASSERT_TRUE(e[0] == e[1] && e[1] == e[2]) << path << " entry " << int(index);
                ASSERT_EQ(r.pixels[std::size_t(y * r.width + x)], e[0]) << path << " at " << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSets, SamplePrintFiles, ::testing::ValuesIn(qvtest::kSamplePrintSets),
                         [](auto const& info) { return info.index == 0 ? "Real" : "Synthetic"; });

}  // namespace
