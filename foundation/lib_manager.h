#pragma once

#include "foundation/operator.h"

namespace quorvex {

// Binds an operator plug-in by path through its entry `qv_plugin_library`.
class LibManager {
public:
    LibManager& operator=(LibManager const&) { return *this; }

    // Null when the file is no module, lacks the entry, or the entry returns null; the module is then
    // unloaded. On success the module stays loaded for the process, so its objects' code stays valid.
    static ImagingLibrary* loadLibrary(char const* file);
};

}  // namespace quorvex
