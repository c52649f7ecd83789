// A program read as the controllers read it: LinuxCNC's own interpreter (unpacked by
// tools/fetch-rs274.sh, which writes the check script named here) and GRBL 1.1's rules. Shared by
// the readers' tests and the dialect fuzzer.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "readers/grbl_rules.h"
#include "support/temp_folder.h"

namespace tracemill::testing {

struct Verdict {
    int status = -1;
    std::string output;
};

// LinuxCNC's reading of a program through the check script: its exit status and what it said.
inline Verdict Rs274(const std::string& check, const std::string& program) {
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder / "program.ngc";
    testing_support::WriteBytes(file, program);
    const std::string command = "'" + check + "' '" + file.string() + "' 2>&1";
    Verdict verdict;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return verdict;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) verdict.output.append(buffer, n);
    const int status = ::pclose(pipe);
    verdict.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return verdict;
}

// The first line GRBL refuses, with its number and the reason; empty when it runs them all.
inline std::string GrblRefusal(const std::string& program) {
    GrblReader grbl;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < program.size()) {
        const std::size_t end = program.find('\n', start);
        const std::string line = program.substr(start, end - start);
        ++number;
        if (const std::optional<std::string> why = grbl.Line(line))
            return "line " + std::to_string(number) + " \"" + line + "\": " + *why;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

}  // namespace tracemill::testing
