// The main window's commands: the make-data run and its stages, font selection, and the
// drawing and line-list helpers they are built on.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

#include "nc/nc_program.h"
#include "app/memo_edit.h"
#include "app/memo_lines.h"
#include "app/paint_box.h"
#include "app/render.h"
#include "app/color_combo_box.h"
#include "app/config_form.h"
#include "trace/tracer.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

namespace {

// The status line the tests expect while no run has completed: a refused run and a font selection
// on its own both leave it standing.
const QString kStartText = QStringLiteral("手順: ﾌｫﾝﾄ選択 -> 加工文字列指定 -> ﾃﾞｰﾀ作成");

// Pixels of the image that differ from the colour.
int CountOther(const QImage& image, QColor color) {
    // The comparison is exact, so a blended pixel between background and ink colour counts as
    // differing.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != color) ++count;
    return count;
}

// The complement of CountOther, so the two add up to the number of pixels. When CountOther for
// white equals CountColor for black, an image holds nothing but those two colours and no shades
// between them.
int CountColor(const QImage& image, QColor color) {
    return image.width() * image.height() - CountOther(image, color);
}

// The bounding box of the pixels that differ from the colour.
QRect ImageInkBox(const QImage& image, QColor background) {
    // Starts as a null rectangle, which a union ignores, so an image of plain background returns a
    // box for which isEmpty() is true. QRect counts its right and bottom edges inclusively: ink in
    // the last column of a 40 pixel wide image gives right() == 39, not 40.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

// Each test works on windows opened by init. It sets controls on form_ and config_, queues dialog
// answers in prompts_, starts a command and then reads the pages. prompts_->shown keeps growing
// until a test clears it, so a test that counts boxes after an earlier command either clears it
// first or counts the earlier boxes too.
class MainFormTest : public QObject, protected WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyStringIsRefusedAndNothingChanges();
    void pastedLineBreaksAndTabsBecomeBlanks_data();
    void pastedLineBreaksAndTabsBecomeBlanks();
    void fontSelectionCreatesBothImagesAndAlwaysOffersTheWindowFont();
    void cancelledFontSelectionCreatesNothing();
    void makeDataFillsTheThreePages();
    void makeDataWithoutFontSelectionUsesTheWindowFont();
    void charactersTheFontLacksAreCutOnlyWhenTheUserSaysSo();
    void stagesReadUncommittedOptions();
    void fontImageStandsWhereTheOutlineIs_data();
    void fontImageStandsWhereTheOutlineIs();
    void toleranceModeShowsTheLargestDeviationReached();
    void refusedDivisionCountStopsBeforeAnythingChanges();
    void firstRunStoppedAtTheDivisionCountStillMakesBothImages_data();
    void firstRunStoppedAtTheDivisionCountStillMakesBothImages();
    void unreadableLineWidthEndsTheCommandWithTheExceptionBox();
    void failedProgramStageLeavesNoProgram_data();
    void failedProgramStageLeavesNoProgram();
    void unreadableCoordinateTextLeavesNoProgram();
    void stoppedRunLeavesEveryPageAsItWas();
    void exitClosesTheWindow();

    void renderedTextStartsAtTheTopLeftAndIsCut();
    void penStepsMoveAndDraw();
    void fontRequestFromQtFont_data();
    void fontRequestFromQtFont();
    void colorsAreBlueGreenRed_data();
    void colorsAreBlueGreenRed();
    void memoLines_data();
    void memoLines();
    void memoSetTextAndClear();
};

// Qt Test skips the test function when init fails, so no test goes on with windows that did not
// open.
void MainFormTest::init() { QVERIFY(OpenWindows(Shown::Yes)); }

void MainFormTest::cleanup() { CloseWindows(); }

// Covers both ways into the run, and checks that the refusal comes before the images are created
// and before either memo or the status text is touched.
void MainFormTest::emptyStringIsRefusedAndNothingChanges() {
    // From the tool button and from the menu alike.
    for (auto start : {std::function<void()>([this] { form_->OutputToolButton->click(); }),
                       std::function<void()>([this] { form_->MakeNcDataMenuItem->trigger(); })}) {
        // Both passes use the same prompts_; without the clearing, the second would count two
        // boxes.
        prompts_->shown.clear();
        start();
        QCOMPARE(prompts_->shown.size(), std::size_t{1});
        QCOMPARE(prompts_->shown[0].kind, QStringLiteral("message"));
        QCOMPARE(prompts_->shown[0].text, QStringLiteral("加工文字列が指定されていません"));
        QVERIFY(!form_->FontImage() && !form_->OutlineImage());
        QVERIFY(form_->TxtMemo->toPlainText().isEmpty());
        QVERIFY(form_->NcMemo->toPlainText().isEmpty());
        QCOMPARE(form_->StatusText(), kStartText);
        QCOMPARE(form_->MainPageControl->currentWidget(), form_->FontTabSheet);
    }
    // A text of blanks is not empty: the run goes through, with an empty coordinate text.
    prompts_->shown.clear();
    // The check for an empty string does not trim. The blanks still lead to a message from the
    // program stage, so the loop below looks for the one wrong text and does not ask for no box at
    // all.
    form_->StringEdit->setText(QStringLiteral("  "));
    form_->OutputToolButton->click();
    QVERIFY(form_->FontImage().has_value());
    QVERIFY(form_->TxtMemo->toPlainText().isEmpty());
    for (const ShownBox& box : prompts_->shown)
        QVERIFY(box.text != QStringLiteral("加工文字列が指定されていません"));
}

void MainFormTest::pastedLineBreaksAndTabsBecomeBlanks_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("field");  // "ab" with the paste between a and b
    // The cursor expected after the paste, which goes in at position 1. For "x\r\ny" three
    // characters arrive, since the CR LF pair becomes one blank, so the cursor ends at 1 + 3 = 4.
    QTest::addColumn<int>("cursor");
    QTest::newRow("crlf") << QStringLiteral("x\r\ny") << QStringLiteral("ax yb") << 4;
    QTest::newRow("lf") << QStringLiteral("x\ny") << QStringLiteral("ax yb") << 4;
    QTest::newRow("cr") << QStringLiteral("x\ry") << QStringLiteral("ax yb") << 4;
    QTest::newRow("tab") << QStringLiteral("x\ty") << QStringLiteral("ax yb") << 4;
    // The final line break is kept as a blank too: two characters, a blank, two characters and a
    // blank make six, so the cursor stands at 7.
    QTest::newRow("lines copied from a list")
        << QStringLiteral("東京\r\n大阪\r\n") << QStringLiteral("a東京 大阪 b") << 7;
    // LF, CR LF and tab are three separators in four characters, and give three blanks: 1 + 3 = 4.
    // Runs of separators are not merged.
    QTest::newRow("blank lines keep a blank each")
        << QStringLiteral("\n\r\n\t") << QStringLiteral("a   b") << 4;
    QTest::newRow("unicode line separator") << QString(QChar(0x2028)) << QStringLiteral("a b") << 2;
    QTest::newRow("plain text as it is") << QStringLiteral("No.1 ") << QStringLiteral("aNo.1 b") << 6;
}

