// Start-up: the three windows, the main window's fixed size from the work area, and
// exceptions at start-up and in handlers.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <climits>
#include <new>
#include <stdexcept>

#include "app/about_box.h"
#include "app/paint_box.h"
#include "app/config_form.h"
#include "app/memo_edit.h"
#include "platform/version.h"
#include "settings/stage_inputs.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

namespace {

// An object whose event handler throws, as a command does when a conversion or file fails.
class ThrowingObject : public QObject {
public:
    bool throwStd = true;
    bool throwBadAlloc = false;
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++handled;
        if (throwBadAlloc) throw std::bad_alloc();
        if (throwStd) throw std::runtime_error("'abc' は整数ではありません");
        throw 42;
    }
};

// Counts the window state changes of the object it watches.
class StateChangeCounter : public QObject {
public:
    explicit StateChangeCounter(int* count) : count_(count) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) ++*count_;
        return QObject::eventFilter(watched, event);
    }

private:
    int* count_;
};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithThreeWindowsAndTheMainWindowInFront();
    void mainWindowLayoutAndTexts();
    void menusHaveNoShortcuts();
    void settingsFileSizesTheDrawingArea_data();
    void settingsFileSizesTheDrawingArea();
    void windowKeepsItsSizeAgainstResizeAndMaximise();
    void outerSizeIsClampedToAnImageSize_data();
    void outerSizeIsClampedToAnImageSize();
    void aboutBoxContents();
    void exceptionAtStartUpIsShownAndEndsWithZero();
    void exceptionEscapingAHandlerIsShownAndTheLoopGoesOn();
    void closingTheMainWindowEndsTheRunWithZero();
    void applicationTitleFromTheExecutableName_data();
    void applicationTitleFromTheExecutableName();
};

void StartupTest::startsWithThreeWindowsAndTheMainWindowInFront() {
    RecordingPrompts prompts;
    TempFolder folder;
    const auto ini = folder / "tracemill.ini";
    Windows windows;
    QVERIFY(CreateWindows(windows, ini));
    QVERIFY(windows.mainForm && windows.configForm && windows.aboutBox);
    // The options dialog was made over the existing main window, which it sized, and it
    // created the settings file from the defaults.
    QCOMPARE(windows.configForm->IniPath(), ini);
    QVERIFY(std::filesystem::exists(ini));
    QCOMPARE(windows.mainForm->ConfigForm(), windows.configForm.get());
    QVERIFY(!windows.mainForm->isVisible());

    windows.mainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(windows.mainForm.get()));
    QVERIFY(windows.mainForm->isVisible());
    QVERIFY(!windows.configForm->isVisible());
    QVERIFY(!windows.aboutBox->isVisible());
    QVERIFY(prompts.shown.empty());

    // The dialogs are shown modeless and only hidden again.
    windows.mainForm->ConfigMenuItem->trigger();
    windows.mainForm->VersionMenuItem->trigger();
    QVERIFY(windows.configForm->isVisible() && !windows.configForm->isModal());
    QVERIFY(windows.aboutBox->isVisible() && !windows.aboutBox->isModal());
    windows.aboutBox->OKButton->click();
    QVERIFY(!windows.aboutBox->isVisible());
    windows.mainForm->VersionMenuItem->trigger();
    QVERIFY(windows.aboutBox->isVisible());
}

