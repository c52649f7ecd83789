// How the program started without arguments finds and starts the window.
#pragma once

namespace tracemill {

// The window's executable, beside the program's.
inline constexpr const char* kWindowExecutable = "tracemill-window";
// Names the program that started the window: its settings file and title follow that name.
inline constexpr const char* kProgramVariable = "TRACEMILL_PROGRAM";

}  // namespace tracemill
