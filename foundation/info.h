/*
 * Stores descriptive texts about an image or a library in a plain array of C strings. The base
 * class does the copying and freeing, and the two public records give each slot index a name.
 * Setters copy their argument, so the caller keeps its own buffer; getters return the stored
 * pointer itself, which is valid until that slot is set again or the record is destroyed.
 */
#pragma once

namespace quorvex {

// Optional 8-bit texts; a null text is unset, every set text is a heap copy owned here.
class TextRecord {
protected:
    explicit TextRecord(int slots);
    TextRecord(TextRecord const& other);
    ~TextRecord();
    void copyFrom(TextRecord const& other);
    void setIntern(char** slot, char const* value);
    // The index is not checked; it must be below the count given to the constructor.
    char** slot(int index) const { return &texts_[index]; }

private:
    int count_;
    char** texts_;
};

// Uses slots 0 to 8, matching the 9 passed to the base in the source file. A new text needs a new
// index and a larger count there.
class ImageInfo : private TextRecord {
public:
    ImageInfo();
    ImageInfo(ImageInfo const& other);
    virtual ~ImageInfo();
    ImageInfo operator=(ImageInfo const& other);

    char const* source() const { return *slot(0); }
    char const* description() const { return *slot(1); }
    char const* software() const { return *slot(2); }
    char const* warning() const { return *slot(3); }
    char const* author() const { return *slot(4); }
    char const* comment() const { return *slot(5); }
    char const* copyright() const { return *slot(6); }
    char const* creationTime() const { return *slot(7); }
    char const* disclaimer() const { return *slot(8); }

    // Passing null clears the text, after which the getter returns null.
    void setSource(char const* v) { setIntern(slot(0), v); }
    void setDescription(char const* v) { setIntern(slot(1), v); }
    void setSoftware(char const* v) { setIntern(slot(2), v); }
    void setWarning(char const* v) { setIntern(slot(3), v); }
    void setAuthor(char const* v) { setIntern(slot(4), v); }
    void setComment(char const* v) { setIntern(slot(5), v); }
    void setCopyright(char const* v) { setIntern(slot(6), v); }
    void setCreationTime(char const* v) { setIntern(slot(7), v); }
    void setDisclaimer(char const* v) { setIntern(slot(8), v); }

protected:
    using TextRecord::setIntern;
};

// Uses slots 0 to 5, so the base is constructed with 6.
class LibInfo : private TextRecord {
public:
    LibInfo();
    LibInfo(LibInfo const& other);
    virtual ~LibInfo();
    LibInfo operator=(LibInfo const& other);

    char const* libName() const { return *slot(0); }
    char const* authors() const { return *slot(1); }
    char const* supportMail() const { return *slot(2); }
    char const* version() const { return *slot(3); }
    char const* creationDate() const { return *slot(4); }
    char const* copyright() const { return *slot(5); }

    void setLibName(char const* v) { setIntern(slot(0), v); }
    void setAuthors(char const* v) { setIntern(slot(1), v); }
    void setSupportMail(char const* v) { setIntern(slot(2), v); }
    void setVersion(char const* v) { setIntern(slot(3), v); }
    void setCreationDate(char const* v) { setIntern(slot(4), v); }
    void setCopyright(char const* v) { setIntern(slot(5), v); }

protected:
    using TextRecord::setIntern;
};

}  // namespace quorvex
