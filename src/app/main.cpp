// The window of Tracemill, started by the program without arguments.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "app/startup.h"
#include "platform/window_start.h"
#include "platform/language.h"
#include "platform/large_buffer.h"
#include "settings/settings.h"

namespace {

// Where the toolkit finds no display it ends the process with an abort; a window started from a
// terminal without one says so instead.
bool DisplayGiven(int argc, char** argv) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg.starts_with("-platform=")) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    tracemill::KeepFreedMemoryForReuse();
    if (!DisplayGiven(argc, argv)) {
        tracemill::SetLanguage(tracemill::LanguageOfEnvironment());
        std::cerr << "tracemill: " << tracemill::Message(tracemill::Msg::NoDisplay) << "\n";
        return 1;
    }
    // The program that started this one names the settings file and the title; the variable is
    // not passed on to whatever the window starts.
    QString program;
    if (const char* name = std::getenv(tracemill::kProgramVariable)) {
        program = QString::fromLocal8Bit(name);
        ::unsetenv(tracemill::kProgramVariable);
    }
    tracemill::TracemillApplication app(argc, argv);
    if (program.isEmpty()) program = QCoreApplication::applicationFilePath();
    const std::filesystem::path iniPath = tracemill::SettingsFilePath(program.toStdString());
    tracemill::SetUpApplication(app, program, tracemill::WindowLanguage(iniPath));
    return tracemill::RunWindows(app, iniPath);
}
