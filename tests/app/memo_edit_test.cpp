// The text page: its rows and lines, edits with their undo, and what keys, the mouse, the
// clipboard and the input method do to it.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QtTest>
#include <string>

#include "app/memo_edit.h"
#include "app/memo_lines.h"
#include "app/memo_text.h"
#include "window_test_support.h"

#include <random>
#include <vector>

using namespace tracemill;

namespace {

// Rows and line list rebuilt from scratch, to hold an edited text against.
void ExpectIndexOf(const MemoText& edited) {
    // The row count is compared before the loop because the loop is bounded by the fresh text.
    // With equal counts, no RowStart is asked of the edited text for a row it does not have.
    const MemoText fresh(edited.Text());
    QCOMPARE(edited.RowCount(), fresh.RowCount());
    for (std::size_t r = 0; r < fresh.RowCount(); ++r) QCOMPARE(edited.RowStart(r), fresh.RowStart(r));
    QCOMPARE(edited.LineCount(), fresh.LineCount());
}

// Each row reads "i i%7 " and a break, so i = 8 gives "8 1 \n". The text ends in a break, which
// leaves one empty row after the last line: Numbered(3) makes 3 lines but 4 rows.
std::string Numbered(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += std::to_string(i) + " " + std::to_string(i % 7) + " \n";
    return text;
}

// A page on screen with the keyboard focus, as the user types into it.
bool ShowFocused(MemoEdit& memo) {
    // The fixed size keeps the page to a small part of a long text, so that paging and scrolling
    // have somewhere to go. Failure is reported as a bool because QVERIFY returns from the
    // function it stands in. The caller wraps this call in its own QVERIFY to end the test itself.
    memo.resize(300, 200);
    memo.show();
    if (!QTest::qWaitForWindowExposed(&memo)) return false;
    memo.setFocus();
    return true;
}

}  // namespace

// QtTest runs the private slots in the order declared and calls a test once for each row its
// "_data" slot adds. Every test builds its own page or text, so none depends on an earlier one.
// The clipboard outlives a test, so those reading it copy something first.
class MemoEditTest : public QObject {
    Q_OBJECT
private slots:
    void rowsAndLines_data();
    void rowsAndLines();
    void indexAcrossBlocks();
    void editsKeepTheIndex_data();
    void editsKeepTheIndex();
    void undoAndRedo();
    void keysEditLikeAPlainTextEdit();
    void selectionClipboardAndUndoKeys();
    void inputMethodCommitsAndReplaces();
    void mouseAndPagesOnALargeText();
    void readOnlyRefusesEdits();
};

// Rows and lines count differently. Rows are the breaks plus one, while the empty row after a
// final break is not a line. So "a\n\n" has 3 rows but 2 lines, and the empty text has 1 row and
// no line. "held" is the text as the page keeps it, after line ends and bad bytes have been
// replaced.
void MemoEditTest::rowsAndLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("held");
    QTest::newRow("empty") << QByteArray("") << 1 << QStringList{} << QByteArray("");
    QTest::newRow("no final break") << QByteArray("a") << 1 << QStringList{"a"} << QByteArray("a");
    QTest::newRow("final break") << QByteArray("a\n") << 2 << QStringList{"a"} << QByteArray("a\n");
    QTest::newRow("blank line counts")
        << QByteArray("a\n\n") << 3 << QStringList{"a", ""} << QByteArray("a\n\n");
    QTest::newRow("only breaks") << QByteArray("\n\n\n") << 4 << QStringList{"", "", ""}
                                 << QByteArray("\n\n\n");
    // CR LF is one break and a CR without LF is one too. The input holds CR LF, CR and CR LF,
    // which makes 3 breaks and 4 rows, all kept as plain LF.
    QTest::newRow("crlf and lone cr") << QByteArray("1 2 \r\n3 4 \r\r\n") << 4
                                      << QStringList{"1 2 ", "3 4 ", ""} << QByteArray("1 2 \n3 4 \n\n");
    // Each undecodable byte becomes its own U+FFFD: one for 0xFF, two for the cut-off sequence E6
    // 96. As U+FFFD takes three bytes in UTF-8, 7 bytes of input are held as 13. The literals are
    // split before "b" because a hex escape would otherwise take that letter as a further digit.
    QTest::newRow("not utf-8") << QByteArray(
                                      "a\xff"
                                      "b\n\xe6\x96\n")
                               << 3 << QStringList{"a\uFFFDb", "\uFFFD\uFFFD"}
                               << QByteArray(
                                      "a\xEF\xBF\xBD"
                                      "b\n\xEF\xBF\xBD\xEF\xBF\xBD\n");
    QTest::newRow("japanese") << QByteArray("文字\nABC") << 2 << QStringList{"文字", "ABC"}
                              << QByteArray("文字\nABC");
}

