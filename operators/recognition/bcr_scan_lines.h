#pragma once

#include <cstddef>

// Scan-line families of the barcode reader and the search-mode values that select them.
enum BarcodeSearchMode : int {
    SearchVertical = 1,
    SearchHorizontal = 16,
    SearchHorizontalAndVertical = 256,
    SearchAllDirections = 4096,
};

// Scan-line directions: 0 along rows, 1 along columns, 2 down-right, 3 up-right.
//
// Copies every scan line of the families that searchMode selects into buffer (room for
// max(width, height) samples) and calls visit(buffer, length, x0, y0, direction) with its start point,
// in family order: rows (every step-th, the last column left out), columns (the last row left out),
// diagonals down-right from the top row and from the left column, up-right from the bottom row and
// from the left column. Lines of fewer than two samples are skipped; step must be at least 1.
template <typename Visit>
void forEachScanLine(unsigned char const* plane, int width, int height, std::ptrdiff_t stride, int searchMode,
                     int step, unsigned char* buffer, Visit&& visit) {
    auto emit = [&](int length, int x0, int y0, int direction) {
        if (length >= 2) visit(buffer, length, x0, y0, direction);
    };
    auto at = [&](int x, int y) { return plane[y * stride + x]; };

    if (searchMode >= SearchHorizontal) {
        for (int y = 0; y < height; y += step) {
            unsigned char const* row = plane + y * stride;
            for (int x = 0; x + 1 < width; ++x) buffer[x] = row[x];
            emit(width - 1, 0, y, 0);
        }
    }
    if (searchMode == SearchVertical || searchMode >= SearchHorizontalAndVertical) {
        for (int x = 0; x < width; x += step) {
            for (int y = 0; y + 1 < height; ++y) buffer[y] = at(x, y);
            emit(height - 1, x, 0, 1);
        }
    }
    if (searchMode < SearchAllDirections) return;
    auto less = [](int a, int b) { return a < b ? a : b; };
    for (int s = 0; s < width; s += step) {
        int const n = less(width - s, height);
        for (int t = 0; t < n; ++t) buffer[t] = at(s + t, t);
        emit(n, s, 0, 2);
    }
    for (int r = 1; r < height; r += step) {
        int const n = less(width, height - r);
        for (int t = 0; t < n; ++t) buffer[t] = at(t, r + t);
        emit(n, 0, r, 2);
    }
    for (int s = 0; s < width; s += step) {
        int const n = less(width - s, height);
        for (int t = 0; t < n; ++t) buffer[t] = at(s + t, height - 1 - t);
        emit(n, s, height - 1, 3);
    }
    for (int r = height - 2; r >= 0; r -= step) {
        int const n = less(width, r + 1);
        for (int t = 0; t < n; ++t) buffer[t] = at(t, r - t);
        emit(n, 0, r, 3);
    }
}
