/*
 * Keeps the state of one operator port in a heap record that each property object owns alone. The
 * constructors fill it either with an allocator or with a list of choices, the getters read it,
 * and the setters change the name, description, class and attached object. The objects the record
 * points to are not owned: copies share them and the destructor leaves them alone.
 */
#include "foundation/operator_property.h"

#include <utility>

#include "foundation/checked.h"

namespace quorvex {

struct OperatorProperty::Record {
    int type;
    int pclass;
    WString name;
    WString desc;
    ObjectAllocator* allocator;
    Object* object;
    Operator* oper;
    std::vector<Object*> selectables;
};

// The choices start empty, so isSelectable() is false for a port built this way.
OperatorProperty::OperatorProperty(Operator* oper, ObjectAllocator* allocator, WString const& name,
                                   WString const& desc, int type, int pclass, Object* parent,
                                   WString const& objectName)
    : Object(parent, objectName), record_(new Record{type, pclass, name, desc, allocator, nullptr, oper, {}}) {}

// The allocator is null here, so callers of allocator() must expect that for a port with choices.
OperatorProperty::OperatorProperty(Operator* oper, std::vector<Object*> choices, WString const& name,
                                   WString const& desc, int type, int pclass, Object* parent,
                                   WString const& objectName)
    : Object(parent, objectName),
      record_(new Record{type, pclass, name, desc, nullptr, nullptr, oper, std::move(choices)}) {}

// The copy gets no parent and an empty object name, but its own record, so later setter calls on
// one do not show in the other.
OperatorProperty::OperatorProperty(OperatorProperty const& other)
    : Object(nullptr, WString()), record_(new Record(*other.record_)) {}

OperatorProperty OperatorProperty::operator=(OperatorProperty const& other) {
    // Only the record is assigned; the Object base of the target is not touched.
    if (this != &other) *record_ = *other.record_;
    return *this;
}

OperatorProperty::~OperatorProperty() { delete record_; }

OperatorPropertyType OperatorProperty::type() const { return static_cast<OperatorPropertyType>(record_->type); }
OperatorPropertyClass OperatorProperty::pclass() const { return static_cast<OperatorPropertyClass>(record_->pclass); }
WString OperatorProperty::name() const { return record_->name; }
WString OperatorProperty::desc() const { return record_->desc; }
ObjectAllocator* OperatorProperty::allocator() const { return record_->allocator; }
Object* OperatorProperty::object() const { return record_->object; }
Operator* OperatorProperty::oper() const { return record_->oper; }

int OperatorProperty::numSelectables() const { return static_cast<int>(record_->selectables.size()); }

Object* OperatorProperty::selectable(int index) const {
    // With three choices, index 3 gives null. A negative index passes this test and is left to
    // checkedAt().
    if (index >= numSelectables()) return nullptr;
    return checkedAt(record_->selectables, index);
}

void OperatorProperty::setName(WString const& name) { record_->name = name; }
void OperatorProperty::setDesc(WString const& desc) { record_->desc = desc; }
void OperatorProperty::setClass(int pclass) { record_->pclass = pclass; }
void OperatorProperty::setPropertyObject(Object* object) { record_->object = object; }

}  // namespace quorvex
