// Linked into every executable of the sanitizer build, so that a test binary or the program run
// by hand behaves as under ctest: leaks are reported (the libraries' own deliberate ones are
// suppressed by lsan.supp), and the first fault of any kind stops the run with a stack trace.
// Options given in ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS still win.

#include <fontconfig/fontconfig.h>
#include <sanitizer/lsan_interface.h>

#define TRACEMILL_SANITIZER_HOOK extern "C" __attribute__((used, visibility("default"))) const char*

TRACEMILL_SANITIZER_HOOK __asan_default_options() { return "detect_leaks=1"; }

TRACEMILL_SANITIZER_HOOK __lsan_default_options() {
    return "suppressions=" TRACEMILL_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

TRACEMILL_SANITIZER_HOOK __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {

// fontconfig loses a few blocks while it parses its configuration, once per process, on the
// first FcInit; the library has no frame pointers, so the stacks LeakSanitizer records stop
// inside it and name no function a suppression could match. Loading the configuration here,
// before main and with leak tracking off, takes that one loss out of the report while every
// later fontconfig allocation, ours included, is still checked.
__attribute__((constructor)) void LoadFontconfigUnchecked() {
    __lsan::ScopedDisabler unchecked;
    FcInit();
}

}  // namespace
