// The path page: the nc page's program drawn as the machine runs it, its figures and the
// work-area warning in the status bar, zoom, pan and fit; and the DXF and SVG save commands.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <sys/stat.h>

#include "app/config_form.h"
#include "app/elided_label.h"
#include "app/memo_edit.h"
#include "app/paint_box.h"
#include "app/path_view.h"
#include "nc/gcode_reader.h"
#include "output/contour_files.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

namespace {

// The two-contour program, all coordinates.
const char* const kWorkedProgram =
    "%\nO1321\nG92X0Y0Z50.\nG90G17G00X10.Y20.\nS9000M03\nZ3.M08\nG01Z-0.1F900\nX30.Y20.\n"
    "X30.Y40.\nX10.Y20.\nG00Z3.\nX50.Y20.\nG01Z-0.1F900\nX60.Y20.\nX60.Y32.5\nX50.Y20.\n"
    "G00Z50.\nM09\nM05\nX0Y0\nM30\n%\n";

// The same program cut 40.86 beyond both sides of a work area workX wide.
QString ProgramBeyondBothSides(int workX) {
    QString program = QString::fromUtf8(kWorkedProgram);
    program.replace(QStringLiteral("X10."), QStringLiteral("X-40.86"));
    program.replace(QStringLiteral("X60."), QStringLiteral("X%1").arg(workX + 40.86));
    return program;
}

}  // namespace

class PathPageTest : public QObject, protected WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fifthPageAfterTheFourOfTheProgram();
    void statusShowsTheFiguresOfTheNcPageAsItStands();
    void longProgramIsReadBesideTheWindow();
    void timeFollowsTheRapidRateOfTheSettings();
    void timeFollowsTheRapidRateAsTyped();
    void letteringBeyondTheWorkAreaIsWarnedAndMarked();
    void unreadableLineIsNamedInsteadOfSkipped();
    void makeDataRunRefreshesThePathPageInFront();
    void runBeforeTheLastDrawingIsDoneShowsItsOwnPath();
    void wheelZoomsAboutThePointerDragPansAndFitComesBack();
    void dxfAndSvgSaveTheCoordinateTextsContours();
    void sweptWidthShownUnderTheCutsWhenAsked();
    void drawingsFollowTheSaveRules();
    void everyTabInSightAtAnyWorkArea_data();
    void everyTabInSightAtAnyWorkArea();
    void cutOffTextsAreShownWhole_data();
    void cutOffTextsAreShownWhole();

private:
    void RunMakeData(const char* text);
    // As the user sets it: the options dialog's work width, then OK.
    void SetWorkWidth(int workX);
};

void PathPageTest::init() { QVERIFY(OpenWindows(Shown::Yes)); }

void PathPageTest::cleanup() { CloseWindows(); }

// The width a tool sweeps, drawn under the cutting moves only when turned on; the engraving's
// tool runs its centre and has none to show.
void PathPageTest::sweptWidthShownUnderTheCutsWhenAsked() {
    form_->NcMemo->setPlainText(QString::fromUtf8(kWorkedProgram));
    ShowPage(form_->PathTabSheet);
    ToolPathView* view = form_->PathView;
    QCOMPARE(view->SweptWidth(), 0.0);
    view->SetSweptWidth(4);
    const struct {
        const char* name;
        bool shown;
    } rows[] = {{"Off", false}, {"On", true}, {"OffAgain", false}};
    for (const auto& row : rows) {
        view->SetShowSweptWidth(row.shown);
        const QImage shot = view->grab().toImage();
        // 1 below the cut X50..60 at Y20, within the 4-wide sweep (a pixel off the centre line at
        // this scale); and well outside it (clear of the origin's mark and its words).
        const QPoint beside = view->ToView(QPointF(57, 19)).toPoint();
        const QPoint beyond = view->ToView(QPointF(57, 12)).toPoint();
        QVERIFY2((view->LastPaintCounts().sweptSegments > 0) == row.shown, row.name);
        QVERIFY2((shot.pixelColor(beside) == ToolPathView::kSweptColor) == row.shown, row.name);
        QVERIFY2(shot.pixelColor(beyond) != ToolPathView::kSweptColor, row.name);
    }
}