void StartupTest::mainWindowLayoutAndTexts() {
    RecordingPrompts prompts;
    TempFolder folder;
    Windows windows;
    QVERIFY(CreateWindows(windows, folder / "t.ini"));
    TMainForm& form = *windows.mainForm;

    QCOMPARE(form.windowTitle(), QStringLiteral("Tracemill"));
    QCOMPARE(form.FontPaintBox->size(), QSize(450, 150));
    QCOMPARE(form.OutlinePaintBox->size(), QSize(450, 150));
    QCOMPARE(form.StringEdit->size(), QSize(121, 22));
    QVERIFY(form.StringEdit->text().isEmpty());
    QVERIFY(form.StringEdit->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(form.FontToolButton->toolTip(), QStringLiteral("ﾌｫﾝﾄ選択"));
    QCOMPARE(form.OutputToolButton->toolTip(), QStringLiteral("ﾃﾞｰﾀ作成"));
    QVERIFY(form.FontToolButton->text().isEmpty() && !form.FontToolButton->icon().isNull());

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.focusWidget(), static_cast<QWidget*>(form.StringEdit));
    QVERIFY(form.FontToolButton->isVisible());
    QVERIFY(form.OutputToolButton->isVisible());
    QVERIFY(!form.SendSerialToolButton->isVisible());

    // The four pages of the program's results, then the path page.
    QCOMPARE(form.MainPageControl->count(), 5);
    const QStringList tabs{"font", "outline", "txt", "nc", "path"};
    for (int i = 0; i < 5; ++i) QCOMPARE(form.MainPageControl->tabText(i), tabs[i]);
    QCOMPARE(form.MainPageControl->currentWidget(), form.FontTabSheet);
    QCOMPARE(form.StatusText(), QStringLiteral("手順: ﾌｫﾝﾄ選択 -> 加工文字列指定 -> ﾃﾞｰﾀ作成"));
    QVERIFY(!form.FontImage() && !form.OutlineImage());
    QCOMPARE(testing::LargestCoordinates(form), std::make_pair(0.0, 0.0));
    QVERIFY(!form.TxtMemo->isReadOnly() && !form.NcMemo->isReadOnly());
    QCOMPARE(form.TxtMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The window font is set on the whole application.
    QCOMPARE(form.font().family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(form.font().pixelSize(), 12);
    QCOMPARE(form.LetteringFont(), form.font());
}

void StartupTest::menusHaveNoShortcuts() {
    RecordingPrompts prompts;
    TempFolder folder;
    Windows windows;
    QVERIFY(CreateWindows(windows, folder / "t.ini"));
    TMainForm& form = *windows.mainForm;

    // Their captions, in either language: language_test.
    for (QMenu* menu : {form.FileMenu, form.SaveMenuItem, form.ConfigMenu, form.HelpMenu})
        for (const QAction* action : menu->actions()) QVERIFY(action->shortcut().isEmpty());
}

void StartupTest::settingsFileSizesTheDrawingArea_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QSize>("area");
    QTest::newRow("wider") << QByteArray("[font]\r\nWorkX=600\r\n") << QSize(600, 150);
    QTest::newRow("both") << QByteArray("[font]\r\nWorkX=600\r\nWorkY=200\r\n") << QSize(600, 200);
    QTest::newRow("tiny") << QByteArray("[font]\r\nWorkX=1\r\nWorkY=1\r\n") << QSize(1, 1);
    QTest::newRow("negative") << QByteArray("[font]\r\nWorkX=-500\r\n") << QSize(1, 150);
    QTest::newRow("huge") << QByteArray("[font]\r\nWorkX=2147483647\r\nWorkY=$7FFFFFFF\r\n")
                          << QSize(kMaxImageExtent, kMaxImageExtent);
}

void StartupTest::settingsFileSizesTheDrawingArea() {
    QFETCH(QByteArray, ini);
    QFETCH(QSize, area);
    RecordingPrompts prompts;
    TempFolder folder;
    const auto path = folder / "tracemill.ini";
    WriteAll(path, ini);
    Windows windows;
    QVERIFY(CreateWindows(windows, path));
    TMainForm& form = *windows.mainForm;
    QCOMPARE(form.FontPaintBox->size(), area);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Laid out and shown, the paint box still measures exactly the work area.
    QCOMPARE(form.FontPaintBox->size(), area);
    QCOMPARE(form.OutlinePaintBox->size(), area);
    QVERIFY(prompts.shown.empty());
}

void StartupTest::windowKeepsItsSizeAgainstResizeAndMaximise() {
    RecordingPrompts prompts;
    TempFolder folder;
    Windows windows;
    QVERIFY(CreateWindows(windows, folder / "t.ini"));
    TMainForm& form = *windows.mainForm;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize size = form.size();
    QCOMPARE(form.minimumSize(), size);
    QCOMPARE(form.maximumSize(), size);

    form.resize(size + QSize(100, 80));
    QCOMPARE(form.size(), size);
    // The maximise request comes back as a state change, which the window turns down; the
    // size is looked at once that change has been handled, with nothing of it left queued.
    int stateChanges = 0;
    StateChangeCounter counter(&stateChanges);
    form.installEventFilter(&counter);
    form.showMaximized();
    QTRY_VERIFY(stateChanges > 0);
    QTRY_VERIFY(!form.isMaximized());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    form.removeEventFilter(&counter);
    QCOMPARE(form.size(), size);
    QCOMPARE(form.FontPaintBox->size(), QSize(450, 150));

    // The program itself resizes it through the outer size rule: 600 x 200 gives a window
    // 150 wider and 50 higher, the area growing by exactly as much.
    form.SetOuterWidth(616);
    form.SetOuterHeight(321);
    QCOMPARE(form.FontPaintBox->size(), QSize(600, 200));
    QCOMPARE(form.size(), size + QSize(150, 50));
}

void StartupTest::outerSizeIsClampedToAnImageSize_data() {
    QTest::addColumn<int>("outerWidth");
    QTest::addColumn<int>("outerHeight");
    QTest::addColumn<QSize>("area");
    QTest::newRow("initial") << 466 << 271 << QSize(450, 150);
    QTest::newRow("one pixel") << 17 << 122 << QSize(1, 1);
    QTest::newRow("zero area") << 16 << 121 << QSize(1, 1);
    QTest::newRow("most negative") << INT_MIN << INT_MIN << QSize(1, 1);
    QTest::newRow("largest") << INT_MAX << INT_MAX << QSize(8192, 8192);
    QTest::newRow("just within") << 8192 + 16 << 8192 + 121 << QSize(8192, 8192);
}

void StartupTest::outerSizeIsClampedToAnImageSize() {
    QFETCH(int, outerWidth);
    QFETCH(int, outerHeight);
    QFETCH(QSize, area);
    TMainForm form;
    form.SetOuterWidth(outerWidth);
    form.SetOuterHeight(outerHeight);
    QCOMPARE(form.FontPaintBox->size(), area);
}

void StartupTest::aboutBoxContents() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(box.size(), QSize(298, 229));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(box.ProductName->text(), QStringLiteral("Tracemill"));
    QCOMPARE(box.Version->text(), QStringLiteral("ver %1").arg(QLatin1String(kProgramVersion)));
    QCOMPARE(box.OKButton->text(), QStringLiteral("OK"));
    QVERIFY(box.OKButton->isDefault());
    QCOMPARE(box.OKButton->geometry(), QRect(111, 196, 75, 25));
    QCOMPARE(box.Panel1->geometry(), QRect(8, 8, 281, 177));
    QVERIFY(box.ProgramIcon->pixmap().size().isValid());
    // Each line says something true and fits the panel on one line; none is a stand-in.
    for (QLabel* line : {box.Copyright, box.Contact, box.WebPage, box.Thanks}) {
        QVERIFY(!line->text().isEmpty());
        QVERIFY2(!line->text().contains(QStringLiteral("配布元")), qPrintable(line->text()));
        QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= box.Panel1->width() - 16,
                 qPrintable(line->text()));
    }
    QVERIFY(box.Contact->text().contains(QStringLiteral("README.md")));
    QVERIFY(box.Thanks->text().startsWith(QStringLiteral("ﾗｲｾﾝｽ")));
    // The README names the section the box sends a fault report to.
    QFile readme(QStringLiteral(TRACEMILL_TEST_DATA "/../../README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(readme.readAll()).contains(QStringLiteral("## 不具合の報告")));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Return);  // the default button
    QVERIFY(!box.isVisible());
}

void StartupTest::exceptionAtStartUpIsShownAndEndsWithZero() {
    RecordingPrompts prompts;
    TempFolder folder;
    // The settings file's folder is a file: the options dialog cannot create the settings.
    const auto blocker = folder / "blocker";
    WriteAll(blocker, "x");
    const auto ini = blocker / "tracemill.ini";

    Windows windows;
    QVERIFY(!CreateWindows(windows, ini));
    QVERIFY(!windows.mainForm && !windows.configForm && !windows.aboutBox);
    QCOMPARE(prompts.shown.size(), std::size_t{1});
    QCOMPARE(prompts.shown[0].kind, QStringLiteral("exception"));
    QVERIFY2(prompts.shown[0].text.contains(QStringLiteral("に書き込めません")),
             qPrintable(prompts.shown[0].text));

    // The whole windowed run then ends at once with exit code 0 instead of entering the loop.
    prompts.shown.clear();
    QCOMPARE(RunWindows(*qApp, ini), 0);
    QCOMPARE(prompts.shown.size(), std::size_t{1});
    QCOMPARE(Current(), nullptr);
}

void StartupTest::exceptionEscapingAHandlerIsShownAndTheLoopGoesOn() {
    RecordingPrompts prompts;
    ThrowingObject object;
    // Through the application's dispatch, as the loop delivers events.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(object.handled, 1);
    QCOMPARE(prompts.shown.size(), std::size_t{1});
    QCOMPARE(prompts.shown[0].kind, QStringLiteral("exception"));
    QCOMPARE(prompts.shown[0].text, QStringLiteral("'abc' は整数ではありません"));

    // Something that is not an exception class is shown with an empty message.
    object.throwStd = false;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(prompts.shown.size(), std::size_t{2});
    QCOMPARE(prompts.shown[1].kind, QStringLiteral("exception"));
    QVERIFY(prompts.shown[1].text.isEmpty());

    // Running out of memory is told in the program's words, not the library's class name.
    object.throwBadAlloc = true;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(prompts.shown.size(), std::size_t{3});
    QCOMPARE(prompts.shown[2].text, QStringLiteral("ﾒﾓﾘが不足しています"));

    // The loop still delivers events afterwards.
    object.throwBadAlloc = false;
    object.throwStd = true;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(object.handled, 4);
}

void StartupTest::closingTheMainWindowEndsTheRunWithZero() {
    RecordingPrompts prompts;
    TempFolder folder;
    const auto ini = folder / "t.ini";
    bool sawWindows = false;
    QByteArray settingsAtStart;
    // Once the loop runs: open both dialogs, then close the main window by its menu item.
    QTimer::singleShot(0, [&] {
        Windows* windows = Current();
        if (!windows) {
            qApp->quit();
            return;
        }
        windows->mainForm->ConfigMenuItem->trigger();
        windows->mainForm->VersionMenuItem->trigger();
        sawWindows = windows->mainForm->isVisible() && windows->configForm->isVisible() &&
                     windows->aboutBox->isVisible();
        settingsAtStart = ReadAll(QString::fromStdString(ini.string()));
        windows->mainForm->ExitMenuItem->trigger();
    });
    QCOMPARE(RunWindows(*qApp, ini), 0);
    QVERIFY(sawWindows);
    QCOMPARE(Current(), nullptr);
    QVERIFY(prompts.shown.empty());
    // Nothing is saved at exit.
    QCOMPARE(ReadAll(QString::fromStdString(ini.string())), settingsAtStart);
}

void StartupTest::applicationTitleFromTheExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/tracemill"
                           << "Tracemill";
    QTest::newRow("upper") << "/opt/TRACEMILL"
                           << "Tracemill";
    QTest::newRow("extension") << "C:/tools/TraceMill.exe"
                               << "Tracemill";
    QTest::newRow("test binary") << "/build/startup_test"
                                 << "Startup_test";
}

void StartupTest::applicationTitleFromTheExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

TRACEMILL_WINDOW_TEST_MAIN(StartupTest)
#include "startup_test.moc"
