#include "cli/command_line.h"

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "platform/version.h"

namespace tracemill {

namespace {

using cli::Options;
using cli::RunError;
using cli::UsageError;

// Runs one of the kinds of run. No display is needed: images are drawn in memory, and fonts
// come from fontconfig.
int Run(const Options& o) {
    try {
        if (o.ncFrom) {
            cli::RunNcFrom(o);
            return 0;
        }
        if (o.textFile) return cli::RunTextFile(o);
        cli::RunText(o);
        return 0;
    } catch (const RunError& e) {
        std::cerr << "tracemill: " << e.message << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "tracemill: " << Message(Msg::OutOfMemory) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tracemill: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Set before anything is read or started: every message from here on, the series run's
    // threads included, speaks it.
    SetLanguage(cli::AskedLanguage(args).value_or(LanguageOfEnvironment()));
    Options options;
    try {
        options = cli::ParseArguments(args);
    } catch (const UsageError& e) {
        std::cerr << "tracemill: " << (e.option.empty() ? "" : e.option + ": ") << e.message << "\n"
                  << MessageText(Msg::Usage);
        return 2;
    }
    if (options.help) {
        std::cout << MessageText(Msg::Usage) << "\n" << cli::HelpText();
        return 0;
    }
    if (options.version) {
        std::cout << "tracemill ver " << kProgramVersion << "\n";
        return 0;
    }

    return Run(options);
}

}  // namespace tracemill
