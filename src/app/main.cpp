// Tracemill: lettering to outlines to an NC part program.
#include <filesystem>

#include "cli/command_line.h"
#include "app/startup.h"
#include "platform/large_buffer.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
    tracemill::KeepFreedMemoryForReuse();
    // Any argument asks for the run without windows; it needs no display.
    if (argc > 1) return tracemill::RunCommandLine(argc, argv);

    tracemill::TracemillApplication app(argc, argv);
    tracemill::SetUpApplication(app);
    const std::filesystem::path exe = QCoreApplication::applicationFilePath().toStdString();
    return tracemill::RunWindows(app, tracemill::SettingsFilePath(exe));
}
