#pragma once

// Small fixtures shared by the shape tests.

#include <string>
#include <vector>

#include "shape/reference.h"

namespace shapetest {

// A grid drawn from rows of characters: '.' is 0, '#' and '*' are 255, digits stand for themselves and
// letters from 'a' for 10 upwards.
inline Grid picture(std::vector<std::string> const& rows) {
    Grid g(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            char const c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            g.at(x, y) = c == '.' ? 0 : c == '#' || c == '*' ? 255 : c >= 'a' ? 10 + (c - 'a') : c - '0';
        }
    return g;
}

}  // namespace shapetest
