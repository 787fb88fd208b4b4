/*
 * Keeps an operator's parameters, inputs and outputs as three ordered port lists behind a private
 * holder, and builds output name prefixes from them. The install methods append a port and, when
 * asked, create a value object for it, which the holder records and later deletes. A lookup by key
 * returns the first matching port, while a setter binds its object to every port with that key.
 * Objects that arrive through the setters are not recorded, so this class does not delete them.
 */
#include "foundation/imaging_operator_default.h"

#include <charconv>
#include <string>

#include "foundation/checked.h"

namespace quorvex {

class ImagingOperatorDefaultIntern {
public:
    virtual ~ImagingOperatorDefaultIntern() {
        for (Object* o : created) delete o;
        created.clear();
        outputs.clear();
        inputs.clear();
        parameters.clear();
    }

    std::vector<OperatorProperty> parameters;
    std::vector<OperatorProperty> inputs;
    std::vector<OperatorProperty> outputs;
    // One allocator per value kind serves all ports of the operator, so a default set on it stays
    // in force until the next change.
    IntValue::Allocator intAllocator{0};
    RealValue::Allocator realAllocator{0.0};
    GenericAllocator<WStringObject> stringAllocator;
    // Objects made by install, owned here. An entry stays after its port is removed or bound to
    // something else, so the object lives until deinstallAllProperties or the destructor deletes
    // it.
    std::vector<Object*> created;
};

namespace {

// The result points into the vector: installing a port in the same list may reallocate it, and
// removing one shifts the later ports, so do not keep the pointer across either.
OperatorProperty* byKey(std::vector<OperatorProperty>& list, WString const& name) {
    for (OperatorProperty& p : list)
        if (p.name() == name) return &p;
    return nullptr;
}

// Does not stop at the first match, since ports may share a key. An unknown name changes nothing,
// and a null object unbinds the ports.
void attachAll(std::vector<OperatorProperty>& list, WString const& name, Object* object) {
    for (OperatorProperty& p : list)
        if (p.name() == name) p.setPropertyObject(object);
}

// An empty list counts as bound, so an operator without ports of this kind passes the check.
bool allBound(std::vector<OperatorProperty> const& list) {
    for (OperatorProperty const& p : list)
        if (p.object() == nullptr) return false;
    return true;
}

// Removes one port even if several share the key. Later ports move down by one, so their indices
// change.
bool eraseFirst(std::vector<OperatorProperty>& list, WString const& name) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->name() == name) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

// Matches just the value class of exactly this T, and reports whether it did so that appendValue
// can try the next type.
template <typename T>
bool appendIfInteger(Object* o, std::string& out) {
    if (auto* v = dynamic_cast<NumericValue<T, Range<T>>*>(o)) {
        // The cast makes character types print as numbers: a char holding 'A' gives "65".
        out += std::to_string(static_cast<int>(v->value));
        return true;
    }
    return false;
}

template <typename T>
bool appendIfReal(Object* o, std::string& out) {
    if (auto* v = dynamic_cast<NumericValue<T, Range<T>>*>(o)) {
        // Locale-independent and correctly rounded, like "%.2f" in the C locale.
        char buf[400];
        // The buffer holds even the largest double: 309 digits, a sign, the point and two decimals
        // make 313 characters, so the call cannot run out of room.
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v->value), std::chars_format::fixed, 2);
        out.append(buf, r.ptr);
        return true;
    }
    return false;
}

// The || chain stops at the first type that matches, so a value is written once. An object of
// another kind appends nothing.
void appendValue(Object* o, std::string& out) {
    appendIfInteger<unsigned int>(o, out) || appendIfInteger<int>(o, out) || appendIfInteger<short>(o, out) ||
        appendIfInteger<unsigned short>(o, out) || appendIfInteger<char>(o, out) ||
        appendIfInteger<unsigned char>(o, out) || appendIfInteger<long>(o, out) ||
        appendIfInteger<unsigned long>(o, out) || appendIfReal<float>(o, out) || appendIfReal<double>(o, out);
}

}  // namespace

ImagingOperatorDefault::ImagingOperatorDefault(ImagingLibrary* library, Object* parent, WString const& name)
    : ImagingOperator(library, parent, name), intern_(new ImagingOperatorDefaultIntern) {}

ImagingOperatorDefault::~ImagingOperatorDefault() { delete intern_; }

// Too large an index throws IndexError; a negative one passes that test and is caught by
// checkedAt, which throws std::out_of_range. input and output work the same way.
OperatorProperty* ImagingOperatorDefault::parameter(int const& index) {
    if (index >= numParameters()) throw IndexError;
    return &checkedAt(intern_->parameters, index);
}

OperatorProperty* ImagingOperatorDefault::input(int const& index) {
    if (index >= numInputs()) throw IndexError;
    return &checkedAt(intern_->inputs, index);
}

OperatorProperty* ImagingOperatorDefault::output(int const& index) {
    if (index >= numOutputs()) throw IndexError;
    return &checkedAt(intern_->outputs, index);
}

OperatorProperty* ImagingOperatorDefault::parameter(WString const& name) { return byKey(intern_->parameters, name); }
OperatorProperty* ImagingOperatorDefault::input(WString const& name) { return byKey(intern_->inputs, name); }
OperatorProperty* ImagingOperatorDefault::output(WString const& name) { return byKey(intern_->outputs, name); }

void ImagingOperatorDefault::setInput(WString const& name, Object* object) {
    attachAll(intern_->inputs, name, object);
}
void ImagingOperatorDefault::setOutput(WString const& name, Object* object) {
    attachAll(intern_->outputs, name, object);
}
void ImagingOperatorDefault::setParameter(WString const& name, Object* object) {
    attachAll(intern_->parameters, name, object);
}

