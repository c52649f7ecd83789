// Start-up of the windowed program: the application object, the three windows in their
// order, and the loop. main() only chooses between this and a run without windows.
#pragma once

#include <QApplication>
#include <filesystem>
#include <memory>

#include "platform/language.h"

namespace tracemill {

class TAboutBox;
class TConfigForm;
class TMainForm;

// An exception that escapes an event handler is shown in the exception box and the loop goes
// on, instead of ending the program.
class TracemillApplication : public QApplication {
    Q_OBJECT
public:
    TracemillApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's name from the executable's: the file name without its extension, the
// first letter upper case and every other letter lower case ("tracemill" -> "Tracemill").
QString ApplicationTitle(const QString& executablePath);

// The font of every window, and the lettering font until the user chooses one.
QFont WindowFont();

// Window font, application name and the texts of the language, before any window exists. The
// name follows the program's file (this executable's when none is given).
void SetUpApplication(QApplication& app, const QString& program = {},
                      Language language = Language::Japanese);

// The language the window speaks: the settings file's choice (at iniPath; a missing file or
// key chooses nothing), else the locale's, as the command line decides it.
Language WindowLanguage(const std::filesystem::path& iniPath);

// Every text from now on in the language, the messages' and Qt's stock dialogs' too: Japanese
// is the program's own texts and Qt's Japanese translations, whatever language the desktop
// uses; English is the program's English translation and Qt's own texts. A language chosen
// earlier is taken back. False when a translation cannot be loaded (Qt's Japanese texts not
// installed); the texts it would have given then stay as written.
bool UseLanguage(Language language);

// The three windows, alive from start-up to exit, reachable program-wide through Current().
struct Windows {
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TConfigForm> configForm;
    std::unique_ptr<TAboutBox> aboutBox;

    Windows();
    ~Windows();
    void Reset();
    Windows(Windows&&) noexcept;
    Windows& operator=(Windows&&) noexcept;
};

// Creates the main window, then the options dialog over the settings file at iniPath (which
// sizes the main window), then the About box. An exception on the way is shown in the
// exception box and gives false; the windows made so far are destroyed.
bool CreateWindows(Windows& windows, const std::filesystem::path& iniPath);

// The whole windowed program: create the windows, show the main window, run the loop. Returns
// the exit code, 0 also after an exception at start-up.
int RunWindows(QApplication& app, const std::filesystem::path& iniPath);

// The windows of the running program, or nullptr before start-up and after exit.
Windows* Current();

}  // namespace tracemill