void MainFormTest::pastedLineBreaksAndTabsBecomeBlanks() {
    QFETCH(QString, pasted);
    QFETCH(QString, field);
    QFETCH(int, cursor);
    // The cursor is put between the two letters, so that the comparison shows both where the text
    // went in and that what stood on either side is kept.
    form_->StringEdit->setText(QStringLiteral("ab"));
    form_->StringEdit->setCursorPosition(1);
    QApplication::clipboard()->setText(pasted);
    form_->StringEdit->setFocus();
    // Pasted with the key and the real clipboard, because setText would go past the field's
    // handling of a paste.
    QTest::keyClick(form_->StringEdit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form_->StringEdit->text(), field);
    QCOMPARE(form_->StringEdit->cursorPosition(), cursor);
    // Typing goes on where the paste ended.
    QTest::keyClicks(form_->StringEdit, QStringLiteral("z"));
    QCOMPARE(form_->StringEdit->text(), field.left(cursor) + u'z' + field.mid(cursor));
}

// The font offered in the dialog and the font chosen for the lettering are separate things: a
// choice changes the second, while the next dialog starts from the window font again.
void MainFormTest::fontSelectionCreatesBothImagesAndAlwaysOffersTheWindowFont() {
    const QFont windowFont = form_->font();
    prompts_->fontAnswers.push_back(Choice("IPAGothic", 48, QColor(0x80, 0, 0)));
    form_->FontToolButton->click();
    QCOMPARE(prompts_->fontsOffered.size(), std::size_t{1});
    QCOMPARE(prompts_->fontsOffered[0], windowFont);
    QVERIFY(form_->FontImage() && form_->OutlineImage());
    QCOMPARE(form_->FontImage()->size(), QSize(450, 150));
    QCOMPARE(form_->OutlineImage()->size(), QSize(450, 150));
    QCOMPARE(form_->LetteringFont().family(), QStringLiteral("IPAGothic"));
    QCOMPARE(form_->LetteringColor(), QColor(0x80, 0, 0));
    QCOMPARE(form_->StatusText(), kStartText);

    // The second time, from the menu, after a larger work area: the window font is offered
    // again and the existing images are neither replaced nor resized.
    form_->SetOuterWidth(616);
    prompts_->fontAnswers.push_back(Choice("IPAPGothic", 20));
    form_->FontSelectMenuItem->trigger();
    QCOMPARE(prompts_->fontsOffered.size(), std::size_t{2});
    QCOMPARE(prompts_->fontsOffered[1], windowFont);
    QCOMPARE(form_->FontImage()->size(), QSize(450, 150));
    QCOMPARE(form_->LetteringFont().family(), QStringLiteral("IPAPGothic"));
    // The second choice names no colour and the lettering turns black, so the dark red of the
    // first choice does not carry over.
    QCOMPARE(form_->LetteringColor(), QColor(Qt::black));
}

void MainFormTest::cancelledFontSelectionCreatesNothing() {
    const QFont before = form_->LetteringFont();
    form_->FontToolButton->click();  // the queue is empty: cancelled
    QCOMPARE(prompts_->fontsOffered.size(), std::size_t{1});
    QVERIFY(!form_->FontImage() && !form_->OutlineImage());
    // The font is compared with the one read before the command, so a cancelled dialog must leave
    // the lettering font alone as well as create no images.
    QCOMPARE(form_->LetteringFont(), before);
    QVERIFY(prompts_->shown.empty());
}

