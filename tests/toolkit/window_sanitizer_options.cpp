// Sanitizer settings of the window tests (read by the sanitizer runtime at start; the
// environment's options still apply on top). The X libraries have no frame pointers, so
// allocations are traced the slow way: a leak is then told by the code that made it, and the
// one known leak inside Motif is named by its library function, never by a frame of ours.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

// A text-field edit refused by its modify-verify callback: Motif keeps no pointer to the copy
// of the refused text it made.
extern "C" const char *__lsan_default_suppressions() { return "leak:_XmTextFieldReplaceText\n"; }
