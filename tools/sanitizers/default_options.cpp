// Default options of the sanitizer runtimes, linked into every executable of a sanitized build so
// that a test, the game or a fuzzer started by hand reports exactly as CI does. Options set in the
// environment (ASAN_OPTIONS and the like) still override these.

// CL_SOURCE_DIR comes with the engine library, which every executable links.
#ifndef CL_SOURCE_DIR
#error "CL_SOURCE_DIR is not defined"
#endif

#define CL_VISIBLE extern "C" __attribute__((visibility("default"), used))

CL_VISIBLE const char* __asan_default_options() {
  return "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:"
         "check_initialization_order=1:strict_init_order=1";
}

CL_VISIBLE const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

CL_VISIBLE const char* __lsan_default_options() {
  return "print_suppressions=0:suppressions=" CL_SOURCE_DIR "/tools/sanitizers/lsan.supp";
}

CL_VISIBLE const char* __tsan_default_options() {
  return "halt_on_error=1:second_deadlock_stack=1:suppressions=" CL_SOURCE_DIR
         "/tools/sanitizers/tsan.supp";
}