// Follows one string through the whole run and ties the pages to each other: the contours counted
// in the coordinate text are the number of feed-downs the program must have.
void MainFormTest::makeDataFillsTheThreePages() {
    prompts_->fontAnswers.push_back(Choice("IPAGothic", 48));
    form_->FontToolButton->click();
    form_->StringEdit->setText(QStringLiteral("文字ABC"));
    form_->OutputToolButton->click();
    QVERIFY2(prompts_->shown.empty(),
             prompts_->shown.empty() ? "" : qPrintable(prompts_->shown[0].text));

    // Font page: white background, black text from the top-left corner; 48 points are 64
    // pixels, so two full-width and three half-width characters measure 224 pixels.
    const QImage& font = *form_->FontImage();
    QCOMPARE(font.size(), QSize(450, 150));
    // The limits leave room on both sides of the computed 224 pixels for the space around the
    // glyphs, and below the 64 pixel line.
    const QRect ink = ImageInkBox(font, Qt::white);
    QVERIFY2(
        ink.left() < 16 && ink.top() < 20 && ink.right() > 200 && ink.right() < 240 && ink.bottom() < 80,
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    // The corner farthest from the text, so the background was filled over the full size and not
    // just behind the letters.
    QCOMPARE(font.pixelColor(449, 149), QColor(Qt::white));

    // Txt page: point lines "X Y " and an empty line after every contour, the last line empty.
    const MemoLines txt(form_->TxtMemo);
    QVERIFY(txt.Count() > 50);
    QVERIFY(txt.Line(txt.Count() - 1).isEmpty());
    // Both numbers are followed by a blank, the second one at the end of the line too. The pattern
    // is anchored at both ends, so a missing or doubled blank fails as surely as a stray
    // character.
    const QRegularExpression pointLine(QStringLiteral("^-?[0-9]+(\\.[0-9]+)? -?[0-9]+(\\.[0-9]+)? $"));
    // A contour is closed by its empty line, so counting the empty lines counts the contours, the
    // last one included.
    int contours = 0;
    for (const std::string& line : txt.Lines()) {
        if (line.empty())
            ++contours;
        else
            QVERIFY2(pointLine.match(QString::fromStdString(line)).hasMatch(), line.c_str());
    }
    QVERIFY(contours >= 8);  // 文 and 字 have several contours each, A two, B three, C one

    // Outline page: black lines on white within the image, where the letters are.
    const QImage& outline = *form_->OutlineImage();
    QCOMPARE(outline.size(), QSize(450, 150));
    QVERIFY(CountColor(outline, Qt::black) > 500);
    // With the complement in CountColor this says that each pixel that is not white is black, so
    // the outline is drawn without smoothed edges.
    QCOMPARE(CountOther(outline, Qt::white), CountColor(outline, Qt::black));

    // Nc page: header, trailer, one feed-down per contour.
    const std::vector<std::string> nc = MemoLines(form_->NcMemo).Lines();
    QVERIFY(nc.size() > 11 + 2 * static_cast<std::size_t>(contours));
    QCOMPARE(nc[0], std::string("%"));
    QCOMPARE(nc[1], std::string("O1321"));
    QCOMPARE(nc[2], std::string("G92X0Y0Z50."));
    QVERIFY(nc[3].rfind("G90G17G00X", 0) == 0);
    QCOMPARE(nc[nc.size() - 2], std::string("M30"));
    QCOMPARE(nc.back(), std::string("%"));
    // Exactly one feed-down for each empty line of the coordinate text: a contour that is skipped,
    // or cut into twice, changes this count.
    QCOMPARE(static_cast<int>(std::count(nc.begin(), nc.end(), std::string("G01Z-0.1F900"))), contours);
    QVERIFY(LargestCoordinates(*form_).first > 200 && LargestCoordinates(*form_).second > 20);

    // The run ends with the summary of the page in front.
    QCOMPARE(form_->StatusText(), QStringLiteral("ﾜｰｸ領域: W450 H150"));
    // The previews show the images.
    QCOMPARE(form_->FontPaintBox->grab().toImage().pixelColor(ink.center()),
             font.pixelColor(ink.center()));
}

void MainFormTest::makeDataWithoutFontSelectionUsesTheWindowFont() {
    // No font answer is queued and no font command is given, so the run itself has to create the
    // images that a font selection creates in the other tests.
    form_->StringEdit->setText(QStringLiteral("A"));
    form_->MakeNcDataMenuItem->trigger();
    QVERIFY(prompts_->shown.empty());
    QVERIFY(form_->FontImage() && form_->OutlineImage());
    // 12 pixels: the letter stays within the first line of pixels.
    const QRect ink = ImageInkBox(*form_->FontImage(), Qt::white);
    QVERIFY(!ink.isEmpty() && ink.bottom() < 16 && ink.right() < 16);
    QVERIFY(MemoLines(form_->TxtMemo).Count() > 3);
    QVERIFY(MemoLines(form_->NcMemo).Count() > 10);
}

// The stages take their options from the controls as they stand and not from config_->settings,
// which is why the dialog is left open and unconfirmed here.
void MainFormTest::stagesReadUncommittedOptions() {
    // Changed in the open dialog, never confirmed.
    config_->show();
    // These values carry blue in the high byte and red in the low one, as colorsAreBlueGreenRed
    // checks, so 0x00FFFF is green plus red.
    config_->FontBmpBgJvColorComboBox->SetColor(0x0000FF);       // red
    config_->OutlineBmpBgJvColorComboBox->SetColor(0x00FFFF);    // yellow
    config_->OutlineBmpLineJvColorComboBox->SetColor(0xFF0000);  // blue
    config_->NcProgNoEdit->setText(QStringLiteral("O0001"));
    config_->NcZMoveDistanceJvEdit->setText(QStringLiteral("50.5"));
    config_->TxtCurveNoneRadioButton->setChecked(true);
    form_->StringEdit->setText(QStringLiteral("I"));
    form_->OutputToolButton->click();
    QVERIFY(prompts_->shown.empty());

    QCOMPARE(form_->FontImage()->pixelColor(449, 149), QColor(Qt::red));
    QCOMPARE(form_->OutlineImage()->pixelColor(449, 149), QColor(Qt::yellow));
    QVERIFY(CountColor(*form_->OutlineImage(), Qt::blue) > 0);
    const std::vector<std::string> nc = MemoLines(form_->NcMemo).Lines();
    QCOMPARE(nc[1], std::string("O0001"));
    QCOMPARE(nc[2], std::string("G92X0Y0Z50.5."));
    // Nothing was committed.
    QCOMPARE(config_->settings.NcProgNo, std::string("O1321"));
}

void MainFormTest::fontImageStandsWhereTheOutlineIs_data() {
    QTest::addColumn<QString>("family");
    // Points at 96 dots per inch are 4/3 of a pixel: 11.25 points are 15 pixels, 15 points are 20
    // and 8.25 points are 11, the sizes in the row names.
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("vertical");
    // At 15 px the toolkit's own text drawing, at fractional advances, ran 21 px wider over
    // forty letters than the whole-pixel cells the trace steps.
    QTest::newRow("IPAGothic 15px latin") << "IPAGothic" << 11.25 << QString(40, u'H') << false;
    QTest::newRow("IPAGothic 20px japanese")
        << "IPAGothic" << 15.0 << QStringLiteral("東京都港区（ｱｲｳ）、かな。") << false;
    QTest::newRow("DejaVu Sans 11px latin")
        << "DejaVu Sans" << 8.25 << QStringLiteral("Hamburgefonts WAVE jiff 0123") << false;
    // Drawing and tracing must both leave these characters out. If just one of them advanced, the
    // letters after it would shift and the right edges would no longer agree.
    QTest::newRow("control characters neither draw nor advance")
        << "IPAGothic" << 15.0 << QStringLiteral("A\u0001B\u200EC\u0007D") << false;
    QTest::newRow("IPAGothic 20px vertical")
        << "IPAGothic" << 15.0 << QStringLiteral("東京都（港区）ー１") << true;
}

// Draws the same string by two routes, as filled glyphs and as traced outlines, and compares the
// ink boxes. One pixel of difference is allowed on an edge, which is far less than an error in the
// advance adds up to over a line.
void MainFormTest::fontImageStandsWhereTheOutlineIs() {
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(QString, text);
    QFETCH(bool, vertical);
    // Set before the run because the stages read the control directly; the one flag has to turn
    // both the font image and the outline.
    config_->TxtVerticalCheckBox->setChecked(vertical);
    prompts_->fontAnswers.push_back(Choice(family.toUtf8().constData(), points));
    form_->FontToolButtonClick();
    form_->StringEdit->setText(text);
    form_->OutputToolButtonClick();
    QVERIFY(prompts_->shown.empty());
    // Both images have a white background by default, so the same background colour finds the ink
    // in either.
    const QRect font = ImageInkBox(*form_->FontImage(), Qt::white);
    const QRect outline = ImageInkBox(*form_->OutlineImage(), Qt::white);
    QVERIFY(!font.isEmpty());
    const QString boxes = QStringLiteral("font %1..%2 x %3..%4, outline %5..%6 x %7..%8")
                              .arg(font.left())
                              .arg(font.right())
                              .arg(font.top())
                              .arg(font.bottom())
                              .arg(outline.left())
                              .arg(outline.right())
                              .arg(outline.top())
                              .arg(outline.bottom());
    // Across, the glyphs stand where they are traced; down, the outline image keeps the
    // trace's own baseline, so only the lettering's height has to agree.
    QVERIFY2(std::abs(font.left() - outline.left()) <= 1 &&
                 std::abs(font.right() - outline.right()) <= 1 &&
                 std::abs(font.height() - outline.height()) <= 1,
             qPrintable(boxes));
    // A column is taller than wide, a line wider than tall.
    QCOMPARE(font.height() > font.width(), vertical);
}

void MainFormTest::toleranceModeShowsTheLargestDeviationReached() {
    prompts_->fontAnswers.push_back(Choice("IPAGothic", 48));
    form_->FontToolButtonClick();
    form_->StringEdit->setText(QStringLiteral("Sô"));
    config_->TxtCurveToleranceRadioButton->setChecked(true);
    config_->TxtCurveToleranceJvEdit->setText(QStringLiteral("0.05"));
    form_->OutputToolButtonClick();
    QVERIFY(prompts_->shown.empty());
    // The status text belongs to the page in front, so the coordinate page has to be shown before
    // its line count and deviation can be read.
    form_->MainPageControl->setCurrentWidget(form_->TxtTabSheet);
    const QString status = form_->StatusText();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^座標ﾌｧｲﾙ行数: (\\d+) 最大誤差: ([0-9.]+)$")).match(status);
    QVERIFY2(match.hasMatch(), qPrintable(status));
    // The count in the status line is that of MemoLines, so the empty lines after contours are
    // included in it.
    QCOMPARE(match.captured(1).toLongLong(), qlonglong(MemoLines(form_->TxtMemo).Count()));
    const double reached = match.captured(2).toDouble();
    // Above zero because the string has curves, which straight pieces can only approach; at most
    // 0.05 because that was the tolerance asked for.
    QVERIFY2(reached > 0.0 && reached <= 0.05, qPrintable(status));
    // A tighter tolerance: more lines, a smaller deviation.
    config_->TxtCurveToleranceJvEdit->setText(QStringLiteral("0.005"));
    form_->OutputToolButtonClick();
    const QRegularExpressionMatch tighter =
        QRegularExpression(QStringLiteral("^座標ﾌｧｲﾙ行数: (\\d+) 最大誤差: ([0-9.]+)$"))
            .match(form_->StatusText());
    QVERIFY(tighter.hasMatch());
    // The earlier match keeps its own copy of the status text it was made from, so it can still be
    // compared after two runs.
    QVERIFY(tighter.captured(1).toLongLong() > match.captured(1).toLongLong());
    QVERIFY(tighter.captured(2).toDouble() <= 0.005);
    // Other modes have no deviation to tell.
    config_->TxtCurveSplineRadioButton->setChecked(true);
    form_->OutputToolButtonClick();
    QCOMPARE(form_->StatusText(),
             QStringLiteral("座標ﾌｧｲﾙ行数: %1").arg(MemoLines(form_->TxtMemo).Count()));
    // A tolerance that is no number stops the run with its message, before the trace.
    config_->TxtCurveToleranceRadioButton->setChecked(true);
    config_->TxtCurveToleranceJvEdit->setText(QStringLiteral("-1"));
    form_->OutputToolButtonClick();
    // Nothing has cleared the list in this test, so a count of one also shows that the runs since
    // the last check put up no box.
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].text, QStringLiteral("許容誤差は0より大きい数値を指定してください"));
}