void PathPageTest::RunMakeData(const char* text) {
    prompts_->fontAnswers.push_back(Choice("IPAGothic", 48));
    form_->FontToolButton->click();
    form_->StringEdit->setText(QString::fromUtf8(text));
    form_->OutputToolButton->click();
    QVERIFY2(prompts_->shown.empty(),
             prompts_->shown.empty() ? "" : qPrintable(prompts_->shown[0].text));
}

void PathPageTest::fifthPageAfterTheFourOfTheProgram() {
    QTabWidget* pages = form_->MainPageControl;
    QCOMPARE(pages->count(), 5);
    const QStringList expected = {"font", "outline", "txt", "nc", "path"};
    for (int i = 0; i < pages->count(); ++i) QCOMPARE(pages->tabText(i), expected[i]);
    QCOMPARE(pages->widget(4), form_->PathTabSheet);
    // The save menu keeps its four commands first and adds the two drawings.
    const QList<QAction*> save = form_->SaveMenuItem->actions();
    QCOMPARE(save.size(), 6);
    QCOMPARE(save[4]->text(), QStringLiteral("DXF(&D)"));
    QCOMPARE(save[5]->text(), QStringLiteral("SVG(&V)"));
}

void PathPageTest::statusShowsTheFiguresOfTheNcPageAsItStands() {
    form_->NcMemo->setPlainText(QString::fromUtf8(kWorkedProgram));
    ShowPage(form_->PathTabSheet);
    QCOMPARE(form_->StatusText(),
             QStringLiteral("切削長 113.0 早送り長 216.4 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分10秒"));

    // A hand edit on the nc page shows at the next visit: the second contour made 10 wider cuts
    // 20 + 12.5 + sqrt(20^2 + 12.5^2) instead of 10 + 12.5 + sqrt(10^2 + 12.5^2).
    ShowPage(form_->NcTabSheet);
    QString edited = QString::fromUtf8(kWorkedProgram);
    edited.replace(QStringLiteral("X60.Y20.\nX60.Y32.5"), QStringLiteral("X70.Y20.\nX70.Y32.5"));
    form_->NcMemo->setPlainText(edited);
    ShowPage(form_->PathTabSheet);
    QVERIFY2(form_->StatusText().startsWith(QStringLiteral("切削長 130.6 ")),
             qPrintable(form_->StatusText()));

    // An empty nc page: nothing to cut.
    ShowPage(form_->NcTabSheet);
    form_->NcMemo->clear();
    ShowPage(form_->PathTabSheet);
    QCOMPARE(form_->StatusText(), QStringLiteral("切削長 0.0 早送り長 0.0 ﾌﾟﾗﾝｼﾞ 0 推定時間 0分0秒"));
}

// A program of two million moves takes the reader far longer than the page waits: the page says
// that it is reading, with the busy cursor, and the window goes on answering; the figures come
// when the reading is done. Read again after the next edit, the page shows the edit.
void PathPageTest::longProgramIsReadBesideTheWindow() {
    std::string program = "%\nO1\nG92X0.Y0.Z50.\nG00Z3.\nG01Z-0.1F900\n";
    program.reserve(40u << 20);
    for (int i = 0; i < 1000000; ++i) program += "X10.Y10.\nX0.Y0.\n";
    program += "G00Z50.\nX0Y0\nM30\n%\n";
    form_->NcMemo->SetContent(MemoText(std::move(program), 2000010));
    QTabBar* tabs = form_->MainPageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(form_->MainPageControl->indexOf(form_->PathTabSheet)).center());
    QCOMPARE(form_->StatusText(), ShownMessage(Msg::ReadingProgram));
    QCOMPARE(form_->PathView->cursor().shape(), Qt::BusyCursor);
    QTRY_VERIFY_WITH_TIMEOUT(form_->StatusText().startsWith(QStringLiteral("切削長 2828427")), 60000);
    QCOMPARE(form_->PathView->cursor().shape(), Qt::ArrowCursor);

    ShowPage(form_->NcTabSheet);
    form_->NcMemo->setPlainText(QString::fromUtf8(kWorkedProgram));
    ShowPage(form_->PathTabSheet);
    QCOMPARE(form_->StatusText(),
             QStringLiteral("切削長 113.0 早送り長 216.4 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分10秒"));
}

