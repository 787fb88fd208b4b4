#include "printmatch/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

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

// 8-bit file of the given size: palette entry i -> grey palette(i), pixel rows bottom-up,
// each row's bytes being row * 16 + column (padding bytes 0xEE).
BmpBytes makeBmp(int width, int height, unsigned char (*palette)(int) = nullptr) {
    int const stride = (width + 3) / 4 * 4;
    BmpBytes b;
    b.bytes.assign(54 + 1024 + std::size_t(stride) * std::size_t(height), 0);
    b.bytes[0] = 'B';
    b.bytes[1] = 'M';
    b.put32(14, 40);
    b.put32(18, std::uint32_t(width));
    b.put32(22, std::uint32_t(height));
    b.put16(26, 1);
    b.put16(28, 8);
    for (int i = 0; i < 256; ++i) {
        unsigned char const g = palette ? palette(i) : (unsigned char)i;
        for (int c = 0; c < 3; ++c) b.bytes[54 + std::size_t(4 * i + c)] = g;
    }
    for (int fileRow = 0; fileRow < height; ++fileRow)
        for (int x = 0; x < stride; ++x)
            b.bytes[1078 + std::size_t(fileRow * stride + x)] = x < width ? (unsigned char)(fileRow * 16 + x) : 0xEE;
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
    ASSERT_EQ(b.bytes.size(), 1078u + 8u);  // stride 4, len 8
    ReadResult r = read(b.bytes);
    ASSERT_EQ(r.code, BitmapOk);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 2);
    // File row 1 is the top row.
    EXPECT_EQ(r.pixels, (std::vector<unsigned char>{16, 17, 18, 0, 1, 2}));
}

TEST(BmpReader, PixelsAreMappedThroughThePalette) {
    BmpBytes inverted = makeBmp(3, 2, [](int i) { return (unsigned char)(255 - i); });
    ReadResult r = read(inverted.bytes);
    ASSERT_EQ(r.code, BitmapOk);
    EXPECT_EQ(r.pixels, (std::vector<unsigned char>{239, 238, 237, 255, 254, 253}));

    // A coloured entry gives its luminance: pure red, green and blue.
    BmpBytes colour = makeBmp(3, 1);
    unsigned char const bgr[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) colour.bytes[54 + std::size_t(4 * i + c)] = bgr[i][c];
    r = read(colour.bytes);
    ASSERT_EQ(r.code, BitmapOk);
    EXPECT_EQ(r.pixels, (std::vector<unsigned char>{77, 149, 29}));
}

struct Refusal {
    char const* what;
    void (*spoil)(BmpBytes&);
    int code;
};

class BmpReaderRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(BmpReaderRefuses, WithItsCodeAndNoPixels) {
    BmpBytes b = makeBmp(5, 4);
    GetParam().spoil(b);
    ReadResult r = read(b.bytes);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_FALSE(r.pixelsSet);
}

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
        Refusal{"NegativeHeight", [](BmpBytes& b) { b.put32(22, std::uint32_t(-4)); }, BitmapNegativeSize},
        Refusal{"HugeSizes", [](BmpBytes& b) { b.put32(18, 0x7fffffff), b.put32(22, 0x7fffffff); }, BitmapSizeTooLarge},
        Refusal{"SizeBeyondFile", [](BmpBytes& b) { b.put32(22, 400); }, BitmapSizeTooLarge},
        Refusal{"Truncated", [](BmpBytes& b) { b.bytes.resize(b.bytes.size() - 3); }, BitmapSizeTooLarge},
        Refusal{"ShortInfoHeader", [](BmpBytes& b) { b.bytes.resize(30); }, BitmapShortInfoHeader},
        Refusal{"ShortFileHeader", [](BmpBytes& b) { b.bytes.resize(9); }, BitmapShortFileHeader},
        Refusal{"EmptyFile", [](BmpBytes& b) { b.bytes.clear(); }, BitmapShortFileHeader}),
    [](auto const& info) { return info.param.what; });

// Through a pipe the size of the file is unknown: a short read is found when it happens.
ReadResult readThroughPipe(std::vector<unsigned char> const& bytes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));  // fits the pipe buffer
    close(fds[1]);
    std::FILE* f = fdopen(fds[0], "rb");
    ReadResult r = readFrom(f);
    std::fclose(f);
    return r;
}

TEST(BmpReader, ShortReadsOnAStream) {
    BmpBytes b = makeBmp(5, 4);
    EXPECT_EQ(readThroughPipe(b.bytes).code, BitmapOk);
    std::vector<unsigned char> shortPixels(b.bytes.begin(), b.bytes.end() - 3);
    EXPECT_EQ(readThroughPipe(shortPixels).code, BitmapShortPixelData);
    std::vector<unsigned char> shortPalette(b.bytes.begin(), b.bytes.begin() + 54 + 500);
    EXPECT_EQ(readThroughPipe(shortPalette).code, BitmapShortPalette);
}

}  // namespace
