#include "app/startup.h"

#include "platform/font_files.h"

#include <QFileInfo>
#include <QEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/about_box.h"
#include "app/exception_box.h"
#include "app/main_form.h"
#include "app/config_form.h"

namespace tracemill {
namespace {

Windows* current = nullptr;

// Closing the main window ends the program, open dialogs or not.
class QuitWhenClosed : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

// Qt's Japanese texts. Qt 6 gave the file dialog's type names ("Folder", "File"...) a class
// of their own, which the installed translations do not know yet; the dialog's own entries
// for the same words stand in for them.
class QtJapanese : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        const QString own = QTranslator::translate(context, source, disambiguation, n);
        if (!own.isEmpty() || qstrcmp(context, "QAbstractFileIconProvider") != 0) return own;
        for (const char* standIn : {"QFileDialog", "QFileSystemModel", "QFileIconProvider"}) {
            const QString text = QTranslator::translate(standIn, source, disambiguation, n);
            if (!text.isEmpty()) return text;
        }
        return own;
    }
};

}  // namespace

TracemillApplication::TracemillApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TracemillApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

QString ApplicationTitle(const QString& executablePath) {
    const QString base = QFileInfo(executablePath).completeBaseName();
    if (base.isEmpty()) return base;
    return base.left(1).toUpper() + base.mid(1).toLower();
}

QFont WindowFont() {
    QFont font(QString::fromLatin1(kWindowFontFamily));
    font.setPixelSize(kWindowFontPixels);
    return font;
}

void SetUpApplication(QApplication& app, const QString& program) {
    const QString exe = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    const QString title = ApplicationTitle(exe.isEmpty() ? QStringLiteral("tracemill") : exe);
    app.setApplicationName(title);
    app.setApplicationDisplayName(QString());
    // Lets the desktop match the window with the installed menu entry and its icon.
    app.setDesktopFileName(QStringLiteral("tracemill"));
    app.setFont(WindowFont());
    InstallJapaneseTranslations(app);
}

bool InstallJapaneseTranslations(QApplication& app) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Numbers and dates that Qt's dialogs write follow the same language as their words.
    QLocale::setDefault(japanese);
    auto* translator = new QtJapanese(&app);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

Windows::Windows() = default;
Windows::~Windows() { Reset(); }

void Windows::Reset() {
    // Dialogs first: they may still refer to the main window while they go.
    aboutBox.reset();
    configForm.reset();
    mainForm.reset();
}
Windows::Windows(Windows&&) noexcept = default;
Windows& Windows::operator=(Windows&&) noexcept = default;

bool CreateWindows(Windows& windows, const std::filesystem::path& iniPath) {
    try {
        windows.mainForm = std::make_unique<TMainForm>();
        windows.configForm = std::make_unique<TConfigForm>(windows.mainForm.get(), iniPath);
        windows.mainForm->SetConfigForm(windows.configForm.get());
        windows.aboutBox = std::make_unique<TAboutBox>();
        windows.mainForm->SetAboutBox(windows.aboutBox.get());
        return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        windows.Reset();
        ShowException(error);
        return false;
    }
}

int RunWindows(QApplication& app, const std::filesystem::path& iniPath) {
    Windows windows;
    if (!CreateWindows(windows, iniPath)) return 0;
    current = &windows;
    try {
        QuitWhenClosed quitWhenClosed;
        windows.mainForm->installEventFilter(&quitWhenClosed);
        app.setQuitOnLastWindowClosed(false);
        windows.mainForm->show();
        app.exec();
        windows.mainForm->removeEventFilter(&quitWhenClosed);
    } catch (...) {
        ShowException(std::current_exception());
    }
    current = nullptr;
    return 0;
}

Windows* Current() { return current; }

}  // namespace tracemill
