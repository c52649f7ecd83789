// What the window tests share: prompts that record every box and answer every dialog from a
// queue, and the three windows built over a settings file in a temporary folder.
#pragma once

#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <QRegularExpression>
#include <cmath>
#include <deque>
#include <utility>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/prompts.h"
#include "app/startup.h"
#include "support/temp_folder.h"

namespace tracemill::testing {

struct ShownBox {
    QString kind;  // "message", "exception", "system", "confirm"
    QString text;
    QString caption;  // a confirmation's caption; the other boxes have the program's
};

class RecordingPrompts : public Prompts {
public:
    RecordingPrompts() { previous_ = SetPrompts(this); }
    ~RecordingPrompts() override { SetPrompts(previous_); }
    RecordingPrompts(const RecordingPrompts&) = delete;
    RecordingPrompts& operator=(const RecordingPrompts&) = delete;

    std::vector<ShownBox> shown;
    // Answers in order; an empty queue cancels.
    std::deque<std::optional<FontChoice>> fontAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> openAnswers;
    bool confirmAnswer = true;
    // What the dialogs were opened with.
    std::vector<QFont> fontsOffered;
    std::vector<QString> strokeFilesOffered;
    struct SaveOffer {
        QString filter;
        QString proposed;
    };
    std::vector<SaveOffer> saveOffers;

    void Message(QWidget*, const QString& text) override { shown.push_back({"message", text, {}}); }
    void Exception(QWidget*, const QString& text) override { shown.push_back({"exception", text, {}}); }
    void SystemError(QWidget*, const QString& text) override { shown.push_back({"system", text, {}}); }
    bool Confirm(QWidget*, const QString& caption, const QString& text) override {
        shown.push_back({"confirm", text, caption});
        return confirmAnswer;
    }
    std::optional<FontChoice> ChooseFont(QWidget*, const QFont& initial,
                                         const QString& initialStrokeFile) override {
        fontsOffered.push_back(initial);
        strokeFilesOffered.push_back(initialStrokeFile);
        return Next(fontAnswers);
    }
    std::optional<QString> ChooseSaveFile(QWidget*, const QString& filter,
                                          const QString& proposed) override {
        saveOffers.push_back({filter, proposed});
        return Next(saveAnswers);
    }
    std::optional<QString> ChooseOpenFile(QWidget*, const QString&) override {
        return Next(openAnswers);
    }

    // The texts of the boxes of one kind, in the order shown; a confirmation as "caption|text".
    QStringList Texts(const QString& kind) const {
        QStringList texts;
        for (const ShownBox& box : shown)
            if (box.kind == kind)
                texts << (box.caption.isEmpty() ? box.text : box.caption + QLatin1Char('|') + box.text);
        return texts;
    }

private:
    // The value is taken out after its presence is checked: GCC reads a copied or moved
    // std::optional<QString> as maybe uninitialised.
    template <class T>
    static std::optional<T> Next(std::deque<std::optional<T>>& queue) {
        if (queue.empty()) return std::nullopt;
        const bool given = queue.front().has_value();
        T answer = given ? std::move(*queue.front()) : T();
        queue.pop_front();
        if (!given) return std::nullopt;
        return answer;
    }

    Prompts* previous_ = nullptr;
};

using testing_support::TempFolder;

inline QString QPath(const TempFolder& folder, const std::string& name) {
    return QString::fromStdString((folder / name).string());
}

// The three windows over a settings file in a fresh folder, every prompt answered by the
// recorder. A test class derives from it beside QObject and opens the windows in init():
//     void init() { QVERIFY(OpenWindows(Shown::Yes)); }
//     void cleanup() { CloseWindows(); }
class WindowFixture {
protected:
    enum class Shown { No, Yes };

    bool OpenWindows(Shown shown) {
        prompts_ = std::make_unique<RecordingPrompts>();
        folder_ = std::make_unique<TempFolder>();
        windows_ = std::make_unique<Windows>();
        if (!CreateWindows(*windows_, *folder_ / "tracemill.ini")) return false;
        form_ = windows_->mainForm.get();
        config_ = windows_->configForm.get();
        if (shown == Shown::No) return true;
        form_->show();
        return QTest::qWaitForWindowExposed(form_);
    }
    // The windows go before the folder their settings file is in.
    void CloseWindows() {
        form_ = nullptr;
        config_ = nullptr;
        windows_.reset();
        folder_.reset();
        prompts_.reset();
    }

    // As the user does it: a click on the page's tab.
    void ShowPage(QWidget* page) {
        QTabBar* tabs = form_->MainPageControl->tabBar();
        const int index = form_->MainPageControl->indexOf(page);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCOMPARE(form_->MainPageControl->currentWidget(), page);
        // The path page may take a moment to read a program beside the window.
        if (page == form_->PathTabSheet)
            QTRY_VERIFY_WITH_TIMEOUT(form_->StatusText() != ShownMessage(Msg::ReadingProgram), 20000);
    }

    std::unique_ptr<RecordingPrompts> prompts_;
    std::unique_ptr<TempFolder> folder_;
    std::unique_ptr<Windows> windows_;
    TMainForm* form_ = nullptr;
    TConfigForm* config_ = nullptr;
};

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

inline void WriteAll(const std::filesystem::path& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The program's largest coordinates as the nc page's summary tells them; the page in front
// comes back to the front.
inline std::pair<double, double> LargestCoordinates(TMainForm& form) {
    QWidget* before = form.MainPageControl->currentWidget();
    form.MainPageControl->setCurrentWidget(form.NcTabSheet);
    if (before == form.NcTabSheet) form.MainPageControlChange();
    const QString status = form.StatusText();
    form.MainPageControl->setCurrentWidget(before);
    static const QRegularExpression figures(QStringLiteral("最大座標: X(\\S+) Y(\\S+)"));
    const QRegularExpressionMatch match = figures.match(status);
    if (!match.hasMatch()) return {std::nan(""), std::nan("")};
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

// A font of the given family at the given point size, as the font dialog returns it.
inline FontChoice Choice(const char* family, double points, QColor color = Qt::black) {
    QFont font(QString::fromUtf8(family));
    font.setPointSizeF(points);
    return FontChoice{font, color, {}};
}

// Runs the program's command line (the build's tracemill) with no display, to compare what it
// writes with what the window makes; returns standard output and sets *status to the exit code.
inline QByteArray RunCommandLine(const QStringList& args, int* status) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TRACEMILL_EXE), args);
    process.waitForFinished(60000);
    *status = process.exitCode();
    return process.readAllStandardOutput();
}

}  // namespace tracemill::testing

// Every window test runs in the program's own application object with its window font.
#define TRACEMILL_WINDOW_TEST_MAIN(TestClass)            \
    int main(int argc, char** argv) {                    \
        tracemill::TracemillApplication app(argc, argv); \
        tracemill::SetUpApplication(app);                \
        TestClass test;                                  \
        return QTest::qExec(&test, argc, argv);          \
    }