// A count that can be read but is refused is caught before the pages are touched. A setting that
// fails inside a later stage ends differently, as
// unreadableLineWidthEndsTheCommandWithTheExceptionBox shows.
void MainFormTest::refusedDivisionCountStopsBeforeAnythingChanges() {
    form_->StringEdit->setText(QStringLiteral("A"));
    form_->OutputToolButton->click();
    const QString txt = form_->TxtMemo->toPlainText();
    const QString nc = form_->NcMemo->toPlainText();
    // With this page in front the status gives the line count, so a new trace would show there as
    // well as in the memo.
    form_->MainPageControl->setCurrentWidget(form_->TxtTabSheet);
    const QString status = form_->StatusText();

    config_->TxtCurveSplineRadioButton->setChecked(true);
    config_->TxtSplineDivNumJvEdit->setText(QStringLiteral("0"));
    // The string changes together with the bad count: had any stage run, the pages would hold the
    // letter B and differ from the saved texts.
    form_->StringEdit->setText(QStringLiteral("B"));
    prompts_->shown.clear();
    form_->OutputToolButton->click();
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].kind, QStringLiteral("message"));
    QCOMPARE(prompts_->shown[0].text, QStringLiteral("多点線(ｽﾌﾟﾗｲﾝ)の分割数は1以上を指定してください"));
    QCOMPARE(form_->TxtMemo->toPlainText(), txt);
    QCOMPARE(form_->NcMemo->toPlainText(), nc);
    QCOMPARE(form_->StatusText(), status);
}