void MemoEditTest::rowsAndLines() {
    QFETCH(QByteArray, text);
    QFETCH(int, rows);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, held);
    MemoEdit memo;
    // The text goes in through the line list and the rows are read back from the page, which shows
    // that both work on one text.
    MemoLines list(&memo);
    list.SetText(text.toStdString());
    QCOMPARE(QByteArray::fromStdString(list.Text()), held);
    QCOMPARE(memo.Content().RowCount(), static_cast<std::size_t>(rows));
    QCOMPARE(list.Count(), static_cast<std::size_t>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) QCOMPARE(list.Line(static_cast<std::size_t>(i)), lines[i]);
    // Asking for the line just past the last must give an empty string.
    QVERIFY(list.Line(static_cast<std::size_t>(lines.size())).isEmpty());
}

// Row starts and the longest row against a plain count, for texts whose line ends fall
// anywhere in the sixteen-byte steps the index takes: several in one step, one at either edge
// of it, runs of empty lines, multibyte characters, with and without the producer's count.
void MemoEditTest::indexAcrossBlocks() {
    // The fixed seed makes every run build the same 200 texts, so a failure can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int lines = static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i) {
            // About a quarter of the lines get 0 to 2 characters, which puts several breaks within
            // sixteen bytes. The others get up to 39 and can span several steps.
            const int length = static_cast<int>(random() % 4 == 0 ? random() % 3 : random() % 40);
            for (int k = 0; k < length; ++k) text += random() % 9 == 0 ? "字" : "7";
            text += '\n';
        }
        // Half of the texts end in a row without a break. This adds no break, so "lines" remains
        // the right count to hand over.
        if (random() % 2) text += "tail";
        // Row 0 starts at 0 even in an empty text, hence the first entry.
        std::vector<std::size_t> starts{0};
        std::size_t longest = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\n') continue;
            // Lengths are in bytes and leave out the break, so a "字" counts as 3.
            longest = std::max(longest, i - starts.back());
            starts.push_back(i + 1);
        }
        // No break closes the last row, so it is measured here. For "7\ntail" the starts are 0 and
        // 2, and the longest row is 6 - 2 = 4.
        longest = std::max(longest, text.size() - starts.back());
        for (const bool counted : {false, true}) {
            const MemoText memo =
                counted ? MemoText(text, static_cast<std::size_t>(lines)) : MemoText(text);
            QCOMPARE(memo.RowCount(), starts.size());
            for (std::size_t r = 0; r < starts.size(); ++r) QCOMPARE(memo.RowStart(r), starts[r]);
            QCOMPARE(memo.LongestRow(), longest);
        }
    }
}

// "from" and "to" are byte offsets, with "to" left out of the range. Equal offsets insert, and an
// empty "with" deletes.
void MemoEditTest::editsKeepTheIndex_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("with");
    QTest::addColumn<QByteArray>("expected");
    // On "ab\ncd\n\nef": rows start at 0, 3, 6, 7.
    QTest::newRow("type in a row") << 1 << 1 << QByteArray("X") << QByteArray("aXb\ncd\n\nef");
    // Every later row start moves by one: the starts become 0, 3, 5, 7, 8.
    QTest::newRow("split a row") << 4 << 4 << QByteArray("\n") << QByteArray("ab\nc\nd\n\nef");
    QTest::newRow("join two rows") << 2 << 3 << QByteArray("") << QByteArray("abcd\n\nef");
    // Bytes 1 to 7 hold three breaks and the new text holds one, so four rows become two, starting
    // at 0 and 3.
    QTest::newRow("across rows") << 1 << 8 << QByteArray("1\n2") << QByteArray("a1\n2f");
    // Offset 9 is the end of the text. The breaks are converted on the way in, so six pasted bytes
    // become "\nx\n".
    QTest::newRow("crlf pasted") << 9 << 9 << QByteArray("\r\nx\r\n") << QByteArray("ab\ncd\n\nef\nx\n");
    QTest::newRow("all") << 0 << 9 << QByteArray("") << QByteArray("");
    QTest::newRow("at the start") << 0 << 0 << QByteArray("\n\n") << QByteArray("\n\nab\ncd\n\nef");
}

void MemoEditTest::editsKeepTheIndex() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, with);
    QFETCH(QByteArray, expected);
    MemoText text("ab\ncd\n\nef");
    // The text alone could be right while the row starts are stale, so the index is checked
    // separately against a rebuilt one.
    text.Replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to), with.toStdString());
    QCOMPARE(QByteArray::fromStdString(text.Text()), expected);
    ExpectIndexOf(text);
}

