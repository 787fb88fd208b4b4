/*
 * Turns a block of grey pixels into a complete PNG file held in memory and then writes it in one
 * go. `writeGreyPng` filters each row, compresses all rows as a single zlib stream and wraps
 * header, data and end marker with `chunk`, which relies on `put32` for its numbers. There is no
 * shared state, and failures of compression or file access come back as false.
 */
#pragma once

// An 8-bit grey PNG writer over zlib, for pictures in the documentation. Each row takes the filter
// (none, sub, up, average, Paeth) with the smallest sum of magnitudes, the usual choice.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pngout {

// Most significant byte first, as PNG requires: 258 becomes 0, 0, 1, 2.
inline void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

inline void chunk(std::vector<unsigned char>& out, char const* type, std::vector<unsigned char> const& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // Marked after the length because the CRC covers the type and the data but not the length
    // field. An empty chunk still gets a CRC over its four type bytes.
    std::size_t const start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Picks the neighbour (left, up, upper left) closest to a + b - c. With 10, 20, 12 the estimate is
// 18, the distances are 8, 2, 6, and b wins. Ties must go to a, then b, as decoders repeat this
// choice.
inline int paeth(int a, int b, int c) {
    int const p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Rows top-down, width bytes each.
inline bool writeGreyPng(char const* path, unsigned char const* pixels, int width, int height) {
    std::size_t const w = static_cast<std::size_t>(width);
    std::vector<unsigned char> raw;
    raw.reserve((w + 1) * static_cast<std::size_t>(height));
    std::vector<unsigned char> const zero(w, 0);
    std::array<std::vector<unsigned char>, 5> filtered;
    for (int y = 0; y < height; ++y) {
        unsigned char const* row = pixels + static_cast<std::size_t>(y) * w;
        // The row above the first counts as zeros, so all five filters are defined there too.
        unsigned char const* up = y > 0 ? row - w : zero.data();
        int best = 0;
        long bestCost = -1;
        for (int f = 0; f < 5; ++f) {
            filtered[f].resize(w);
            long cost = 0;
            for (std::size_t x = 0; x < w; ++x) {
                int const a = x > 0 ? row[x - 1] : 0, b = up[x], c = x > 0 ? up[x - 1] : 0;
                // f is also the filter number stored in front of the row. Predictions use the
                // original pixels, which a decoder has already restored by then.
                int const predictor = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
                auto const v = static_cast<unsigned char>(row[x] - predictor);
                filtered[f][x] = v;
                // The difference wraps modulo 256 and is weighed as a signed value: 5 - 10 is
                // stored as 251 and costs 5.
                cost += v < 128 ? v : 256 - v;
            }
            // -1 means no candidate yet. The strict comparison keeps the lower filter number on a
            // tie.
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = f;
            }
        }
        raw.push_back(static_cast<unsigned char>(best));
        raw.insert(raw.end(), filtered[best].begin(), filtered[best].end());
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    // `compress2` replaced the worst-case size with the real one, so the unused tail is cut off.
    packed.resize(packedSize);

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 0, 0, 0, 0});  // 8 bits, grey, deflate, adaptive filters, no interlace
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    // Opened only after compression has succeeded, so an earlier failure leaves an existing file
    // untouched.
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool const ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // `fclose` stands first so that it runs even after a short write; it also reports errors from
    // flushing the buffer.
    return std::fclose(f) == 0 && ok;
}

}  // namespace pngout
