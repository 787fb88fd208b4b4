#pragma once

#include "base/wstring.h"

namespace quorvex {

// Root of every framework class: a parent (never read back) and a name.
class Object {
public:
    Object(Object* parent = nullptr, WString const& name = WString());
    Object(Object const& other);
    Object operator=(Object const& other);
    virtual ~Object();

    WString name() const { return name_; }
    void setName(WString const& name) { name_ = name; }
    Object* parent() const { return parent_; }

    // The dynamic class as the run-time type information spells it; compared only for equality.
    char const* getClassName() const;

private:
    Object* parent_;
    WString name_;
};

class ObjectStorage {
public:
    ObjectStorage() = default;
    virtual ~ObjectStorage();
};

}  // namespace quorvex
