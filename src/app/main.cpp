// The window of Tracemill, started by the program without arguments.
#include <cstdlib>
#include <filesystem>

#include "app/startup.h"
#include "platform/window_start.h"
#include "platform/large_buffer.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
    tracemill::KeepFreedMemoryForReuse();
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
