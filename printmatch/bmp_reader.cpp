/*
 * Reads an uncompressed 8-bit BMP from an open stream into a tightly packed, top-down grey image.
 * The headers are read in file order and checked before any size derived from them is used for a
 * read or an allocation. The palette is then turned into a grey table, the padded rows are read in
 * one block, and each index is mapped through the table. Failures come back as result codes, which
 * bitmapResultText turns into messages.
 */
#include "printmatch/bmp_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace {

// Each byte is widened before shifting, since a top byte of 128 or more would overflow a signed
// int at << 24. Building the value from bytes also makes it independent of the host's byte order:
// 36 04 00 00 in hex gives 1078.
std::uint32_t le32(unsigned char const* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(unsigned char const* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Bytes from the current position to the end, or -1 when the stream cannot seek.
long long remainingBytes(std::FILE* f) {
    // The position is put back after measuring, so the caller can go on reading where it was.
    long const here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long const end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0 || end < here) return -1;
    return (long long)end - here;
}

// Moves past n bytes: by seeking where the stream allows it, else by reading them.
bool skip(std::FILE* f, long long n) {
    if (n <= 0) return true;
    // A seek may succeed beyond the end of the file, so true does not prove the bytes exist; the
    // read that follows has to find out.
    if (n <= std::numeric_limits<long>::max() && std::fseek(f, long(n), SEEK_CUR) == 0) return true;
    unsigned char sink[4096];
    while (n > 0) {
        // Skipping 5000 bytes takes one read of 4096 and one of 904.
        std::size_t const chunk = std::size_t(std::min<long long>(n, sizeof sink));
        if (std::fread(sink, 1, chunk, f) != chunk) return false;
        n -= (long long)chunk;
    }
    return true;
}

constexpr std::size_t kFileHeader = 14;
// Sizes the header buffer, so it must not be smaller than any size knownInfoHeader accepts.
constexpr std::size_t kLargestInfoHeader = 124;

bool knownInfoHeader(std::uint32_t size) { return size == 40 || size == 108 || size == 124; }

}  // namespace

int readBitmap(std::FILE* file, unsigned char** pixels, int* width, int* height) {
    // No side can exceed the int maximum, so this overload sets no limit of its own.
    return readBitmap(file, pixels, width, height, std::numeric_limits<int>::max());
}

