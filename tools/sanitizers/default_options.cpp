// Linked into every executable of the sanitizer build, so that a test binary or the program run
// by hand behaves as under ctest: leaks are reported (the libraries' own deliberate ones are
// suppressed by lsan.supp), and the first fault of any kind stops the run with a stack trace.
// Options given in ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS still win.

#define TRACEMILL_SANITIZER_HOOK extern "C" __attribute__((used, visibility("default"))) const char*

TRACEMILL_SANITIZER_HOOK __asan_default_options() { return "detect_leaks=1"; }

TRACEMILL_SANITIZER_HOOK __lsan_default_options() {
    return "suppressions=" TRACEMILL_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

TRACEMILL_SANITIZER_HOOK __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
