// The status bar's summaries of the page in front.
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>

#include "app/paint_box.h"
#include "platform/numtext.h"
#include "app/config_form.h"
#include "app/memo_edit.h"
#include "app/page_status.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

// Checks the text the status bar shows for the font, outline, txt and nc pages. Qt Test calls
// init() and cleanup() around every test function and data row, so each starts with new windows, a
// new settings file and an empty record of prompts. Most tests put text or settings into the
// widgets, click a tab through ShowPage() and compare StatusText(); the table of figures instead
// hands a filled PageFacts straight to PageStatus(). Together they pin down when the text may
// change: on a page change or a complete run, not on edits.
class StatusTest : public QObject, protected WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void summaryOfEachPage_data();
    void summaryOfEachPage();
    void ncSummaryOfTheFigures_data();
    void ncSummaryOfTheFigures();
    void userClickOnATabRefreshesAndNothingElseDoes();
    void completeRunRefreshesTheSummaryOfThePageInFront();
    void stoppedRunLeavesTheSummary();
    void fontPageShowsThePaintBoxSize();
};

// A failed QVERIFY here makes Qt Test skip the test function, so the tests use form_ and windows_
// without checking them for null.
void StatusTest::init() { QVERIFY(OpenWindows(Shown::Yes)); }

void StatusTest::cleanup() { CloseWindows(); }

void StatusTest::summaryOfEachPage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("txt");
    QTest::addColumn<QString>("nc");
    QTest::addColumn<QString>("z");
    QTest::addColumn<QString>("expected");
    const QString coordinates = QStringLiteral("1 2 \n3 4 \n1 2 \n\n5 6 \n\n");
    QTest::newRow("font") << 0 << coordinates << ""
                          << "50"
                          << "ﾜｰｸ領域: W450 H150";
    // A line break ends a line and does not open another: the text holds "1 2 ", "3 4 ", "1 2 ",
    // "", "5 6 " and "", which makes 6. The repeated "1 2 " and the blank lines count too.
    QTest::newRow("outline counts blank lines") << 1 << coordinates << ""
                                                << "50"
                                                << "抽出線数: 6";
    QTest::newRow("txt counts the same") << 2 << coordinates << ""
                                         << "50"
                                         << "座標ﾌｧｲﾙ行数: 6";
    // The last line counts even without a break after it: "1 2 ", "" and "3 4 " make 3.
    QTest::newRow("txt without final break") << 2 << "1 2 \n\n3 4 "
                                             << ""
                                             << "50"
                                             << "座標ﾌｧｲﾙ行数: 3";
    QTest::newRow("outline empty") << 1 << ""
                                   << ""
                                   << "50"
                                   << "抽出線数: 0";
    // The Z field holds 50, yet Z0 is expected because the nc page has no lines.
    QTest::newRow("nc before any run") << 3 << ""
                                       << ""
                                       << "50"
                                       << "ﾌﾟﾛｸﾞﾗﾑ行数: 0 最大座標: X0 Y0 Z0";
    QTest::newRow("nc counts its lines, Z as typed") << 3 << ""
                                                     << "%\nO1321\n"
                                                     << " 5x"
                                                     << "ﾌﾟﾛｸﾞﾗﾑ行数: 2 最大座標: X0 Y0 Z 5x";
}

// The program's figures as the nc page's row of the status table writes them.
void StatusTest::ncSummaryOfTheFigures_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("maxX");
    QTest::addColumn<double>("maxY");
    QTest::addColumn<QString>("z");
    QTest::addColumn<QString>("expected");
    // Zero lines turn only Z into 0; the largest X and Y still appear as given.
    QTest::newRow("emptied keeps maxima, Z is 0") << 0 << 60.0 << 32.5 << "50"
                                                  << "ﾌﾟﾛｸﾞﾗﾑ行数: 0 最大座標: X60 Y32.5 Z0";
    QTest::newRow("raw Z text") << 2 << 12.25 << -3.0 << " 5x"
                                << "ﾌﾟﾛｸﾞﾗﾑ行数: 2 最大座標: X12.25 Y-3 Z 5x";
    // 0.1 + 0.2 is slightly more than 0.3 as a double and must still read 0.3; 1e20 takes an
    // exponent with a capital E and no plus sign.
    QTest::newRow("general form") << 1 << 0.1 + 0.2 << 1e20 << "50"
                                  << "ﾌﾟﾛｸﾞﾗﾑ行数: 1 最大座標: X0.3 Y1E20 Z50";
    // The Z text must come through literally. Were it inserted before a later QString::arg() call,
    // its %1 and %2 would be taken as placeholders.
    QTest::newRow("Z with percent signs") << 2 << 1.0 << 2.0 << "%1%2"
                                          << "ﾌﾟﾛｸﾞﾗﾑ行数: 2 最大座標: X1 Y2 Z%1%2";
}

void StatusTest::ncSummaryOfTheFigures() {
    QFETCH(int, lines);
    QFETCH(double, maxX);
    QFETCH(double, maxY);
    QFETCH(QString, z);
    QFETCH(QString, expected);
    PageFacts facts;
    facts.ncLines = static_cast<std::size_t>(lines);
    facts.maxX = maxX;
    facts.maxY = maxY;
    facts.zText = z.toStdString();
    QCOMPARE(PageStatus(MainPage::Nc, facts), expected);
}