// On success the caller owns *pixels, an array to be freed with delete[]. On failure *pixels is
// not written.
int readBitmap(std::FILE* file, unsigned char** pixels, int* width, int* height, int maxSide) {
    // Null arguments share the code of an incomplete file header.
    if (!file || !pixels || !width || !height) return BitmapShortFileHeader;
    unsigned char fileHeader[kFileHeader];
    if (std::fread(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader) return BitmapShortFileHeader;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return BitmapNotBmp;
    std::uint32_t const pixelOffset = le32(fileHeader + 10);

    // The information header starts with its own size; 40, 108 and 124 bytes share the first 40.
    unsigned char info[kLargestInfoHeader];
    if (std::fread(info, 1, 40, file) != 40) return BitmapShortInfoHeader;
    std::uint32_t const infoSize = le32(info);
    // This check must precede the next read: it bounds infoSize to the 124 bytes that the buffer
    // holds.
    if (!knownInfoHeader(infoSize)) return BitmapUnknownHeader;
    if (infoSize > 40 && std::fread(info + 40, 1, infoSize - 40, file) != infoSize - 40) return BitmapShortInfoHeader;

    std::int32_t const w = std::int32_t(le32(info + 4));
    std::int32_t const storedHeight = std::int32_t(le32(info + 8));
    // A negative height marks rows stored top-down.
    if (w < 0 || storedHeight == std::numeric_limits<std::int32_t>::min()) return BitmapNegativeSize;
    bool const topDown = storedHeight < 0;
    // Widened before negation. A stored height of -2 means two rows, top row first.
    long long const h = topDown ? -(long long)storedHeight : storedHeight;
    int const bits = le16(info + 14);
    std::uint32_t const compression = le32(info + 16);
    std::uint32_t const coloursUsed = le32(info + 32);

    // 64-bit sizes; the byte count is formed only for 8 bits per pixel, so it cannot overflow.
    long long const stride = ((long long)w + 3) / 4 * 4;
    // Rows round up to four bytes, so width 5 has stride 8, and only width 0 gives stride 0.
    // Depths below 8 bits end here, while 24 bits, for example, falls to the next test.
    if (bits / 8 == 0 || stride == 0 || h == 0) return BitmapNoPixelData;
    if (bits != 8 || compression != 0) return BitmapUnsupported;
    if (w > maxSide || h > maxSide) return BitmapLargerThanAllowed;
    // Keeps the palette within the 1024-byte buffer it is read into below.
    if (coloursUsed > 256) return BitmapInconsistentHeader;
    // A colour count of 0 stands for the full 256 entries.
    long long const paletteBytes = 4LL * (coloursUsed == 0 ? 256 : coloursUsed);
    // With a 40-byte header and a full palette this is 14 + 40 + 1024 = 1078.
    long long const headersEnd = (long long)kFileHeader + infoSize + paletteBytes;
    // An offset of 0 is taken to mean what writers that leave it unset intend: pixels follow the palette.
    long long const dataStart = pixelOffset == 0 ? headersEnd : (long long)pixelOffset;
    // Pixels may not start inside the headers or palette; this also keeps the later skip distance
    // from being negative.
    if (dataStart < headersEnd) return BitmapInconsistentHeader;

    long long const len = stride * h;
    // The stream now stands just after the information header, so both header sizes are subtracted
    // from dataStart before comparing with what is left. A stream that cannot seek yields -1 and
    // goes without this test; there the short reads further down report missing data.
    long long const remaining = remainingBytes(file);
    if (len > std::numeric_limits<int>::max() || (long long)w * h > std::numeric_limits<int>::max() ||
        (remaining >= 0 && dataStart - (long long)kFileHeader - infoSize + len > remaining))
        return BitmapSizeTooLarge;

    unsigned char palette[1024];
    if (std::fread(palette, 1, std::size_t(paletteBytes), file) != std::size_t(paletteBytes)) return BitmapShortPalette;
    // Grey level of each palette entry (blue, green, red, unused); exact for grey palettes. An index
    // beyond a short palette reads as black.
    unsigned char grey[256] = {};
    for (long long i = 0; i < paletteBytes / 4; ++i) {
        unsigned char const* e = palette + 4 * i;
        // The weights add up to 256 and 128 rounds to nearest, so an entry with equal components
        // keeps its value. Pure red gives (77 * 255 + 128) >> 8 = 77.
        grey[i] = (unsigned char)((29 * e[0] + 150 * e[1] + 77 * e[2] + 128) >> 8);
    }
    if (!skip(file, dataStart - headersEnd)) return BitmapShortPixelData;

    // The non-throwing form lets lack of memory be reported as a result code.
    unsigned char* raw = new (std::nothrow) unsigned char[std::size_t(len)];
    if (!raw) return BitmapNoReadBuffer;
    if (std::fread(raw, 1, std::size_t(len), file) != std::size_t(len)) {
        delete[] raw;
        return BitmapShortPixelData;
    }
    *width = w;
    *height = int(h);
    // Sized by stride, so it holds at least the w * h bytes written. If this allocation fails,
    // *width and *height have already been set.
    unsigned char* out = new (std::nothrow) unsigned char[std::size_t(len)];
    if (!out) {
        delete[] raw;
        return BitmapNoResultBuffer;
    }
    // Rows are padded to four bytes and stored bottom-up unless the height was negative.
    for (long long i = 0; i < h; ++i) {
        unsigned char const* src = raw + i * stride;
        // Output rows are w bytes apart, without padding. In a bottom-up file of three rows,
        // stored row 0 goes to output row 2.
        unsigned char* dst = out + (topDown ? i : h - 1 - i) * (long long)w;
        for (long long j = 0; j < w; ++j) dst[j] = grey[src[j]];
    }
    delete[] raw;
    *pixels = out;
    return BitmapOk;
}

// The texts are string literals: the caller must not free them, and they stay valid for the whole
// run.
char const* bitmapResultText(int code) {
    switch (code) {
    case BitmapOk: return "no error";
    case BitmapShortFileHeader: return "the file header is incomplete";
    case BitmapShortInfoHeader: return "the information header is incomplete";
    case BitmapNegativeSize: return "the width or height is negative";
    case BitmapNoReadBuffer: return "no memory for the pixel rows";
    case BitmapNoPixelData: return "the image holds no 8-bit pixel data";
    case BitmapShortPixelData: return "the pixel data is incomplete";
    case BitmapNoResultBuffer: return "no memory for the image";
    case BitmapNotBmp: return "it is not a BMP file";
    case BitmapUnsupported: return "only uncompressed 8-bit BMP files are supported";
    case BitmapSizeTooLarge: return "the image size exceeds the file";
    case BitmapShortPalette: return "the palette is incomplete";
    case BitmapUnknownHeader: return "the information header is of an unknown kind (not 40, 108 or 124 bytes)";
    case BitmapInconsistentHeader: return "the headers contradict each other (palette size or pixel offset)";
    case BitmapLargerThanAllowed: return "the image is wider or taller than allowed";
    default: return "unknown error";
    }
}
