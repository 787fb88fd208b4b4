/*
 * Implements the default self-check and a stop-watch whose single field holds first the start
 * tick, then the elapsed milliseconds.
 */
#include "foundation/operator.h"

#include <chrono>

namespace quorvex {

Operator::~Operator() = default;

// Stops at the first failing group: inputs are not checked when the parameters fail.
bool Operator::selfcheck() { return checkParameters() && checkInputs() && checkOutputs(); }

unsigned long watchTicks() {
    using namespace std::chrono;
    return static_cast<unsigned long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct ImagingOperator::Record {
    unsigned long watch = 0;
    ImagingLibrary* library = nullptr;
};

ImagingOperator::ImagingOperator(ImagingLibrary* library, Object* parent, WString const& name)
    : Operator(parent, name), record_(new Record{0, library}) {}

ImagingOperator::~ImagingOperator() { delete record_; }

unsigned long ImagingOperator::getWatch() { return record_->watch; }
void ImagingOperator::startWatch() { record_->watch = watchTicks(); }
// Needs startWatch() before it; until then getWatch() returns the raw start tick. A start at 1000
// and a stop at 1250 leave 250.
void ImagingOperator::stopWatch() { record_->watch = watchTicks() - record_->watch; }
ImagingLibrary* ImagingOperator::library() { return record_->library; }

}  // namespace quorvex