void PathPageTest::timeFollowsTheRapidRateOfTheSettings() {
    const auto statusWith = [&](const QByteArray& ini) {
        form_ = nullptr;
        config_ = nullptr;
        windows_.reset();
        WriteAll(*folder_ / "tracemill.ini", ini);
        windows_ = std::make_unique<Windows>();
        if (!CreateWindows(*windows_, *folder_ / "tracemill.ini")) return QStringLiteral("no window");
        form_ = windows_->mainForm.get();
        config_ = windows_->configForm.get();
        form_->NcMemo->setPlainText(QString::fromUtf8(kWorkedProgram));
        ShowPage(form_->PathTabSheet);
        return form_->StatusText();
    };
    // 216.4 of rapid moves take 10.4 s longer at 1000 per minute than at the default 5000.
    QCOMPARE(statusWith("[nc]\r\nRapidSpeed=1000\r\n"),
             QStringLiteral("切削長 113.0 早送り長 216.4 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分21秒"));
    // An older file without the key takes the default.
    QCOMPARE(statusWith("[nc]\r\nMoveSpeed=900\r\n"),
             QStringLiteral("切削長 113.0 早送り長 216.4 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分10秒"));
    // No time can be told without a rate.
    QCOMPARE(statusWith("[nc]\r\nRapidSpeed=0\r\n"),
             QStringLiteral("早送り速度は1以上の整数を指定してください"));
}

void PathPageTest::timeFollowsTheRapidRateAsTyped() {
    // The options dialog's edit counts at once, before OK, as the other stages' values do.
    form_->NcMemo->setPlainText(QString::fromUtf8(kWorkedProgram));
    ShowPage(form_->PathTabSheet);
    QCOMPARE(form_->StatusText(),
             QStringLiteral("切削長 113.0 早送り長 216.4 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分10秒"));
    config_->NcRapidSpeedJvEdit->setText(QStringLiteral("1000"));
    ShowPage(form_->NcTabSheet);
    ShowPage(form_->PathTabSheet);
    QCOMPARE(form_->StatusText(),
             QStringLiteral("切削長 113.0 早送り長 216.4 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分21秒"));
    config_->NcRapidSpeedJvEdit->setText(QStringLiteral("fast"));
    ShowPage(form_->NcTabSheet);
    ShowPage(form_->PathTabSheet);
    QCOMPARE(form_->StatusText(), QStringLiteral("早送り速度は1以上の整数を指定してください"));
}

void PathPageTest::letteringBeyondTheWorkAreaIsWarnedAndMarked() {
    QString program = QString::fromUtf8(kWorkedProgram);
    program.replace(QStringLiteral("X60."), QStringLiteral("X500."));
    form_->NcMemo->setPlainText(program);
    ShowPage(form_->PathTabSheet);
    QVERIFY2(form_->StatusText().endsWith(QStringLiteral("  ﾜｰｸ領域を X+50 はみ出しています")),
             qPrintable(form_->StatusText()));
    // The parts outside are drawn in red over the cut.
    const QImage shot = form_->PathView->grab().toImage();
    QVERIFY(form_->PathView->LastPaintCounts().outsideSegments > 0);
    bool red = false;
    for (int y = 0; y < shot.height() && !red; ++y)
        for (int x = 0; x < shot.width() && !red; ++x)
            red = shot.pixelColor(x, y) == ToolPathView::kOutsideColor;
    QVERIFY(red);

    // Inside again: no warning, nothing red.
    ShowPage(form_->NcTabSheet);
    form_->NcMemo->setPlainText(QString::fromUtf8(kWorkedProgram));
    ShowPage(form_->PathTabSheet);
    QVERIFY(!form_->StatusText().contains(QStringLiteral("ﾜｰｸ領域")));
    form_->PathView->grab();
    QCOMPARE(form_->PathView->LastPaintCounts().outsideSegments, std::size_t{0});
}

void PathPageTest::unreadableLineIsNamedInsteadOfSkipped() {
    QString program = QString::fromUtf8(kWorkedProgram);
    program.replace(QStringLiteral("X30.Y40."), QStringLiteral("G91X30.Y40."));
    form_->NcMemo->setPlainText(program);
    ShowPage(form_->PathTabSheet);
    QCOMPARE(form_->StatusText(), QStringLiteral("NCﾌﾟﾛｸﾞﾗﾑの 9 行目を読めません: \"G91X30.Y40.\""));
    QVERIFY(prompts_->shown.empty());
}

