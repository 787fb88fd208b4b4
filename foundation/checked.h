#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace quorvex {

// Checked list access with the system's one out-of-range text.
template <typename V>
auto& checkedAt(V& list, long long index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return list[static_cast<std::size_t>(index)];
}

}  // namespace quorvex
