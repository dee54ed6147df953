// Sanitizer suppressions for test programs that run GLib/GIO in-process.
// Linked as an object library, so the hooks reach every program that lists it.

// GLib and GIO are not built with ThreadSanitizer: their futex-based mutexes
// and their reference counts are invisible to it, so the memory they touch
// through intercepted calls (malloc, free, memcpy, poll...) looks racy. Their
// calls are left unchecked; everything of ours stays checked, also when GLib
// calls it (our callbacks).
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n";
}
