/*
 * Implements the owned text slots and the two records built on them, which differ just in their
 * number of slots.
 */
#include "foundation/info.h"

#include <cstring>

namespace quorvex {

// The trailing parentheses set every slot to null, which setIntern and the destructor rely on when
// they delete.
TextRecord::TextRecord(int slots) : count_(slots), texts_(new char*[slots]()) {}

TextRecord::TextRecord(TextRecord const& other) : TextRecord(other.count_) { copyFrom(other); }

TextRecord::~TextRecord() {
    for (int i = 0; i < count_; ++i) delete[] texts_[i];
    delete[] texts_;
}

// Uses this record's count for both sides, so both must have equally many slots.
void TextRecord::copyFrom(TextRecord const& other) {
    if (this == &other) return;
    for (int i = 0; i < count_; ++i) setIntern(&texts_[i], other.texts_[i]);
}

void TextRecord::setIntern(char** slot, char const* value) {
    // Copying before the delete lets value point at the slot's own text, and keeps the old text if
    // the allocation throws.
    char* copy = nullptr;
    if (value != nullptr) {
        std::size_t const n = std::strlen(value) + 1;
        copy = new char[n];
        std::memcpy(copy, value, n);
    }
    delete[] *slot;
    *slot = copy;
}

ImageInfo::ImageInfo() : TextRecord(9) {}
ImageInfo::ImageInfo(ImageInfo const& other) : TextRecord(other) {}
ImageInfo::~ImageInfo() = default;
ImageInfo ImageInfo::operator=(ImageInfo const& other) {
    copyFrom(other);
    return *this;
}

LibInfo::LibInfo() : TextRecord(6) {}
LibInfo::LibInfo(LibInfo const& other) : TextRecord(other) {}
LibInfo::~LibInfo() = default;
LibInfo LibInfo::operator=(LibInfo const& other) {
    copyFrom(other);
    return *this;
}

}  // namespace quorvex
