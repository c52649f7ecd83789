// Tracemill: lettering to outlines to an NC part program.
#include <filesystem>

#include "app/startup.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
    tracemill::TracemillApplication app(argc, argv);
    tracemill::SetUpApplication(app);
    const std::filesystem::path exe =
        QCoreApplication::applicationFilePath().toStdString();
    return tracemill::RunWindows(app, tracemill::SettingsFilePath(exe));
}