void MainFormTest::firstRunStoppedAtTheDivisionCountStillMakesBothImages_data() {
    QTest::addColumn<QString>("divisions");
    QTest::addColumn<QString>("kind");
    // "0" is an integer and is turned down by a check with a message of its own, while "x" fails
    // already when it is read, which ends in the exception box.
    QTest::newRow("refused count") << QStringLiteral("0") << QStringLiteral("message");
    QTest::newRow("count not an integer") << QStringLiteral("x") << QStringLiteral("exception");
}

// A first run that gets past the empty-text check makes both images, whatever stops it later:
// from then on no save command may refuse for want of data.
void MainFormTest::firstRunStoppedAtTheDivisionCountStillMakesBothImages() {
    QFETCH(QString, divisions);
    QFETCH(QString, kind);
    config_->TxtCurveSplineRadioButton->setChecked(true);
    config_->TxtSplineDivNumJvEdit->setText(divisions);
    form_->StringEdit->setText(QStringLiteral("A"));
    form_->OutputToolButton->click();
    // One box for either failure, and yet both images exist afterwards, so creating them comes
    // before the division count is read.
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].kind, kind);
    QVERIFY(form_->FontImage().has_value());
    QVERIFY(form_->OutlineImage().has_value());
    QCOMPARE(form_->OutlineImage()->size(), QSize(450, 150));
}

// Stops the run in the middle, in the outline stage. The first run fills the pages, so that
// afterwards one can tell which were cleared and which were never reached.
void MainFormTest::unreadableLineWidthEndsTheCommandWithTheExceptionBox() {
    form_->StringEdit->setText(QStringLiteral("A"));
    form_->OutputToolButton->click();
    const QString nc = form_->NcMemo->toPlainText();
    const QString status = form_->StatusText();

    config_->OutlineBmpLineWidthJvEdit->setText(QStringLiteral("x"));
    prompts_->shown.clear();
    form_->MakeNcDataMenuItem->trigger();
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].kind, QStringLiteral("exception"));
    QCOMPARE(prompts_->shown[0].text, QStringLiteral("'x' は整数ではありません"));
    // Cleared and filled before the width was read; the next stage never ran.
    QVERIFY(form_->TxtMemo->toPlainText().isEmpty());
    // Filled with the background and no line drawn: the image is blank and not the outline of the
    // first run.
    QCOMPARE(CountOther(*form_->OutlineImage(), Qt::white), 0);
    QCOMPARE(form_->NcMemo->toPlainText(), nc);
    QCOMPARE(form_->StatusText(), status);

    // The window goes on working.
    config_->OutlineBmpLineWidthJvEdit->setText(QStringLiteral("3"));
    form_->OutputToolButton->click();
    // Still the one box from the failed run, as the list was not cleared: the second attempt added
    // none.
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QVERIFY(!form_->TxtMemo->toPlainText().isEmpty());
}

// The rows with a control fail while a setting is read and give the exception box; the last row
// fails on the coordinate text itself and gives a message.
void MainFormTest::failedProgramStageLeavesNoProgram_data() {
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("control");  // the options control given an unreadable text
    QTest::addColumn<QString>("badText");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString notInteger = QStringLiteral("'%1' は整数ではありません");
    QTest::newRow("work area X") << "AB"
                                 << "FontWorkX"
                                 << "abc"
                                 << "exception" << notInteger.arg("abc");
    // An empty field is not taken as zero. It is refused like any other text that is no integer,
    // and the message shows the empty text between its quotes.
    QTest::newRow("work area Y") << "AB"
                                 << "FontWorkY"
                                 << ""
                                 << "exception" << notInteger.arg("");
    QTest::newRow("origin X") << "AB"
                              << "NcOriginToX"
                              << "1.5"
                              << "exception" << notInteger.arg("1.5");
    QTest::newRow("origin Y") << "AB"
                              << "NcOriginToY"
                              << "y"
                              << "exception" << notInteger.arg("y");
    // A string of blanks traces to an empty coordinate text, which has no program.
    QTest::newRow("blanks") << "  "
                            << ""
                            << ""
                            << "message" << QString::fromStdString(NcEmptyTextMessage());
}