void PathPageTest::makeDataRunRefreshesThePathPageInFront() {
    ShowPage(form_->PathTabSheet);
    RunMakeData("回A");
    QVERIFY2(form_->StatusText().startsWith(QStringLiteral("切削長 ")), qPrintable(form_->StatusText()));
    QVERIFY(form_->StatusText().contains(QStringLiteral(" ﾌﾟﾗﾝｼﾞ ")));
    form_->PathView->grab();
    QVERIFY(form_->PathView->LastPaintCounts().cutSegments > 0);
    QVERIFY(form_->PathView->LastPaintCounts().plungeDots > 0);
}

// A run stops the drawing of the run before if it is still being made; what the page then shows
// is the new program's path, as reading the nc page afresh gives it.
void PathPageTest::runBeforeTheLastDrawingIsDoneShowsItsOwnPath() {
    for (const char* text : {"回A", "回", "A回A"}) RunMakeData(text);
    ShowPage(form_->PathTabSheet);
    QTRY_VERIFY(form_->StatusText().startsWith(QStringLiteral("切削長 ")));
    const QString shown = form_->StatusText();
    form_->PathView->grab();
    const std::size_t cuts = form_->PathView->LastPaintCounts().cutSegments;
    QVERIFY(cuts > 0);

    ShowPage(form_->NcTabSheet);
    form_->NcMemo->setPlainText(form_->NcMemo->toPlainText());
    ShowPage(form_->PathTabSheet);
    QTRY_VERIFY(form_->StatusText().startsWith(QStringLiteral("切削長 ")));
    QCOMPARE(form_->StatusText(), shown);
    form_->PathView->grab();
    QCOMPARE(form_->PathView->LastPaintCounts().cutSegments, cuts);
}

void PathPageTest::wheelZoomsAboutThePointerDragPansAndFitComesBack() {
    form_->NcMemo->setPlainText(QString::fromUtf8(kWorkedProgram));
    ShowPage(form_->PathTabSheet);
    ToolPathView* view = form_->PathView;
    const double fitScale = view->Scale();
    QVERIFY(fitScale > 0);
    // The fit shows the whole work area.
    const QPointF lowerLeft = view->ToView(QPointF(0, 0)), upperRight = view->ToView(QPointF(450, 150));
    QVERIFY(view->rect().contains(lowerLeft.toPoint()) && view->rect().contains(upperRight.toPoint()));
    QVERIFY(lowerLeft.y() > upperRight.y());  // y runs upward

    // Two notches in: the point under the pointer stays put.
    const QPointF pointer = view->ToView(QPointF(30, 20));
    const QPointF before = view->ToWorld(pointer);
    QWheelEvent wheel(pointer, view->mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    QVERIFY(std::abs(view->Scale() - fitScale * 1.25 * 1.25) < 1e-9 * fitScale);
    const QPointF after = view->ToWorld(pointer);
    QVERIFY(std::abs(after.x() - before.x()) < 1e-9 && std::abs(after.y() - before.y()) < 1e-9);

    // A drag moves the drawing with the pointer.
    const QPoint from = pointer.toPoint();
    const QPointF worldUnder = view->ToWorld(from);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(25, -10)),
                     view->mapToGlobal(QPointF(from + QPoint(25, -10))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(25, -10));
    const QPointF moved = view->ToView(worldUnder);
    QVERIFY(std::abs(moved.x() - (from.x() + 25)) < 1e-6 &&
            std::abs(moved.y() - (from.y() - 10)) < 1e-6);

    // Home fits again, and so does a double click after another zoom.
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->Scale(), fitScale);
    QCoreApplication::sendEvent(view, &wheel);
    QVERIFY(view->Scale() != fitScale);
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center());
    QCOMPARE(view->Scale(), fitScale);
}

