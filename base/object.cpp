/*
 * Out-of-line members of the framework's root class; the virtual destructor makes it polymorphic,
 * so typeid reports the object's dynamic class, not Object.
 */
#include "base/object.h"

#include <typeinfo>

namespace quorvex {

Object::Object(Object* parent, WString const& name) : parent_(parent), name_(name) {}

Object::Object(Object const& other) = default;

Object Object::operator=(Object const& other) {
    parent_ = other.parent_;
    name_ = other.name_;
    return *this;
}

Object::~Object() = default;

char const* Object::getClassName() const { return typeid(*this).name(); }

ObjectStorage::~ObjectStorage() = default;

}  // namespace quorvex
