#include "printmatch/bmp_reader.h"

#include <cstdint>
#include <limits>
#include <new>

namespace {

std::uint32_t le32(unsigned char const* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(unsigned char const* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Bytes from the current position to the end, or -1 when the stream cannot seek.
long long remainingBytes(std::FILE* f) {
    long const here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long const end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0 || end < here) return -1;
    return (long long)end - here;
}

}  // namespace

int readBitmap(std::FILE* file, unsigned char** pixels, int* width, int* height) {
    if (!file || !pixels || !width || !height) return BitmapShortFileHeader;
    unsigned char fileHeader[14];
    if (std::fread(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader) return BitmapShortFileHeader;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return BitmapNotBmp;

    unsigned char info[40];
    if (std::fread(info, 1, sizeof info, file) != sizeof info) return BitmapShortInfoHeader;
    std::int32_t const w = std::int32_t(le32(info + 4));
    std::int32_t const h = std::int32_t(le32(info + 8));
    if (w < 0 || h < 0) return BitmapNegativeSize;
    int const bits = le16(info + 14);
    std::uint32_t const compression = le32(info + 16);

    // 64-bit sizes; the byte count is formed only for 8 bits per pixel, so it cannot overflow.
    long long const stride = ((long long)w + 3) / 4 * 4;
    if (bits / 8 == 0 || stride == 0 || h == 0) return BitmapNoPixelData;
    if (bits != 8 || compression != 0) return BitmapUnsupported;
    long long const len = stride * h;
    long long const remaining = remainingBytes(file);
    if (len > std::numeric_limits<int>::max() || (long long)w * h > std::numeric_limits<int>::max() ||
        (remaining >= 0 && len + 1024 > remaining))
        return BitmapSizeTooLarge;

    unsigned char palette[1024];
    if (std::fread(palette, 1, sizeof palette, file) != sizeof palette) return BitmapShortPalette;
    // Grey level of each palette entry (blue, green, red, unused); exact for grey palettes.
    unsigned char grey[256];
    for (int i = 0; i < 256; ++i) {
        unsigned char const* e = palette + 4 * i;
        grey[i] = (unsigned char)((29 * e[0] + 150 * e[1] + 77 * e[2] + 128) >> 8);
    }

    unsigned char* raw = new (std::nothrow) unsigned char[std::size_t(len)];
    if (!raw) return BitmapNoReadBuffer;
    if (std::fread(raw, 1, std::size_t(len), file) != std::size_t(len)) {
        delete[] raw;
        return BitmapShortPixelData;
    }
    *width = w;
    *height = h;
    unsigned char* out = new (std::nothrow) unsigned char[std::size_t(len)];
    if (!out) {
        delete[] raw;
        return BitmapNoResultBuffer;
    }
    // Rows are stored bottom-up with padding to four bytes.
    for (long long i = 0; i < h; ++i) {
        unsigned char const* src = raw + i * stride;
        unsigned char* dst = out + (h - 1 - i) * (long long)w;
        for (long long j = 0; j < w; ++j) dst[j] = grey[src[j]];
    }
    delete[] raw;
    *pixels = out;
    return BitmapOk;
}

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
    default: return "unknown error";
    }
}