// Checks that a failure in the last stage does not leave the program of the previous string beside
// the coordinates of the new one, where it could be saved by mistake.
void MainFormTest::failedProgramStageLeavesNoProgram() {
    QFETCH(QString, string);
    QFETCH(QString, control);
    QFETCH(QString, badText);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // A good run first, so that there are a program and maxima above zero to lose.
    form_->StringEdit->setText(QStringLiteral("A"));
    form_->OutputToolButton->click();
    QVERIFY(!form_->NcMemo->toPlainText().isEmpty());
    QVERIFY(LargestCoordinates(*form_).first > 0);

    // Turns the name in the row into the control it stands for. The row of blanks has no name and
    // gets a null pointer, which the code below tests before using it.
    QLineEdit* edit = control == "FontWorkX"     ? config_->FontWorkXJvEdit
                      : control == "FontWorkY"   ? config_->FontWorkYJvEdit
                      : control == "NcOriginToX" ? config_->NcOriginToXJvEdit
                      : control == "NcOriginToY" ? config_->NcOriginToYJvEdit
                                                 : nullptr;
    // The text the control had at the start, put back at the end to show that mending this one
    // field is enough.
    const QString goodText = edit ? edit->text() : QString();
    // The work area and origin are read only for a centred program; with this box off, the
    // unreadable texts would go unnoticed.
    config_->NcCenterWorkCheckBox->setChecked(true);
    if (edit) edit->setText(badText);
    form_->StringEdit->setText(string);
    prompts_->shown.clear();
    form_->OutputToolButton->click();
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].kind, kind);
    QCOMPARE(prompts_->shown[0].text, message);
    // The new string is traced; the earlier string's program is gone with its maxima.
    const QString traced = form_->TxtMemo->toPlainText();
    // One comparison for both kinds of row: "AB" must leave coordinates, and the two blanks must
    // leave none.
    QCOMPARE(traced.isEmpty(), string.trimmed().isEmpty());
    QCOMPARE(form_->NcMemo->toPlainText(), QString());
    QCOMPARE(LargestCoordinates(*form_), std::make_pair(0.0, 0.0));
    // So there is no program to save.
    prompts_->shown.clear();
    form_->SaveNcMenuItem->trigger();
    // The refusal comes before the file dialog: no file name was ever offered.
    QVERIFY(prompts_->saveOffers.empty());
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].text, ShownMessage(Msg::NoData));

    // The row of blanks ends here, as it has no setting that could be mended.
    if (!edit) return;
    // Without centring neither the work area nor the origin is read.
    config_->NcCenterWorkCheckBox->setChecked(false);
    prompts_->shown.clear();
    form_->OutputToolButton->click();
    QVERIFY(prompts_->shown.empty());
    // The string and the trace options are unchanged, so the coordinates must come out the same as
    // in the run that failed later on.
    QCOMPARE(form_->TxtMemo->toPlainText(), traced);
    QVERIFY(!form_->NcMemo->toPlainText().isEmpty());
    // With the text mended, the centred program is made and saved.
    config_->NcCenterWorkCheckBox->setChecked(true);
    edit->setText(goodText);
    form_->OutputToolButton->click();
    QVERIFY(prompts_->shown.empty());
    QVERIFY(!form_->NcMemo->toPlainText().isEmpty());
    form_->SaveNcMenuItem->trigger();
    QCOMPARE(prompts_->saveOffers.size(), std::size_t{1});
}

void MainFormTest::unreadableCoordinateTextLeavesNoProgram() {
    // Edited by hand into something that is no coordinate text; the stage is run alone.
    for (const char* text : {"10 20 \nten 5 \n\n", " 1 2 \n\n", "10 20 \n\n\n"}) {
        // Made anew in each pass, because the pass before has left the program empty and its loss
        // could not be seen again.
        form_->StringEdit->setText(QStringLiteral("A"));
        form_->OutputToolButton->click();
        QVERIFY(!form_->NcMemo->toPlainText().isEmpty());
        form_->TxtMemo->setPlainText(QString::fromUtf8(text));
        prompts_->shown.clear();
        // The stage returns 1 when it refuses the text and has shown its message, and 0 when a
        // program was made, as the last lines of this test show.
        QCOMPARE(form_->MakeNcProgram(), 1);
        QCOMPARE(prompts_->shown.size(), std::size_t{1});
        QCOMPARE(prompts_->shown[0].kind, QStringLiteral("message"));
        QVERIFY(!prompts_->shown[0].text.isEmpty());
        QCOMPARE(form_->NcMemo->toPlainText(), QString());
        QCOMPARE(LargestCoordinates(*form_), std::make_pair(0.0, 0.0));
    }
    // So does an unreadable setting.
    form_->StringEdit->setText(QStringLiteral("A"));
    form_->OutputToolButton->click();
    config_->NcCenterWorkCheckBox->setChecked(true);
    config_->FontWorkXJvEdit->setText(QStringLiteral("abc"));
    // Called directly, the stage lets the exception out. Started from the button or menu, the same
    // kind of bad setting ends in the exception box instead.
    QVERIFY_THROWS_EXCEPTION(std::exception, form_->MakeNcProgram());
    QCOMPARE(form_->NcMemo->toPlainText(), QString());
    QCOMPARE(LargestCoordinates(*form_).first, 0.0);
    // The work area still reads "abc", so with centring left on the next call would throw again.
    config_->NcCenterWorkCheckBox->setChecked(false);
    // A coordinate text edited by hand is what the next program is made from.
    form_->TxtMemo->setPlainText(QStringLiteral("10 20 \n30 20 \n10 20 \n\n"));
    QCOMPARE(form_->MakeNcProgram(), 0);
    QCOMPARE(LargestCoordinates(*form_), std::make_pair(30.0, 20.0));
}