int ImagingOperatorDefault::numOutputs() { return static_cast<int>(intern_->outputs.size()); }
int ImagingOperatorDefault::numInputs() { return static_cast<int>(intern_->inputs.size()); }
int ImagingOperatorDefault::numParameters() { return static_cast<int>(intern_->parameters.size()); }

// A port installed without an object makes its check fail until a setter binds one.
bool ImagingOperatorDefault::checkParameters() { return allBound(intern_->parameters); }
bool ImagingOperatorDefault::checkInputs() { return allBound(intern_->inputs); }
bool ImagingOperatorDefault::checkOutputs() { return allBound(intern_->outputs); }

// Builds display name, port name in parentheses, parameter values in brackets and a closing "@".
// With display name "Blur", port "Out" and the parameters 3 and 0.5, the result is
// "Blur(Out)[3,0.50]@". A null property drops the parentheses, and without numeric parameters the
// brackets go too.
WString ImagingOperatorDefault::createOutputPrefix(OperatorProperty const* property) {
    WString prefix = displayName();
    if (property != nullptr) prefix += WString("(") + property->name() + WString(")");

    // Collected first because the closing bracket depends on knowing which value is the last.
    // Unbound parameters and those of other types are left out, so they do not show in the name.
    std::vector<Object*> values;
    for (OperatorProperty const& p : intern_->parameters)
        if (p.object() != nullptr && (p.type() == TypeInt || p.type() == TypeReal)) values.push_back(p.object());

    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        text += k == 0 ? "[" : "";
        appendValue(values[k], text);
        text += k + 1 == values.size() ? "]" : ",";
    }
    text += "@";
    return prefix + WString(text.c_str());
}

void ImagingOperatorDefault::setOutputName(Object* object, WString const& prefix, WString const& name) {
    object->setName(prefix + name);
}

// Does nothing here; a derived operator can override it.
void ImagingOperatorDefault::setDefaultValues() {}

// Searches parameters, then inputs, then outputs, and stops after the first removal, so a key used
// in two lists needs two calls. An object created for the port is kept until all are deleted.
void ImagingOperatorDefault::deinstallProperty(WString const& name) {
    eraseFirst(intern_->parameters, name) || eraseFirst(intern_->inputs, name) || eraseFirst(intern_->outputs, name);
}

// The ports go before the objects, so no port is left pointing at a deleted object. The allocators
// stay, and new ports can be installed afterwards.
void ImagingOperatorDefault::deinstallAllProperties() {
    intern_->parameters.clear();
    intern_->inputs.clear();
    intern_->outputs.clear();
    for (Object* o : intern_->created) delete o;
    intern_->created.clear();
}

// Common path of the three install methods. If a key is installed twice with create set, both
// ports end up with the second object; the first one remains in the created list and is deleted
// with the rest.
void ImagingOperatorDefault::install(int pclass, ObjectAllocator* allocator, WString const& name,
                                     WString const& desc, int type, bool create) {
    // Any class other than input or output lands in the parameters.
    auto& list = pclass == ClassInput ? intern_->inputs : pclass == ClassOutput ? intern_->outputs : intern_->parameters;
    // The port must be in its list before the setter runs, because the setter finds it by name.
    list.emplace_back(this, allocator, name, desc, type, pclass, nullptr, WString());
    if (!create) return;
    Object* o = allocator->create();
    // Through the virtual setter, so that every port of this key receives the new object.
    if (pclass == ClassInput) setInput(name, o);
    else if (pclass == ClassOutput) setOutput(name, o);
    else setParameter(name, o);
    intern_->created.push_back(o);
}

void ImagingOperatorDefault::installInput(ObjectAllocator* allocator, WString const& name, WString const& desc,
                                          int type, bool create) {
    install(ClassInput, allocator, name, desc, type, create);
}

void ImagingOperatorDefault::installParameter(ObjectAllocator* allocator, WString const& name, WString const& desc,
                                              int type, bool create) {
    install(ClassParameter, allocator, name, desc, type, create);
}

void ImagingOperatorDefault::installOutput(ObjectAllocator* allocator, WString const& name, WString const& desc,
                                           int type, bool create) {
    install(ClassOutput, allocator, name, desc, type, create);
}

// The choices are not added to the created list, so this class does not delete them.
void ImagingOperatorDefault::installSelectableParameter(std::vector<Object*> choices, WString const& name,
                                                        WString const& desc, int type) {
    intern_->parameters.emplace_back(this, std::move(choices), name, desc, type, ClassParameter, nullptr, WString());
}

IntValue::Allocator* ImagingOperatorDefault::intAlloc() { return &intern_->intAllocator; }
RealValue::Allocator* ImagingOperatorDefault::realAlloc() { return &intern_->realAllocator; }
GenericAllocator<WStringObject>* ImagingOperatorDefault::stringAlloc() { return &intern_->stringAllocator; }

// The default must be set before installParameter, which creates the value object at once from
// this shared allocator.
void ImagingOperatorDefault::installInt(WString const& name, WString const& desc, int value) {
    intAlloc()->defaultValue = value;
    installParameter(intAlloc(), name, desc, TypeInt, true);
}

// Same order as installInt, on the allocator for reals.
void ImagingOperatorDefault::installReal(WString const& name, WString const& desc, double value) {
    realAlloc()->defaultValue = value;
    installParameter(realAlloc(), name, desc, TypeReal, true);
}

}  // namespace quorvex
