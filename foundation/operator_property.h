#pragma once

#include <vector>

#include "base/object.h"
#include "foundation/operator.h"
#include "imagemodel/port_values.h"

namespace quorvex {

// One port: key, description, type and class codes, value factory, attached object and choices.
class OperatorProperty : public Object {
public:
    OperatorProperty(Operator* oper, ObjectAllocator* allocator, WString const& name, WString const& desc, int type,
                     int pclass, Object* parent, WString const& objectName);
    OperatorProperty(Operator* oper, std::vector<Object*> choices, WString const& name, WString const& desc,
                     int type, int pclass, Object* parent, WString const& objectName);
    OperatorProperty(OperatorProperty const& other);
    OperatorProperty operator=(OperatorProperty const& other);
    ~OperatorProperty() override;

    OperatorPropertyType type() const;
    OperatorPropertyClass pclass() const;
    WString name() const;
    WString desc() const;
    ObjectAllocator* allocator() const;
    Object* object() const;
    Operator* oper() const;

    int numSelectables() const;
    bool isSelectable() const { return numSelectables() != 0; }
    Object* selectable(int index) const;

    void setName(WString const& name);
    void setDesc(WString const& desc);
    void setClass(int pclass);
    void setPropertyObject(Object* object);

    bool connect(OperatorProperty*) { return true; }
    bool disconnect(OperatorProperty*) { return true; }

    // The attached object as T, or null when there is none or it is of another kind.
    template <typename T>
    T* objectAs() const {
        return dynamic_cast<T*>(object());
    }

private:
    struct Record;
    Record* record_;
};

}  // namespace quorvex
