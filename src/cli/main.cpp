// Tracemill: lettering to outlines to an NC part program. This executable loads no window
// toolkit: with arguments it is the command line; without, it hands over to the window's own
// executable beside it, so that a run from a script starts as fast as the core allows.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/command_line.h"
#include "platform/window_start.h"
#include "platform/large_buffer.h"
#include "platform/messages.h"

int main(int argc, char** argv) {
    tracemill::KeepFreedMemoryForReuse();
    // Any argument asks for the run without windows; it needs no display.
    if (argc > 1) return tracemill::RunCommandLine(argc, argv);

    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path window =
        (ec ? std::filesystem::path(argv[0]) : self).parent_path() / tracemill::kWindowExecutable;
    // The window keeps its settings and its title by this program's name, not by its own.
    if (!ec) ::setenv(tracemill::kProgramVariable, self.c_str(), 1);
    char* const windowArgv[] = {const_cast<char*>(window.c_str()), nullptr};
    ::execv(window.c_str(), windowArgv);
    std::cerr << "tracemill: " << tracemill::Message(tracemill::Msg::WindowNotStarted, window) << "\n";
    return 1;
}
