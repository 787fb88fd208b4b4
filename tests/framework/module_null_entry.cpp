/*
 * Provides a plugin module whose entry function exists but returns no library.
 */
namespace quorvex {
class ImagingLibrary;
}
extern "C" quorvex::ImagingLibrary* qv_plugin_library() { return nullptr; }