// A run stopped by the user differs from one that fails: even the coordinate text and the outline
// image, which a failing outline stage has already cleared, must be as they were.
void MainFormTest::stoppedRunLeavesEveryPageAsItWas() {
    form_->StringEdit->setText(QStringLiteral("A"));
    form_->OutputToolButton->click();
    QVERIFY(!QApplication::overrideCursor());
    const QString txt = form_->TxtMemo->toPlainText();
    const QString nc = form_->NcMemo->toPlainText();
    // Copies of the images by value: QImage shares its pixels until one side is written to, so
    // drawing in the form later does not change these two.
    const QImage font = *form_->FontImage();
    const QImage outline = *form_->OutlineImage();
    const QString status = form_->StatusText();
    const std::pair<double, double> largest = LargestCoordinates(*form_);

    // A run of two million lines, stopped by Esc in its progress box as soon as that shows.
    QString text;
    // 300 times ten characters give 3000 characters to trace, and a high division count makes each
    // curve long, so the run cannot be over before the key arrives.
    for (int i = 0; i < 300; ++i) text += QStringLiteral("文字列ABCDEFG");
    form_->StringEdit->setText(text);
    config_->TxtCurveSplineRadioButton->setChecked(true);
    config_->TxtSplineDivNumJvEdit->setText(QStringLiteral("100"));
    // Without a delay the progress box appears at once, and the test does not depend on how fast
    // the machine is.
    form_->ProgressBoxDelayMs = 0;
    bool busy = false;
    bool pressed = false;
    QTimer user;
    // The click below does not return until the run has ended, so the key has to come from a timer
    // that fires during the run. It does nothing until a modal box is visible.
    connect(&user, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible()) return;
        // Read while the box is up, because the busy cursor is gone again by the time the click
        // returns.
        busy =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        // Stopped before the key is sent, so that Esc is pressed once and not again by a further
        // tick.
        user.stop();
        QTest::keyClick(box, Qt::Key_Escape);
        pressed = true;
    });
    user.start(1);
    prompts_->shown.clear();
    form_->OutputToolButton->click();
    // Without this check, a run that finished without ever showing its box could not be told from
    // one where the key was never sent.
    QVERIFY(pressed && busy);
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].text, QStringLiteral("中止しました"));
    QCOMPARE(form_->TxtMemo->toPlainText(), txt);
    QCOMPARE(form_->NcMemo->toPlainText(), nc);
    QCOMPARE(*form_->FontImage(), font);
    QCOMPARE(*form_->OutlineImage(), outline);
    QCOMPARE(form_->StatusText(), status);
    QCOMPARE(LargestCoordinates(*form_), largest);
    QVERIFY(!QApplication::overrideCursor());
}

void MainFormTest::exitClosesTheWindow() {
    form_->ExitMenuItem->trigger();
    QVERIFY(!form_->isVisible());
}

void MainFormTest::renderedTextStartsAtTheTopLeftAndIsCut() {
    QImage image = NewImage(40, 30);
    // The size below rests on this resolution: 36 points times 96 / 72 are 48 pixels.
    QCOMPARE(image.logicalDpiY(), 96);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(36);  // 48 pixels: taller than the image and far wider for the text
    RenderFontImage(image, QStringLiteral("WWWW"), font, Qt::blue, Qt::green);
    const QRect ink = ImageInkBox(image, Qt::green);
    QVERIFY(ink.left() <= 2);    // from the left edge
    // Columns run from 0 to 39, so ink in column 39 touches the edge; the rest of the text is cut
    // and neither wrapped nor made smaller to fit.
    QCOMPARE(ink.right(), 39);   // cut at the right edge
    QCOMPARE(ink.bottom(), 29);  // and at the bottom
    QVERIFY(CountColor(image, Qt::blue) > 50);

    // Nothing at all for an empty text: background only.
    RenderFontImage(image, QString(), font, Qt::blue, Qt::red);
    // The image still held blue text on green from the call above, so rendering has to repaint the
    // whole area even when there is nothing to write.
    QCOMPARE(CountOther(image, Qt::red), 0);
    // Sizes below one pixel still give an image.
    QCOMPARE(NewImage(0, -5).size(), QSize(1, 1));
}

void MainFormTest::penStepsMoveAndDraw() {
    QImage image = NewImage(10, 10);
    // Filled first, so that the white checked below comes from here and not from whatever a new
    // image holds.
    FillImage(image, Qt::white);
    // Move to (1,1), draw to (8,1), move to (1,5) without drawing, draw to (1,8).
    DrawPenSteps(image, {{1, 1, false}, {8, 1, true}, {1, 5, false}, {1, 8, true}}, Qt::black, 1);
    // Stops at 7 although the line is drawn to 8: whether the end pixel itself is painted is left
    // open, and so it is for the column below.
    for (int x = 1; x <= 7; ++x) QCOMPARE(image.pixelColor(x, 1), QColor(Qt::black));
    for (int y = 2; y <= 4; ++y) QCOMPARE(image.pixelColor(1, y), QColor(Qt::white));
    for (int y = 5; y <= 7; ++y) QCOMPARE(image.pixelColor(1, y), QColor(Qt::black));
    // Steps far outside the image are cut off, not a crash; widths out of range are tamed.
    DrawPenSteps(image, {{-2000000000, 5, false}, {2000000000, 5, true}}, Qt::red, 1);
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::red));
    // For the negative width it is enough that the call returns; no pixel is checked after it.
    DrawPenSteps(image, {{0, 0, false}, {9, 9, true}}, Qt::blue, -7);
    DrawPenSteps(image, {{0, 9, false}, {9, 0, true}}, Qt::green, 1 << 30);
    // The corner (0,0) lies well off the diagonal from (0,9) to (9,0), so a thin line would not
    // reach it: the huge width is limited but stays wide.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::green));
}

