#pragma once

#include <cstdio>

// Result codes of readBitmap.
enum BitmapResult : int {
    BitmapOk = 0,
    BitmapShortFileHeader = -1,
    BitmapShortInfoHeader = -2,
    BitmapNegativeSize = -3,
    BitmapNoReadBuffer = -4,
    BitmapNoPixelData = -5,  // fewer than 8 bits per pixel, or an empty image
    BitmapShortPixelData = -6,
    BitmapNoResultBuffer = -7,
    BitmapNotBmp = -8,          // does not start with "BM"
    BitmapUnsupported = -9,     // compressed, or not 8 bits per pixel
    BitmapSizeTooLarge = -10,   // sizes overflow, or exceed what the file holds
    BitmapShortPalette = -11,
    BitmapUnknownHeader = -12,       // an information header of another size than 40, 108 or 124
    BitmapInconsistentHeader = -13,  // more than 256 palette entries, or pixels inside the headers
    BitmapLargerThanAllowed = -14,   // wider or taller than the caller's limit
};

// Reads an uncompressed 8-bit palette BMP from the current position of a file opened
// in binary mode: information headers of 40, 108 or 124 bytes, palettes of up to 256
// entries, pixels at the file's pixel offset, rows stored bottom-up or (negative
// height) top-down. On success *pixels is a new[] buffer of width*height grey levels
// (each index mapped through the palette), rows top-down and packed; the caller
// delete[]s it. On failure *pixels is left untouched.
int readBitmap(std::FILE* file, unsigned char** pixels, int* width, int* height);

// The same, refusing before any pixel is read an image wider or taller than maxSide.
int readBitmap(std::FILE* file, unsigned char** pixels, int* width, int* height, int maxSide);

// One line of text for a result code.
char const* bitmapResultText(int code);
