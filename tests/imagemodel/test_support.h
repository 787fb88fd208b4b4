#pragma once

#include <gtest/gtest.h>

// The five pixel types of the image model, for typed tests.
using AllPixelTypes = ::testing::Types<unsigned char, short, int, float, double>;

// The int the image model threw, or -1 when nothing was thrown.
template <typename F>
int thrownInt(F&& f) {
    try {
        f();
    } catch (int code) {
        return code;
    }
    return -1;
}