void PathPageTest::dxfAndSvgSaveTheCoordinateTextsContours() {
    RunMakeData("回");
    const std::vector<Contour> contours =
        ReadContours(form_->TxtMemo->toPlainText().toStdString()).contours;
    QVERIFY(contours.size() >= 4);  // 回: two squares, each with its counter
    prompts_->saveAnswers.push_back(QPath(*folder_, "letters"));
    form_->SaveDxfMenuItem->trigger();
    prompts_->saveAnswers.push_back(QPath(*folder_, "letters"));
    form_->SaveSvgMenuItem->trigger();
    QVERIFY(prompts_->shown.empty());
    QCOMPARE(prompts_->saveOffers[0].filter, QStringLiteral("DXFﾌｧｲﾙ(*.dxf)"));
    QCOMPARE(prompts_->saveOffers[1].filter, QStringLiteral("SVG画像(*.svg)"));
    const QByteArray dxf = ReadAll(QPath(*folder_, "letters.dxf"));
    QCOMPARE(dxf.count("\nLWPOLYLINE\n"), static_cast<qsizetype>(contours.size()));
    const QByteArray svg = ReadAll(QPath(*folder_, "letters.svg"));
    QVERIFY(svg.contains("viewBox=\"0 0 450 150\""));
    QCOMPARE(svg.count(" Z"), static_cast<qsizetype>(contours.size()));
    // Centred by default: the drawing lies where the program on its page starts cutting, not
    // where the coordinate text puts the letter.
    const ContourReadResult placed =
        ReadDrawingContours(form_->TxtMemo->toPlainText().toStdString(), NcCentring{});
    QCOMPARE(svg.toStdString(), SvgFileBytes(placed.contours, 450, 150));
    const ToolPath program = ReadToolPath(form_->NcMemo->toPlainText().toStdString());
    QVERIFY(program.error.empty() && !program.moves.empty());
    QVERIFY(std::abs(program.moves.front().to.x - placed.contours.front().front().x) <= 0.0005 + 1e-9);
    QVERIFY(std::abs(program.moves.front().to.y - placed.contours.front().front().y) <= 0.0005 + 1e-9);
    QVERIFY(placed.contours.front().front().x != contours.front().front().x);
}

void PathPageTest::drawingsFollowTheSaveRules() {
    // No data yet: refused like the other four.
    form_->SaveDxfMenuItem->trigger();
    QCOMPARE(prompts_->shown.back().text, QStringLiteral("ﾃﾞｰﾀが存在しません"));
    QVERIFY(prompts_->saveOffers.empty());
    prompts_->shown.clear();

    prompts_->fontAnswers.push_back(Choice("IPAGothic", 48));
    form_->FontToolButton->click();
    // A name that has the extension in it is kept; a read-only target is refused and left.
    const QString readOnly = QPath(*folder_, "locked.SVG");
    WriteAll(*folder_ / "locked.SVG", "old");
    QVERIFY(::chmod(qPrintable(readOnly), 0444) == 0);
    form_->TxtMemo->setPlainText(QStringLiteral("1 1 \n2 1 \n1 2 \n1 1 \n\n"));
    prompts_->saveAnswers.push_back(readOnly);
    form_->SaveSvgMenuItem->trigger();
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].text,
             QStringLiteral("ファイル %1 を作成できません: 書き込む権限がありません").arg(readOnly));
    QCOMPARE(ReadAll(readOnly), QByteArray("old"));

    // An unreadable coordinate line: named, and nothing written.
    form_->TxtMemo->setPlainText(QStringLiteral("1 1 \n2 x \n\n"));
    prompts_->saveAnswers.push_back(QPath(*folder_, "bad"));
    form_->SaveDxfMenuItem->trigger();
    QCOMPARE(prompts_->shown.size(), std::size_t{2});
    QCOMPARE(prompts_->shown[1].kind, QStringLiteral("message"));
    QVERIFY2(prompts_->shown[1].text.contains(QStringLiteral("2 行目")),
             qPrintable(prompts_->shown[1].text));
    QVERIFY(!QFile::exists(QPath(*folder_, "bad.dxf")));
}

void PathPageTest::SetWorkWidth(int workX) {
    config_->FontWorkXJvEdit->setText(QString::number(workX));
    config_->OkConfigButton->click();
    QCOMPARE(form_->FontPaintBox->width(), workX);
}

void PathPageTest::everyTabInSightAtAnyWorkArea_data() {
    QTest::addColumn<int>("workX");
    QTest::addColumn<bool>("windowFollows");  // the window as wide as the work area and its frame
    QTest::newRow("default") << 450 << true;
    QTest::newRow("narrowest the window follows") << 200 << true;
    QTest::newRow("narrower than the window goes") << 40 << false;
}

