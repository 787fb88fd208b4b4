#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quorvex {

// A small owning array: `capacity` items allocated, of which the user counts `size` as in use.
template <typename T>
class Vector {
public:
    T* items = nullptr;
    int capacity = 0;
    int size = 0;

    Vector() = default;
    Vector(Vector const& other) { copyFrom(other); }
    Vector(Vector&& other) noexcept
        : items(std::exchange(other.items, nullptr)),
          capacity(std::exchange(other.capacity, 0)),
          size(std::exchange(other.size, 0)) {}
    Vector& operator=(Vector const& other) {
        if (this != &other) {
            Vector copy(other);
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }
    ~Vector() { delete[] items; }

    // n fresh default-constructed items; none counted as in use yet. A failed allocation propagates and
    // leaves the vector empty.
    void resize(int n) {
        clear();
        if (n <= 0) return;
        items = new T[static_cast<std::size_t>(n)];
        capacity = n;
    }

    void clear() {
        delete[] items;
        items = nullptr;
        capacity = 0;
        size = 0;
    }

    // The first min(size, other.size) items of other, never more than either holds.
    void copyElements(Vector const& other) {
        int const n = std::min({size, other.size, capacity, other.capacity});
        for (int i = 0; i < n; ++i) items[i] = other.items[i];
    }

private:
    void copyFrom(Vector const& other) {
        if (other.capacity <= 0) return;
        items = new T[static_cast<std::size_t>(other.capacity)];
        capacity = other.capacity;
        try {
            std::copy(other.items, other.items + other.capacity, items);
        } catch (...) {
            clear();
            throw;
        }
        size = std::min(other.size, capacity);
    }
    void swap(Vector& other) noexcept {
        std::swap(items, other.items);
        std::swap(capacity, other.capacity);
        std::swap(size, other.size);
    }
};

}  // namespace quorvex
