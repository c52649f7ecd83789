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
#include "settings/profile_file.h"
#include "settings/settings.h"

namespace tracemill {
namespace {

Windows* current = nullptr;

// The translators in force, owned by the application; a change of language replaces them.
QTranslator* qtTexts = nullptr;
QTranslator* ownTexts = nullptr;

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

void SetUpApplication(QApplication& app, const QString& program, Language language) {
    const QString exe = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    const QString title = ApplicationTitle(exe.isEmpty() ? QStringLiteral("tracemill") : exe);
    app.setApplicationName(title);
    app.setApplicationDisplayName(QString());
    // Lets the desktop match the window with the installed menu entry and its icon.
    app.setDesktopFileName(QStringLiteral("tracemill"));
    app.setFont(WindowFont());
    UseLanguage(language);
}

Language WindowLanguage(const std::filesystem::path& iniPath) {
    const SettingDef& row = SettingOf(&Settings::WindowLanguage);
    const int32_t chosen = ProfileFile::Load(iniPath).ReadInteger(row.section, row.key, 1);
    if (chosen == 2) return Language::Japanese;
    if (chosen == 3) return Language::English;
    return LanguageOfEnvironment();
}

bool UseLanguage(Language language) {
    SetLanguage(language);
    for (QTranslator** translator : {&qtTexts, &ownTexts}) {
        if (!*translator) continue;
        QCoreApplication::removeTranslator(*translator);
        delete *translator;
        *translator = nullptr;
    }
    if (language == Language::English) {
        // Numbers and dates that Qt's dialogs write follow the same language as their words: the
        // desktop's own English, or the United States' when the desktop speaks another language.
        const QLocale system = QLocale::system();
        QLocale::setDefault(system.language() == QLocale::English
                                ? system
                                : QLocale(QLocale::English, QLocale::UnitedStates));
        auto* english = new QTranslator(qApp);
        if (!english->load(QStringLiteral(":/i18n/tracemill_en.qm"))) {
            delete english;
            return false;
        }
        ownTexts = english;
        return QCoreApplication::installTranslator(english);
    }
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* translator = new QtJapanese(qApp);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    qtTexts = translator;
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