void MemoEditTest::undoAndRedo() {
    MemoText text("10 20 \n\n");
    // Typing at one place is one step; a break ends it.
    std::size_t at = text.Replace(5, 5, "1", true);
    // Each call continues at the offset the last one returned, 6 and then 7, which makes the two
    // characters one run of typing.
    at = text.Replace(at, at, "2", true);
    at = text.Replace(at, at, "\n", true);
    // Without the typing flag this is a step of its own. Four edits therefore leave three steps to
    // undo.
    text.Replace(0, 2, "99");
    QCOMPARE(QByteArray::fromStdString(text.Text()), QByteArray("99 2012\n \n\n"));
    // Undo returns the offset just after what it put back. Restoring "10" at 0 gives 2, and taking
    // out the break at 7 gives 7. Taking out "12" in one step gives 5.
    QCOMPARE(text.Undo(), std::size_t{2});
    QCOMPARE(text.Undo(), std::size_t{7});
    QCOMPARE(text.Undo(), std::size_t{5});
    QCOMPARE(QByteArray::fromStdString(text.Text()), QByteArray("10 20 \n\n"));
    // With nothing left to undo, the result is npos and the text stays as it was.
    QCOMPARE(text.Undo(), std::string::npos);
    ExpectIndexOf(text);
    // Redo returns the offset after the text it inserts again: 5 plus the two bytes of "12". The
    // break and the "99" are still waiting to be redone, and the next edit drops them.
    QCOMPARE(text.Redo(), std::size_t{7});
    QCOMPARE(QByteArray::fromStdString(text.Text()), QByteArray("10 2012 \n\n"));
    // A new edit after an undo drops what could have been redone.
    text.Replace(0, 0, "-");
    QVERIFY(!text.CanRedo());
    QCOMPARE(QByteArray::fromStdString(text.Text()), QByteArray("-10 2012 \n\n"));
    ExpectIndexOf(text);
}

void MemoEditTest::keysEditLikeAPlainTextEdit() {
    MemoEdit memo;
    QVERIFY(ShowFocused(memo));
    MemoLines lines(&memo);
    lines.SetText("1 2 \n3 4 \n\n");
    // The text ends in a break, so Ctrl+End goes to the empty last row and the typing starts a new
    // line there.
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&memo, "5 6 ");
    QTest::keyClick(&memo, Qt::Key_Return);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("1 2 \n3 4 \n\n5 6 \n"));
    QCOMPARE(lines.Count(), std::size_t{4});
    // Backspace at a row start joins it to the row above; Delete at a row end the same.
    QTest::keyClick(&memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Down);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("1 2 3 4 \n\n5 6 \n"));
    QTest::keyClick(&memo, Qt::Key_End);
    QTest::keyClick(&memo, Qt::Key_Delete);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("1 2 3 4 \n5 6 \n"));
    // Up and Down keep the column; Tab is text; a Japanese character is one step back.
    QTest::keyClick(&memo, Qt::Key_Home);
    // One step right puts the caret in column 1, so Down lands behind the "5" of the next row,
    // where the tab goes in.
    QTest::keyClick(&memo, Qt::Key_Right);
    QTest::keyClick(&memo, Qt::Key_Down);
    QTest::keyClick(&memo, Qt::Key_Tab);
    // The event has key code 0 and only carries text, so the page has to insert the text of the
    // event rather than work from the key.
    QKeyEvent kanji(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("文"));
    QApplication::sendEvent(&memo, &kanji);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("1 2 3 4 \n5\t文 6 \n"));
    QTest::keyClick(&memo, Qt::Key_Backspace);
    // Backspace has removed all three bytes of "文". Left then steps over the tab, so the next
    // Backspace takes the "5" and leaves the tab.
    QTest::keyClick(&memo, Qt::Key_Left);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("1 2 3 4 \n\t 6 \n"));
}

void MemoEditTest::selectionClipboardAndUndoKeys() {
    MemoEdit memo;
    QVERIFY(ShowFocused(memo));
    MemoLines lines(&memo);
    lines.SetText("a b \nc d \n\n");
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a b \nc d \n\n"));
    // Shift+Down selects a row with its break; Ctrl+X takes it out.
    QTest::keyClick(&memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a b \n"));
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("c d \n\n"));
    // Pasted CR LF becomes the page's LF.
    QGuiApplication::clipboard()->setText(QStringLiteral("x y \r\n"));
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("c d \n\nx y \n"));
    QCOMPARE(lines.Count(), std::size_t{3});
    // Two steps go back, first the paste and then the cut, which restores the text as it was
    // filled in.
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("a b \nc d \n\n"));
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("c d \n\n"));
    // Filling the page starts a new history.
    lines.SetText("1 1 \n");
    // Steps from before the refill must not be applied, since their offsets belong to the old
    // text.
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("1 1 \n"));
}

