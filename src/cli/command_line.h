// The command line: the make-data run without any window and without a display.
#pragma once

namespace tracemill {

// Returns the process exit status (0 success, 1 error, 2 usage error).
int RunCommandLine(int argc, char** argv);

}  // namespace tracemill
