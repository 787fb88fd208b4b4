/*
 * Declares the contract between processing operators and the host that runs them. An Operator
 * exposes its ports as OperatorProperty objects in three groups, reachable by index or by name,
 * and selfcheck() joins the checks of the three groups. ImagingOperator adds execute(), timing and
 * a link to its ImagingLibrary, through which operators and images are created and released. The
 * operations left pure virtual are for concrete operators and libraries to supply.
 */
#pragma once

#include "base/object.h"
#include "foundation/info.h"

namespace quorvex {

class AbstractImage;
class OperatorProperty;
class ImagingLibrary;

// The values are explicit and have gaps. OperatorProperty takes the code as a plain int and casts
// it back unchecked, so renumbering changes what an existing int code means.
enum OperatorPropertyType : int {
    TypeInt = 0,
    TypeReal = 1,
    TypeImage = 2,
    TypeString = 3,
    TypeOperatorList = 8,
    TypeUnaryFunctorList = 9,
    TypeBinaryFunctorList = 10,
    TypeOverlay = 12,
    TypePixelGroups = 13,
};

// Passed as a plain int to the OperatorProperty constructors and setClass(), so the compiler does
// not catch a type code given in its place.
enum OperatorPropertyClass : int {
    ClassInput = 0,
    ClassOutput = 1,
    ClassParameter = 2,
};

enum OperatorCategory : int {
    CategoryPoint = 0,
    CategorySmoothing = 1,
    CategoryEqualizer = 2,
    CategoryBandPass = 3,
    CategoryMorphology = 4,
    CategoryDyadic = 5,
    CategoryAdaptive = 6,
    CategoryEstimator = 7,
    CategoryScaling = 8,
    CategoryUnaryFunctor = 9,
    CategoryBinary = 10,
    CategoryHough = 11,
    CategoryGenerator = 12,
    CategoryRecognition = 13,
};

// The uniform interface of every configurable processing object.
class Operator : public Object {
public:
    Operator(Object* parent, WString const& name) : Object(parent, name) {}
    ~Operator() override;

    virtual WString displayName() = 0;
    virtual int category() = 0;
    virtual OperatorProperty* parameter(int const& index) = 0;
    virtual OperatorProperty* parameter(WString const& name) = 0;
    virtual OperatorProperty* input(int const& index) = 0;
    virtual OperatorProperty* input(WString const& name) = 0;
    virtual OperatorProperty* output(int const& index) = 0;
    virtual OperatorProperty* output(WString const& name) = 0;
    virtual void setInput(WString const& name, Object* object) = 0;
    virtual void setOutput(WString const& name, Object* object) = 0;
    virtual void setParameter(WString const& name, Object* object) = 0;
    virtual int numOutputs() = 0;
    virtual int numInputs() = 0;
    virtual int numParameters() = 0;
    virtual bool selfcheck();
    virtual bool checkParameters() = 0;
    virtual bool checkInputs() = 0;
    virtual bool checkOutputs() = 0;
};

// Adds the work operation, a stop-watch in milliseconds and the library that made the operator.
class ImagingOperator : public Operator {
public:
    enum ExceptionEnum {
        InputError = 2,
        ParameterError = 4,
        IndexError = 5,
        OutputError = 6,
    };

    ImagingOperator(ImagingLibrary* library, Object* parent, WString const& name);
    // Copying is deleted because the destructor deletes record_; two copies sharing one record
    // would delete it twice.
    ImagingOperator(ImagingOperator const&) = delete;
    ImagingOperator& operator=(ImagingOperator const&) = delete;
    ~ImagingOperator() override;

    virtual void execute() = 0;
    virtual unsigned long getWatch();
    virtual void startWatch();
    virtual void stopWatch();
    virtual ImagingLibrary* library();

private:
    struct Record;
    // Owned: allocated by the constructor and freed by the destructor. Record is defined in the
    // .cpp, so its fields can change without altering the layout of this class.
    Record* record_;
};

// What a plug-in module hands to its host.
class ImagingLibrary {
public:
    // Calls across the module border go through the virtual table, so inserting or reordering
    // these functions breaks modules built against the earlier order.
    virtual void init() = 0;
    virtual void release() = 0;
    virtual bool createOperator(ImagingOperator** out, WString const& displayName) = 0;
    virtual void releaseOperator(ImagingOperator* op) = 0;
    virtual void operators(ImagingOperator*** array, int* count) = 0;
    virtual void createImage(AbstractImage** out, WString const& pixelTypeName) = 0;
    virtual void deleteObject(Object* object) = 0;
    virtual LibInfo libraryInfo() = 0;
    virtual ~ImagingLibrary() = default;
};

// Process time base of the stop-watch: milliseconds of a monotonic clock.
unsigned long watchTicks();

}  // namespace quorvex