void MemoEditTest::inputMethodCommitsAndReplaces() {
    MemoEdit memo;
    QVERIFY(ShowFocused(memo));
    MemoLines lines(&memo);
    lines.SetText("G00\n");
    memo.SetCaret(3);
    QInputMethodEvent preedit(QStringLiteral("もじ"), {});
    QApplication::sendEvent(&memo, &preedit);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("G00\n"));  // not text yet
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("文字"));
    QApplication::sendEvent(&memo, &commit);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("G00文字\n"));
    // The caret counts UTF-8 bytes, 3 + 2 * 3 = 9, while the input method is told UTF-16 units, 3
    // + 2 = 5. The surrounding text is the caret's row without its break.
    QCOMPARE(memo.CaretOffset(), std::size_t{9});
    QCOMPARE(memo.inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    QCOMPARE(memo.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("G00文字"));
    // A reconversion replaces the characters before the caret, counted in UTF-16.
    QInputMethodEvent reconvert;
    // Start -2 and length 2 are relative to the caret. The page has to turn them into bytes 3 to
    // 9, as each of the two characters takes three bytes.
    reconvert.setCommitString(QStringLiteral("もじ"), -2, 2);
    QApplication::sendEvent(&memo, &reconvert);
    QCOMPARE(QByteArray::fromStdString(lines.Text()), QByteArray("G00もじ\n"));
}

void MemoEditTest::mouseAndPagesOnALargeText() {
    MemoEdit memo;
    QVERIFY(ShowFocused(memo));
    MemoLines lines(&memo);
    lines.SetText(Numbered(200000));
    QCOMPARE(lines.Count(), std::size_t{200000});
    const int rowHeight = memo.fontMetrics().lineSpacing();
    // A click on the third row takes the focus and puts the caret there; Shift+click selects up
    // to the fifth.
    memo.clearFocus();
    // Two and a half row heights down is the middle of the row with index 2. Aiming at the middle
    // keeps the click clear of the row borders.
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {},
                      QPoint(200, 4 + 2 * rowHeight + rowHeight / 2));
    QVERIFY(memo.hasFocus());
    QCOMPARE(memo.Content().RowOf(memo.CaretOffset()), std::size_t{2});
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(200, 4 + 4 * rowHeight + rowHeight / 2));
    QCOMPARE(memo.Content().RowOf(memo.AnchorOffset()), std::size_t{2});
    QCOMPARE(memo.Content().RowOf(memo.CaretOffset()), std::size_t{4});
    // Page Down moves view and caret a page on; Ctrl+End reaches the empty last row.
    const std::size_t first = memo.FirstVisibleRow();
    QTest::keyClick(&memo, Qt::Key_PageDown);
    QVERIFY(memo.FirstVisibleRow() > first);
    // The caret keeps its distance from the top of the view, so both must have moved by the same
    // number of rows.
    QCOMPARE(memo.Content().RowOf(memo.CaretOffset()) - memo.FirstVisibleRow(), std::size_t{4} - first);
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(memo.CaretOffset(), memo.Content().Size());
    QCOMPARE(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
    // A character in the empty last row makes that row a line, with index 200000. Backspace
    // empties it again and the count goes back.
    QTest::keyClicks(&memo, "[");
    QCOMPARE(lines.Count(), std::size_t{200001});
    QCOMPARE(lines.Line(200000), QStringLiteral("["));
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QCOMPARE(lines.Count(), std::size_t{200000});
    QTest::keyClick(&memo, Qt::Key_Up);
    QTest::keyClick(&memo, Qt::Key_End);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QCOMPARE(lines.Line(199999), QStringLiteral("199999 %1").arg(199999 % 7));
    QCOMPARE(lines.Line(199998), QStringLiteral("199998 %1 ").arg(199998 % 7));
    ExpectIndexOf(memo.Content());
}

void MemoEditTest::readOnlyRefusesEdits() {
    MemoEdit memo;
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    memo.setFocus();
    // The page is filled before it becomes read-only, so the test does not depend on what SetText
    // does in that state.
    memo.SetText("1 2 \n");
    memo.setReadOnly(true);
    QTest::keyClicks(&memo, "x");
    QTest::keyClick(&memo, Qt::Key_Backspace);
    // An input method commit arrives as a different event from a key press, so it has to be
    // refused separately.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("文"));
    QApplication::sendEvent(&memo, &commit);
    QCOMPARE(QByteArray::fromStdString(memo.Content().Text()), QByteArray("1 2 \n"));
    // Reading is still allowed.
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1 2 \n"));
}

// The class with Q_OBJECT is defined in this source file, so moc's output has to be included below
// it.
TRACEMILL_WINDOW_TEST_MAIN(MemoEditTest)
#include "memo_edit_test.moc"
