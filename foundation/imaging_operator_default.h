/*
 * Declares the port handling that concrete image operators build on. A derived operator installs
 * its ports, callers bind objects to them by key, and the check methods tell whether each port of
 * a kind has an object. The typed accessors then fetch those objects for use. Port lists,
 * allocators and created objects sit in a holder defined in the source file, so its layout can
 * change without touching users of this header.
 */
#pragma once

#include <vector>

#include "foundation/operator.h"
#include "foundation/operator_property.h"
#include "imagemodel/port_values.h"

namespace quorvex {

class ImagingOperatorDefaultIntern;

// Base of every image operator: three ordered port lists, owned default values, output naming.
class ImagingOperatorDefault : public ImagingOperator {
public:
    ImagingOperatorDefault(ImagingLibrary* library, Object* parent, WString const& name);
    ~ImagingOperatorDefault() override;

    // Access by index throws when out of range, whereas access by key returns null for an unknown
    // name.
    OperatorProperty* parameter(int const& index) override;
    OperatorProperty* parameter(WString const& name) override;
    OperatorProperty* input(int const& index) override;
    OperatorProperty* input(WString const& name) override;
    OperatorProperty* output(int const& index) override;
    OperatorProperty* output(WString const& name) override;
    void setInput(WString const& name, Object* object) override;
    void setOutput(WString const& name, Object* object) override;
    void setParameter(WString const& name, Object* object) override;
    int numOutputs() override;
    int numInputs() override;
    int numParameters() override;
    bool checkParameters() override;
    bool checkInputs() override;
    bool checkOutputs() override;

    // Both naming steps are virtual: the prefix describes the operator and its numeric parameters,
    // and setOutputName puts it in front of the given name.
    virtual WString createOutputPrefix(OperatorProperty const* property);
    virtual void setOutputName(Object* object, WString const& prefix, WString const& name);
    virtual void setDefaultValues();
    virtual void deinstallProperty(WString const& name);
    virtual void deinstallAllProperties();
    // With create false the port starts without an object and the allocator is not asked for one.
    virtual void installInput(ObjectAllocator* allocator, WString const& name, WString const& desc, int type,
                              bool create);
    virtual void installParameter(ObjectAllocator* allocator, WString const& name, WString const& desc, int type,
                                  bool create);
    virtual void installOutput(ObjectAllocator* allocator, WString const& name, WString const& desc, int type,
                               bool create);
    virtual void installSelectableParameter(std::vector<Object*> choices, WString const& name, WString const& desc,
                                            int type);
    virtual IntValue::Allocator* intAlloc();
    virtual RealValue::Allocator* realAlloc();
    virtual GenericAllocator<WStringObject>* stringAlloc();

    // The object of the first port of that key as T; null when the port, its object or the kind is missing.
    template <typename T>
    T* parameterAs(WString const& key) {
        // Goes through the virtual lookup, so an override of parameter also decides what is found
        // here. With duplicate keys the first port counts, even if a later one holds a T.
        OperatorProperty* p = parameter(key);
        return p ? p->objectAs<T>() : nullptr;
    }
    template <typename T>
    T* inputAs(WString const& key) {
        OperatorProperty* p = input(key);
        return p ? p->objectAs<T>() : nullptr;
    }
    template <typename T>
    T* outputAs(WString const& key) {
        OperatorProperty* p = output(key);
        return p ? p->objectAs<T>() : nullptr;
    }

protected:
    // Installs an integer or real parameter whose value object starts at `value`.
    void installInt(WString const& name, WString const& desc, int value);
    void installReal(WString const& name, WString const& desc, double value);

private:
    // Not virtual itself, but it binds through the virtual setters, so an overridden setter also
    // sees objects created during installation.
    void install(int pclass, ObjectAllocator* allocator, WString const& name, WString const& desc, int type,
                 bool create);

    // Owned: allocated in the constructor and deleted in the destructor.
    ImagingOperatorDefaultIntern* intern_;
};

}  // namespace quorvex