// A size given in points is converted at 96 dots per inch, 48 to 64 pixels and 9 to 12, while a
// size given in pixels is passed on as it is.
void MainFormTest::fontRequestFromQtFont_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("pixelSize");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QFont points(QStringLiteral("IPAGothic"));
    points.setPointSizeF(48);
    QFont pixels(QStringLiteral("IPAPGothic"));
    pixels.setPixelSize(12);
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setPointSizeF(9);
    bold.setBold(true);
    bold.setItalic(true);
    QTest::newRow("points") << points << "IPAGothic" << 64.0 << 400 << false;
    QTest::newRow("pixels") << pixels << "IPAPGothic" << 12.0 << 400 << false;
    QTest::newRow("bold italic") << bold << "DejaVu Sans" << 12.0 << 700 << true;
}

void MainFormTest::fontRequestFromQtFont() {
    QFETCH(QFont, font);
    QFETCH(QString, family);
    QFETCH(double, pixelSize);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    const FontRequest request = ToFontRequest(font);
    QCOMPARE(QString::fromStdString(request.family), family);
    QCOMPARE(request.pixelSize, pixelSize);
    QCOMPARE(request.weight, weight);
    QCOMPARE(request.italic, italic);
}

void MainFormTest::colorsAreBlueGreenRed_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QColor>("color");
    QTest::newRow("red") << 0x0000FF << QColor(255, 0, 0);
    QTest::newRow("blue") << 0xFF0000 << QColor(0, 0, 255);
    // Taken apart byte by byte: the low byte 0x56 is red, 0x34 is green and 0x12 is blue.
    QTest::newRow("mixed") << 0x123456 << QColor(0x56, 0x34, 0x12);
    // The column holds int, hence the cast. The top byte 0xFF is dropped and does not become an
    // alpha value; the remaining 0x00FF00 is pure green.
    QTest::newRow("top byte ignored") << static_cast<int>(0xFF00FF00u) << QColor(0, 255, 0);
}

void MainFormTest::colorsAreBlueGreenRed() {
    QFETCH(int, value);
    QFETCH(QColor, color);
    QCOMPARE(ToQColor(value), color);
}

// A line break ends a line and does not start another: "a" and "a\n" are both one line, and
// "a\n\n" is two, the second one empty. Blanks at either end of a line are kept, and a CR before
// the LF is dropped.
void MainFormTest::memoLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one without break") << "a" << QStringList{"a"};
    QTest::newRow("one with break") << "a\n" << QStringList{"a"};
    QTest::newRow("blank line counts") << "a\n\n" << QStringList{"a", ""};
    QTest::newRow("only breaks") << "\n\n\n" << QStringList{"", "", ""};
    QTest::newRow("crlf") << "1 2 \r\n3 4 \r\n\r\n" << QStringList{"1 2 ", "3 4 ", ""};
    QTest::newRow("blanks kept") << "  \n x " << QStringList{"  ", " x "};
    QTest::newRow("japanese") << "文字\nABC\n" << QStringList{"文字", "ABC"};
}

void MainFormTest::memoLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    MemoEdit memo;
    // Works on a memo of its own, not on one of the form's pages, so nothing but the splitting
    // into lines is tested.
    MemoLines list(&memo);
    list.SetText(text.toStdString());
    QCOMPARE(list.Count(), static_cast<std::size_t>(lines.size()));
    std::vector<std::string> expected;
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(list.Line(static_cast<std::size_t>(i)), lines[i]);
        expected.push_back(lines[i].toStdString());
    }
    QCOMPARE(list.Lines(), expected);
    // An index one past the end gives an empty string and no error, so a caller cannot tell it
    // from a blank line without asking Count().
    QVERIFY(list.Line(static_cast<std::size_t>(lines.size())).isEmpty());
}

void MainFormTest::memoSetTextAndClear() {
    MemoEdit memo;
    MemoLines list(&memo);
    list.SetText("1 2 \n\n");
    // A coordinate line and the empty line that closes its contour; the final break adds no third
    // line.
    QCOMPARE(list.Count(), std::size_t{2});
    list.Clear();
    QCOMPARE(list.Count(), std::size_t{0});
    QCOMPARE(list.Text(), std::string());
}

// Runs the same string twice, first refusing and then accepting the question, so the two outcomes
// differ by the user's answer alone.
void MainFormTest::charactersTheFontLacksAreCutOnlyWhenTheUserSaysSo() {
    prompts_->fontAnswers.push_back(Choice("IPAGothic", 24));
    form_->FontToolButton->click();
    form_->StringEdit->setText(QStringLiteral("AB"));
    form_->OutputToolButton->click();
    QVERIFY(prompts_->shown.empty());
    const QString txt = form_->TxtMemo->toPlainText();
    const QString nc = form_->NcMemo->toPlainText();
    const QImage font = *form_->FontImage();

    // Cancelled: every page stays as it was.
    form_->StringEdit->setText(QString::fromUtf8("A\U00020BB7B"));
    prompts_->confirmAnswer = false;
    form_->OutputToolButton->click();
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].kind, QStringLiteral("confirm"));
    QVERIFY2(prompts_->shown[0].text.contains(QString::fromUtf8("U+20BB7 \U00020BB7")),
             qPrintable(prompts_->shown[0].text));
    QCOMPARE(form_->TxtMemo->toPlainText(), txt);
    QCOMPARE(form_->NcMemo->toPlainText(), nc);
    QCOMPARE(*form_->FontImage(), font);

    // Continued: the run goes on as before, the lacking character cut as the font's box.
    prompts_->shown.clear();
    prompts_->confirmAnswer = true;
    form_->OutputToolButton->click();
    // The question is asked again in this run, so the earlier refusal was not remembered.
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    // The coordinates differ from those of plain "AB", so the lacking character was traced and not
    // silently left out.
    QVERIFY(form_->TxtMemo->toPlainText() != txt);
    QVERIFY(!form_->NcMemo->toPlainText().isEmpty());
}

// The class is declared in a source file, so the code moc generates for its Q_OBJECT is included
// below, after the class it needs to see.
TRACEMILL_WINDOW_TEST_MAIN(MainFormTest)
#include "main_form_test.moc"
