// Provides a module that exports a symbol but no plugin entry function.
extern "C" int qv_unrelated_symbol() { return 42; }