// The page number is the tab's index: 0 font, 1 outline, 2 txt, 3 nc. Filling the memos leaves the
// status text alone, so the tab click has to produce the expected one.
void StatusTest::summaryOfEachPage() {
    QFETCH(int, page);
    QFETCH(QString, txt);
    QFETCH(QString, nc);
    QFETCH(QString, z);
    QFETCH(QString, expected);
    form_->TxtMemo->setPlainText(txt);
    form_->NcMemo->setPlainText(nc);
    windows_->configForm->NcZMoveDistanceJvEdit->setText(z);  // typed, not committed
    // Another page first, so that bringing the wanted one to the front is a change.
    ShowPage(form_->MainPageControl->widget(page == 0 ? 1 : 0));
    ShowPage(form_->MainPageControl->widget(page));
    QCOMPARE(form_->StatusText(), expected);
}

void StatusTest::userClickOnATabRefreshesAndNothingElseDoes() {
    const QString start = form_->StatusText();
    // Editing, a new font, a resized window: the start text stays.
    form_->TxtMemo->setPlainText(QStringLiteral("1 2 \n\n"));
    // The click below takes this answer from the queue; with an empty queue the font dialog would
    // count as cancelled and no new font would be set.
    prompts_->fontAnswers.push_back(Choice("IPAGothic", 30));
    form_->FontToolButton->click();
    form_->SetOuterWidth(516);
    QCOMPARE(form_->StatusText(), start);

    ShowPage(form_->TxtTabSheet);
    QCOMPARE(form_->StatusText(), QStringLiteral("座標ﾌｧｲﾙ行数: 2"));
    // Typing into the page changes the count shown only at the next page change.
    form_->TxtMemo->setPlainText(QStringLiteral("1 2 \n3 4 \n1 2 \n\n"));
    QCOMPARE(form_->StatusText(), QStringLiteral("座標ﾌｧｲﾙ行数: 2"));
    // The outline page counts the lines of the txt memo under its own label, so the 4 lines set
    // above show up here.
    ShowPage(form_->OutlineTabSheet);
    QCOMPARE(form_->StatusText(), QStringLiteral("抽出線数: 4"));
}

void StatusTest::completeRunRefreshesTheSummaryOfThePageInFront() {
    ShowPage(form_->NcTabSheet);
    QCOMPARE(form_->StatusText(), QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ行数: 0 最大座標: X0 Y0 Z0"));
    form_->StringEdit->setText(QStringLiteral("L"));
    form_->OutputToolButton->click();
    QVERIFY(prompts_->shown.empty());
    const auto lines = form_->NcMemo->Content().LineCount();
    // Taken before LargestCoordinates() is called, because that refreshes the summary itself when
    // the nc page is in front and would hide a run that had not done so.
    const QString status = form_->StatusText();
    QVERIFY2(status.startsWith(QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ行数: %1 最大座標: X").arg(lines)) &&
                 status.endsWith(QStringLiteral(" Z50")),
             qPrintable(status));
    const auto [maxX, maxY] = LargestCoordinates(*form_);
    QVERIFY(maxX > 0 && maxY > 0);
    // The page in front stays in front.
    QCOMPARE(form_->MainPageControl->currentWidget(), form_->NcTabSheet);
}

// Each of the two runs ends in a box, the first for the empty string and the second for the
// division count of -1, hence two boxes in all.
void StatusTest::stoppedRunLeavesTheSummary() {
    ShowPage(form_->TxtTabSheet);
    const QString shown = form_->StatusText();
    form_->OutputToolButton->click();  // empty string
    QCOMPARE(form_->StatusText(), shown);

    // A run stopped by the tracer leaves it as well.
    windows_->configForm->TxtCurveSplineRadioButton->setChecked(true);
    windows_->configForm->TxtSplineDivNumJvEdit->setText(QStringLiteral("-1"));
    form_->StringEdit->setText(QStringLiteral("O"));
    form_->OutputToolButton->click();
    QCOMPARE(prompts_->shown.size(), std::size_t{2});
    QCOMPARE(form_->StatusText(), shown);
}

void StatusTest::fontPageShowsThePaintBoxSize() {
    // The control's size, not the setting's text.
    windows_->configForm->FontWorkXJvEdit->setText(QStringLiteral("999"));
    // The outer size exceeds the drawing area by 16 across and 121 down, so 616 x 321 gives 600 x
    // 200.
    form_->SetOuterWidth(616);
    form_->SetOuterHeight(321);
    // The font page is in front at the start, so another page has to come first for the click on
    // its tab to be a change.
    ShowPage(form_->NcTabSheet);
    ShowPage(form_->FontTabSheet);
    QCOMPARE(form_->StatusText(), QStringLiteral("ﾜｰｸ領域: W600 H200"));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
TRACEMILL_WINDOW_TEST_MAIN(StatusTest)
#include "status_test.moc"
