/*
 * Creates operators by name or as a full list, from the factories that the constructor registers
 * through registerOperators. Both paths go through make, and each call of it yields a new object.
 * The caller owns what it receives and can hand single operators back to releaseOperator.
 */
#include "plugin/operator_db.h"

#include <cstdio>
#include <new>

namespace quorvex {

ImagingOperatorDB::ImagingOperatorDB(ImagingLibrary* library) : library_(library) { registerOperators(); }

ImagingOperatorDB::~ImagingOperatorDB() = default;

ImagingOperator* ImagingOperatorDB::make(ObjectAllocator& factory) {
    return static_cast<ImagingOperator*>(factory.create());
}

bool ImagingOperatorDB::createOperator(ImagingOperator** out, WString const& displayName) {
    *out = nullptr;
    for (auto& factory : factories_) {
        ImagingOperator* op = make(*factory);
        if (op->displayName() == displayName) {
            *out = op;
            return true;
        }
        // The name is read from a live object, so a candidate that does not match is deleted
        // before the next is built.
        delete op;
    }
    return false;
}

void ImagingOperatorDB::releaseOperator(ImagingOperator* op) {
    // Null and operators that report another library are left alone.
    if (op != nullptr && op->library() == library_) delete op;
}

void ImagingOperatorDB::operators(ImagingOperator*** array, int* count) {
    std::fputs("operators() called...", stdout);
    std::fflush(stdout);
    std::size_t const n = factories_.size();
    // Plain operator new: the caller frees the array with operator delete.
    auto** list = static_cast<ImagingOperator**>(::operator new(n * sizeof(ImagingOperator*)));
    // Counts finished objects: if the sixth create throws, made is 5 and exactly those five are
    // deleted.
    std::size_t made = 0;
    try {
        for (; made < n; ++made) list[made] = make(*factories_[made]);
    } catch (...) {
        for (std::size_t i = 0; i < made; ++i) delete list[i];
        ::operator delete(list);
        throw;
    }
    *array = list;
    *count = static_cast<int>(n);
}

}  // namespace quorvex
