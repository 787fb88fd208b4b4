/*
 * Opens a plug-in module, calls its entry function and returns the library object it supplies.
 */
#include "foundation/lib_manager.h"

#include <dlfcn.h>

namespace quorvex {

ImagingLibrary* LibManager::loadLibrary(char const* file) {
    if (file == nullptr) return nullptr;
    // RTLD_NOW resolves the module's functions here, so a missing one fails the load instead of a
    // later call.
    void* module = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    using Entry = ImagingLibrary* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, "qv_plugin_library"));
    ImagingLibrary* library = entry ? entry() : nullptr;
    if (library == nullptr) dlclose(module);
    return library;
}

}  // namespace quorvex
