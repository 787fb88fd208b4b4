#pragma once

#include <memory>
#include <vector>

#include "foundation/operator.h"
#include "imagemodel/port_values.h"

namespace quorvex {

// The operator catalogue: one factory per operator class, in registration order. Each catalogue
// remembers the library that built it; its factories give that library to every operator they make.
class ImagingOperatorDB {
public:
    // Factories are owned by the catalogue and deleted through this base.
    class Factory : public ObjectAllocator {
    public:
        virtual ~Factory() = default;
    };

    template <typename Op>
    class ImagingAllocator : public Factory {
    public:
        explicit ImagingAllocator(ImagingLibrary* library) : library_(library) {}
        Object* create() override { return new Op(library_); }

    private:
        ImagingLibrary* library_;
    };

    explicit ImagingOperatorDB(ImagingLibrary* library);
    virtual ~ImagingOperatorDB();
    ImagingOperatorDB(ImagingOperatorDB const&) = delete;
    ImagingOperatorDB& operator=(ImagingOperatorDB const&) = delete;

    bool createOperator(ImagingOperator** out, WString const& displayName);
    void releaseOperator(ImagingOperator* op);
    void operators(ImagingOperator*** array, int* count);
    ImagingLibrary* library() const { return library_; }

private:
    void registerOperators();  // the registration table
    template <typename Op>
    void add() {
        factories_.push_back(std::make_unique<ImagingAllocator<Op>>(library_));
    }
    ImagingOperator* make(ObjectAllocator& factory);

    ImagingLibrary* library_;
    std::vector<std::unique_ptr<Factory>> factories_;
};

}  // namespace quorvex
