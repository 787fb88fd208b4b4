/*
 * Declares the library object through which a host creates operators and images, with its state
 * kept behind an opaque pointer.
 */
#pragma once

#include "foundation/operator.h"

struct ZeruloLibIntern;

// The library object that the module hands to its host.
class ZeruloLib : public quorvex::ImagingLibrary {
public:
    ZeruloLib();
    ~ZeruloLib() override;
    // Copying is ruled out because the destructor deletes d_, and two owners would delete it
    // twice.
    ZeruloLib(ZeruloLib const&) = delete;
    ZeruloLib& operator=(ZeruloLib const&) = delete;

    void init() override;
    // Drops storage and catalogue; a later call that needs the catalogue makes both again.
    void release() override;
    bool createOperator(quorvex::ImagingOperator** out, quorvex::WString const& displayName) override;
    void releaseOperator(quorvex::ImagingOperator* op) override;
    void operators(quorvex::ImagingOperator*** array, int* count) override;
    void createImage(quorvex::AbstractImage** out, quorvex::WString const& pixelTypeName) override;
    void deleteObject(quorvex::Object* object) override;
    quorvex::LibInfo libraryInfo() override;

private:
    ZeruloLibIntern* d_;
};

// Returns a new object on each call, or null when its memory cannot be had.
extern "C" quorvex::ImagingLibrary* qv_plugin_library();