void PathPageTest::everyTabInSightAtAnyWorkArea() {
    QFETCH(int, workX);
    QFETCH(bool, windowFollows);
    const int frame = form_->width() - form_->FontPaintBox->width();
    SetWorkWidth(workX);
    if (windowFollows) QCOMPARE(form_->width(), workX + frame);
    QTabWidget* pages = form_->MainPageControl;
    QTabBar* tabs = pages->tabBar();
    const QRect window = form_->rect();
    for (int i = 0; i < pages->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        const QString caption = pages->tabText(i);
        QVERIFY2(tabs->rect().contains(tab), qPrintable(caption));
        QVERIFY2(window.contains(QRect(tabs->mapTo(form_, tab.topLeft()), tab.size())),
                 qPrintable(caption));
        QVERIFY2(tabs->fontMetrics().horizontalAdvance(caption) < tab.width(), qPrintable(caption));
    }
    // Each caption is drawn whole: its ink spans as wide as the caption less its side bearings
    // (a caption cut to the style's usual room around it loses 7 pixels or more).
    const QImage shot = tabs->grab().toImage();
    for (int i = 0; i < pages->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        int first = tab.right(), last = tab.left();
        for (int y = tab.top(); y <= tab.bottom(); ++y)
            for (int x = tab.left(); x <= tab.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 80) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        const int advance = tabs->fontMetrics().horizontalAdvance(pages->tabText(i));
        QVERIFY2(last - first + 1 >= advance - 4, qPrintable(pages->tabText(i)));
    }
    // Nothing is hidden, so nothing scrolls.
    for (const QToolButton* arrow : tabs->findChildren<QToolButton*>()) QVERIFY(!arrow->isVisible());
    ShowPage(form_->PathTabSheet);
    ShowPage(form_->FontTabSheet);
}

void PathPageTest::cutOffTextsAreShownWhole_data() {
    QTest::addColumn<int>("workX");
    QTest::addColumn<bool>("beyond");  // the program cuts beyond both sides of the work area
    QTest::addColumn<bool>("cutOff");  // the status text is longer than the status bar
    const bool yes = true, no = false;
    QTest::newRow("default, inside") << 450 << no << no;
    QTest::newRow("default, beyond") << 450 << yes << yes;
    QTest::newRow("narrowest, inside") << 200 << no << yes;
    QTest::newRow("narrowest, beyond") << 200 << yes << yes;
}

void PathPageTest::cutOffTextsAreShownWhole() {
    QFETCH(int, workX);
    QFETCH(bool, beyond);
    QFETCH(bool, cutOff);
    SetWorkWidth(workX);
    form_->NcMemo->setPlainText(beyond ? ProgramBeyondBothSides(workX)
                                       : QString::fromUtf8(kWorkedProgram));
    ShowPage(form_->PathTabSheet);
    const QString whole = form_->StatusText();
    const QString warning = QStringLiteral("ﾜｰｸ領域を X-40.86 / X+40.86 はみ出しています");
    QCOMPARE(whole.endsWith(QStringLiteral("  ") + warning), beyond);

    // The status bar shows what fits, says where it is cut, and has the rest in its tool tip.
    const ElidedLabel* status = form_->MainStatusLabel;
    const QString shown = status->text();
    QVERIFY(status->fontMetrics().horizontalAdvance(shown) <= status->contentsRect().width());
    if (cutOff) {
        QVERIFY2(shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1)), qPrintable(shown));
        QCOMPARE(status->toolTip(), whole);
    } else {
        QCOMPARE(shown, whole);
        QCOMPARE(status->toolTip(), QString());
    }

    // The warning on the page is there in full, in lines as the page is narrow.
    const QList<QLabel*> notes = form_->PathView->findChildren<QLabel*>();
    const auto found = std::find_if(notes.begin(), notes.end(),
                                    [&](const QLabel* note) { return note->text() == warning; });
    QCOMPARE(found != notes.end(), beyond);
    if (!beyond) {
        // The label follows its width: at the default width the same text fits again.
        SetWorkWidth(450);
        QCOMPARE(status->text(), whole);
        QCOMPARE(status->toolTip(), QString());
        return;
    }
    const QLabel* note = *found;
    QVERIFY(note->isVisible());
    QVERIFY(form_->PathView->rect().contains(note->geometry()));
    const QRect room = note->contentsRect();
    QVERIFY(room.contains(note->fontMetrics().boundingRect(room, Qt::TextWordWrap, warning)));
}

TRACEMILL_WINDOW_TEST_MAIN(PathPageTest)
#include "path_page_test.moc"
