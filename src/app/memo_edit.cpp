/*
 * Shows and edits a text row by row, laying out just the rows a paint or a caret question needs,
 * so that cost follows the view and not the length of the text. caret_ and anchor_ are byte
 * offsets into the UTF-8 of text_, and the selection is what lies between them; Qt's layouts count
 * in UTF-16, so positions are converted at each crossing. Keys, mouse and input method end in
 * MoveCaret for movement or in ReplaceRange for changes, and ReplaceRange, undo and redo finish in
 * Edited, which brings scroll bars, caret and listeners up to date. The vertical scroll bar counts
 * rows and the horizontal one pixels.
 */
#include "app/memo_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tracemill {
namespace {

// The space between the frame and the text, as a plain text edit leaves it.
constexpr int kMargin = 4;

// Reads the length from the lead byte alone and checks nothing: 0x41 gives 1, 0xC3 gives 2, 0xE3
// gives 3, 0xF0 gives 4. The byte must therefore be the first of a character; a continuation byte
// would give a wrong length.
std::size_t SequenceLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// UTF-16 position of a byte offset in a row (the text is well-formed UTF-8).
int Utf16Index(std::string_view row, std::size_t offset) {
    int units = 0;
    for (std::size_t i = 0; i < offset && i < row.size();) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(row[i]));
        // A four-byte character needs a surrogate pair, two units in UTF-16. With characters of 1,
        // 2 and 4 bytes in a row, offset 3 gives index 2 and offset 7 gives index 4. An offset
        // inside a character counts that character whole.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// The inverse of Utf16Index. In the same row of 1, 2 and 4 bytes, index 2 gives byte 3, and index
// 3, between the two halves of the pair, gives byte 7, so the result does not split a character.
// An index of zero or less gives 0, one past the end gives the row's size.
std::size_t ByteOffset(std::string_view row, int utf16) {
    std::size_t i = 0;
    for (int units = 0; i < row.size() && units < utf16;) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(row[i]));
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return std::min(i, row.size());
}

// The length is passed along because a string_view into the text has no terminating zero of its
// own.
QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The caption of one of the toolkit's own edit commands, in the language its translations give.
QString EditCommandText(const char* text, QKeySequence::StandardKey key) {
    // The context must be the toolkit's own class name, or its translations would not match;
    // without a translation the English text comes back.
    QString caption = QCoreApplication::translate("QWidgetTextControl", text);
    const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
    // A menu shows what follows a tab in its shortcut column, without the action taking the key
    // itself. UnknownKey gives no key text and so no tab.
    if (!keys.isEmpty()) caption += QLatin1Char('\t') + keys;
    return caption;
}

}  // namespace

MemoEdit::MemoEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // In pixels, while the step of the vertical bar below is one row.
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollBars();
}

MemoEdit::~MemoEdit() = default;

// Replaces the whole text. The old offsets and the old widest row mean nothing in the new text, so
// they are reset before anything measures or paints with them. Listeners get textChanged here just
// as after an edit by the user.
void MemoEdit::SetContent(MemoText text) {
    text_ = std::move(text);
    caret_ = anchor_ = 0;
    preferredX_ = -1;
    widest_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
    emit textChanged();
}

// The input method is switched off with editing, so that no composition starts in a text that
// cannot take it.
void MemoEdit::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

// ---- geometry -------------------------------------------------------------------------

int MemoEdit::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// Counts whole rows below the top margin: a viewport 204 pixels high with rows of 16 holds (204 -
// 4) / 16 = 12. The result is at least 1, so paging still moves in a view lower than one row.
int MemoEdit::FullRowsOnScreen() const {
    return std::max(1, (viewport()->height() - kMargin) / RowHeight());
}

// The scroll bar's value is the row number itself, so scrolling is by whole rows and no row starts
// above the top margin.
std::size_t MemoEdit::FirstVisibleRow() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

void MemoEdit::UpdateScrollBars() {
    const std::size_t rows = text_.RowCount();
    const int page = FullRowsOnScreen();
    // A scroll bar counts in int; no page comes near that many rows (the tracer stops at 1 GB).
    const auto maxRow = static_cast<std::size_t>(std::numeric_limits<int>::max());
    // The last position puts the last row at the bottom of the view: 100 rows with a page of 12
    // give a maximum of 88, showing rows 88 to 99. A text that fits gives 0.
    verticalScrollBar()->setRange(
        0, static_cast<int>(std::min(maxRow, rows > static_cast<std::size_t>(page) ? rows - page : 0)));
    verticalScrollBar()->setPageStep(page);
    // Width: the widest row painted so far, or the longest row in bytes at the width of a
    // digit, which covers rows of numbers and overestimates Japanese.
    const auto guess = static_cast<long long>(std::min<std::size_t>(text_.LongestRow(), 1u << 20)) *
                       fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const long long width = std::max<long long>(widest_, guess) + 2 * kMargin + 2;
    const int visible = viewport()->width();
    // A row narrower than the view gives a negative difference, which becomes 0. Half of int's
    // range as the upper bound leaves room for sums of the scroll value and a position in the
    // view.
    horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<long long>(
                                           width - visible, 0, std::numeric_limits<int>::max() / 2)));
    horizontalScrollBar()->setPageStep(std::max(1, visible));
}

std::unique_ptr<QTextLayout> MemoEdit::Layout(std::size_t row, bool withPreedit) const {
    auto layout = std::make_unique<QTextLayout>(ToQString(text_.Row(row)), font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (withPreedit && !preedit_.isEmpty() && row == text_.RowOf(caret_)) {
        layout->setPreeditArea(Utf16Index(text_.Row(row), caret_ - text_.RowStart(row)), preedit_);
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute& a : preeditAttributes_) {
            if (a.type != QInputMethodEvent::TextFormat) continue;
            QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (!format.isValid()) continue;
            // The input method counts its formats from the start of the composed text, the layout
            // from the start of the row.
            formats.append({layout->preeditAreaPosition() + a.start, a.length, format});
        }
        layout->setFormats(formats);
    }
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        // Setting the width is what lays the line out; one this large, together with NoWrap, keeps
        // the row from being broken.
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

// Gives the caret in viewport coordinates. For a row above the view the top is negative, and
// horizontally the rectangle may lie outside as well; EnsureCaretVisible uses just that to see how
// far to scroll.
QRect MemoEdit::CaretRect() const {
    const std::size_t row = text_.RowOf(caret_);
    const auto layout = Layout(row, true);
    int index = Utf16Index(text_.Row(row), caret_ - text_.RowStart(row));
    if (!preedit_.isEmpty()) index += preeditCursor_;
    const qreal x = layout->lineAt(0).cursorToX(index);
    const int top =
        kMargin + (static_cast<int>(row) - static_cast<int>(FirstVisibleRow())) * RowHeight();
    return QRect(kMargin + static_cast<int>(x) - horizontalScrollBar()->value(), top, 1, RowHeight());
}

std::size_t MemoEdit::OffsetAt(const QPoint& pos) const {
    // The division is rounded down, not towards zero: with rows of 16, y = 0 gives -0.25 and so
    // the row above the first visible one. A drag above the view thus reaches one row further up,
    // where truncation would stay on the first row.
    const long row = static_cast<long>(FirstVisibleRow()) +
                     static_cast<long>(std::floor(double(pos.y() - kMargin) / RowHeight()));
    // Points above the first or below the last row fall on those rows. The upper bound is
    // RowCount() - 1, so this needs a text of at least one row.
    const std::size_t clamped =
        static_cast<std::size_t>(std::clamp<long>(row, 0, static_cast<long>(text_.RowCount()) - 1));
    const auto layout = Layout(clamped);
    const int index = layout->lineAt(0).xToCursor(pos.x() - kMargin + horizontalScrollBar()->value());
    return text_.RowStart(clamped) + ByteOffset(text_.Row(clamped), index);
}

// Scrolls as little as needed. With first row 10, a page of 12 and the caret on row 30, the value
// becomes 30 - 12 + 1 = 19, and the caret's row is the last whole one in view.
void MemoEdit::EnsureCaretVisible() {
    const std::size_t row = text_.RowOf(caret_);
    const std::size_t first = FirstVisibleRow();
    const auto page = static_cast<std::size_t>(FullRowsOnScreen());
    if (row < first)
        verticalScrollBar()->setValue(static_cast<int>(row));
    else if (row >= first + page)
        verticalScrollBar()->setValue(static_cast<int>(row - page + 1));
    const QRect caret = CaretRect();
    const int right = viewport()->width() - kMargin;
    if (caret.left() < kMargin)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + caret.left() - kMargin);
    else if (caret.right() >= right) {
        const int need = horizontalScrollBar()->value() + caret.right() - right + 1;
        // A scroll bar cuts a value to its range, so the range has to grow first. For a viewport
        // of 400 and a need of 500, widest_ becomes 500 + 400 - 8 = 892, and UpdateScrollBars
        // makes the maximum 892 + 8 + 2 - 400 = 502.
        if (need > horizontalScrollBar()->maximum()) {
            widest_ = std::max(widest_, need + viewport()->width() - 2 * kMargin);
            UpdateScrollBars();
        }
        horizontalScrollBar()->setValue(need);
    }
}

// ---- painting -------------------------------------------------------------------------

void MemoEdit::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(event->rect(), pal.brush(QPalette::Base));
    painter.setPen(pal.color(QPalette::Text));
    const int height = RowHeight();
    const int xOrigin = kMargin - horizontalScrollBar()->value();
    const std::size_t selFrom = std::min(caret_, anchor_);
    const std::size_t selTo = std::max(caret_, anchor_);
    const std::size_t caretRow = text_.RowOf(caret_);
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    int widest = widest_;
    for (std::size_t row = FirstVisibleRow(); row < text_.RowCount(); ++row) {
        const int top = kMargin + static_cast<int>(row - FirstVisibleRow()) * height;
        // Ends the loop below the area to repaint, so a long text costs no more than the rows in
        // view.
        if (top > event->rect().bottom()) break;
        if (top + height < event->rect().top()) continue;
        const auto layout = Layout(row, true);
        const std::string_view text = text_.Row(row);
        const std::size_t start = text_.RowStart(row);
        const std::size_t end = text_.RowEnd(row);
        QList<QTextLayout::FormatRange> selections;
        // The selection is cut to this row: for a row of bytes 10 to 20 and a selection of 15 to
        // 30, bytes 5 to 10 of the row are marked. An empty row has nothing to mark here; its
        // selected line end is drawn separately below.
        if (selFrom < selTo && selFrom <= end && selTo > start) {
            const int from = Utf16Index(text, std::max(selFrom, start) - start);
            const int to = Utf16Index(text, std::min(selTo, end) - start);
            if (to > from) selections.append({from, to - from, selected});
        }
        layout->draw(&painter, QPointF(xOrigin, top), selections);
        const QTextLine line = layout->lineAt(0);
        // A selected line end shows as a little selected space after the row.
        if (selFrom <= end && selTo > end && end < text_.Size()) {
            const int x = xOrigin + static_cast<int>(line.naturalTextWidth());
            painter.fillRect(QRect(x, top, fontMetrics().horizontalAdvance(QLatin1Char(' ')), height),
                             pal.brush(QPalette::Highlight));
        }
        widest = std::max(widest, static_cast<int>(line.naturalTextWidth()));
        if (row == caretRow && caretOn_ && hasFocus() && !readOnly_) {
            int index = Utf16Index(text, caret_ - start);
            if (!preedit_.isEmpty()) index += preeditCursor_;
            layout->drawCursor(&painter, QPointF(xOrigin, top), index, 1);
        }
    }
    if (widest > widest_) {
        // Stored at once although the scroll bars follow later: the next paint of the same rows
        // then finds nothing wider and queues no further update, so painting and updating do not
        // chase each other.
        widest_ = widest;
        // Not from inside the paint: changing a scroll bar asks for another one.
        QMetaObject::invokeMethod(
            this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
    }
}

void MemoEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Both page steps and both ranges depend on the viewport's size.
    UpdateScrollBars();
}

void MemoEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The width was measured in the old font; kept, it could leave the range too wide after a
        // change to a smaller one.
        widest_ = 0;
        UpdateScrollBars();
        viewport()->update();
    }
}

// ---- caret movement -------------------------------------------------------------------

std::size_t MemoEdit::NextInRow(std::size_t offset, QTextLayout::CursorMode mode) const {
    const std::size_t row = text_.RowOf(offset);
    const std::size_t start = text_.RowStart(row);
    const std::string_view text = text_.Row(row);
    const auto layout = Layout(row);
    const int next = layout->nextCursorPosition(Utf16Index(text, offset - start), mode);
    return start + ByteOffset(text, next);
}

std::size_t MemoEdit::PreviousInRow(std::size_t offset, QTextLayout::CursorMode mode) const {
    const std::size_t row = text_.RowOf(offset);
    const std::size_t start = text_.RowStart(row);
    const std::string_view text = text_.Row(row);
    const auto layout = Layout(row);
    const int previous = layout->previousCursorPosition(Utf16Index(text, offset - start), mode);
    return start + ByteOffset(text, previous);
}

// A line end is a stop of its own, in word mode too: in "ab", line break, "cd", offset 2 goes to
// 3, the start of the next row. At the end of the text the offset comes back unchanged, which
// callers rely on for deleting nothing there.
std::size_t MemoEdit::NextPosition(std::size_t offset, QTextLayout::CursorMode mode) const {
    const std::size_t row = text_.RowOf(offset);
    if (offset >= text_.RowEnd(row))
        return row + 1 < text_.RowCount() ? text_.RowStart(row + 1) : offset;
    return NextInRow(offset, mode);
}

// The mirror of NextPosition: from the start of a row it goes to the end of the row before, and at
// the start of the text it stays.
std::size_t MemoEdit::PreviousPosition(std::size_t offset, QTextLayout::CursorMode mode) const {
    const std::size_t row = text_.RowOf(offset);
    if (offset <= text_.RowStart(row)) return row > 0 ? text_.RowEnd(row - 1) : offset;
    return PreviousInRow(offset, mode);
}

// The position is kept in the row's own coordinates, without margin or scrolling, so it stays
// valid while the view scrolls.
void MemoEdit::RememberX() {
    const std::size_t row = text_.RowOf(caret_);
    const auto layout = Layout(row);
    preferredX_ = static_cast<int>(
        layout->lineAt(0).cursorToX(Utf16Index(text_.Row(row), caret_ - text_.RowStart(row))));
}

// Moves vertically while holding the x the movement began at: going down from x = 200 through a
// row 50 wide, the caret stops at its end but returns to about 200 in the next long row. A
// negative preferredX_ means none is remembered; it is then taken from caret_, so the offset
// passed should be the caret's. Beyond the first or last row the move stops there.
std::size_t MemoEdit::RowsAway(std::size_t offset, long rows) {
    if (preferredX_ < 0) RememberX();
    const long target = std::clamp<long>(static_cast<long>(text_.RowOf(offset)) + rows, 0,
                                         static_cast<long>(text_.RowCount()) - 1);
    const auto row = static_cast<std::size_t>(target);
    const auto layout = Layout(row);
    return text_.RowStart(row) + ByteOffset(text_.Row(row), layout->lineAt(0).xToCursor(preferredX_));
}

// Leaves preferredX_ alone so that repeated vertical moves keep their column; a caller moving in
// another way resets it first, as SetCaret does. Without select the anchor follows and the
// selection is gone.
void MemoEdit::MoveCaret(std::size_t offset, bool select) {
    caret_ = std::min(offset, text_.Size());
    if (!select) anchor_ = caret_;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

void MemoEdit::SetCaret(std::size_t offset, bool keepAnchor) {
    preferredX_ = -1;
    MoveCaret(offset, keepAnchor);
}

// ---- editing --------------------------------------------------------------------------

void MemoEdit::Edited(std::size_t caret) {
    caret_ = anchor_ = std::min(caret, text_.Size());
    preferredX_ = -1;
    // Must come before EnsureCaretVisible: after a row is added at the end, the old range would
    // stop the view one row short of the caret.
    UpdateScrollBars();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    emit textChanged();
}

// Typed text, pasting and deletion pass through here, so this one test keeps them out of a
// read-only memo. Undo and redo change text_ directly and test for themselves.
void MemoEdit::ReplaceRange(std::size_t from, std::size_t to, std::string_view with, bool typing) {
    if (readOnly_) return;
    Edited(text_.Replace(from, to, with, typing));
}

// Replaces the selection; with none, both ends are the caret and the text is simply inserted. The
// typing flag is handed on to MemoText with the change.
void MemoEdit::InsertText(std::string_view utf8, bool typing) {
    ReplaceRange(std::min(caret_, anchor_), std::max(caret_, anchor_), utf8, typing);
}

void MemoEdit::DeleteSelection() {
    if (HasSelection()) ReplaceRange(std::min(caret_, anchor_), std::max(caret_, anchor_), {}, false);
}

std::string MemoEdit::SelectedText() const {
    const std::size_t from = std::min(caret_, anchor_);
    return text_.Text().substr(from, std::max(caret_, anchor_) - from);
}

void MemoEdit::SetPrimarySelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The primary selection, pasted with the middle button, exists on X11 and similar systems;
    // elsewhere supportsSelection is false and the ordinary clipboard stays untouched.
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(QString::fromStdString(SelectedText()), QClipboard::Selection);
}

void MemoEdit::selectAll() {
    anchor_ = 0;
    caret_ = text_.Size();
    EnsureCaretVisible();
    viewport()->update();
    SetPrimarySelection();
}

void MemoEdit::copy() const {
    if (HasSelection()) QGuiApplication::clipboard()->setText(QString::fromStdString(SelectedText()));
}

void MemoEdit::cut() {
    // Tested before copying, so that a refused cut does not overwrite the clipboard. The copy must
    // precede the deletion, which empties the selection.
    if (readOnly_ || !HasSelection()) return;
    copy();
    DeleteSelection();
}

void MemoEdit::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) InsertText(text.toStdString());
}

void MemoEdit::undo() {
    if (readOnly_) return;
    const std::size_t caret = text_.Undo();
    // With npos there is no change to show: the caret stays and textChanged is not sent.
    if (caret != std::string::npos) Edited(caret);
}

void MemoEdit::redo() {
    if (readOnly_) return;
    const std::size_t caret = text_.Redo();
    if (caret != std::string::npos) Edited(caret);
}

// ---- input ----------------------------------------------------------------------------

void MemoEdit::keyPressEvent(QKeyEvent* event) {
    using SK = QKeySequence::StandardKey;
    const auto is = [event](SK key) { return event->matches(key); };
    const std::size_t page = static_cast<std::size_t>(FullRowsOnScreen());
    // Moves: the plain key moves the caret, with Shift it carries the selection along.
    struct Move {
        SK plain;
        SK select;
        int kind;
    };
    // The keys come from the platform's standard bindings. Start and end of block share kinds 8
    // and 9 with those of the line, because rows are not wrapped and a block is one row.
    static const Move moves[] = {
        {SK::MoveToNextChar, SK::SelectNextChar, 0},
        {SK::MoveToPreviousChar, SK::SelectPreviousChar, 1},
        {SK::MoveToNextWord, SK::SelectNextWord, 2},
        {SK::MoveToPreviousWord, SK::SelectPreviousWord, 3},
        {SK::MoveToNextLine, SK::SelectNextLine, 4},
        {SK::MoveToPreviousLine, SK::SelectPreviousLine, 5},
        {SK::MoveToNextPage, SK::SelectNextPage, 6},
        {SK::MoveToPreviousPage, SK::SelectPreviousPage, 7},
        {SK::MoveToStartOfLine, SK::SelectStartOfLine, 8},
        {SK::MoveToEndOfLine, SK::SelectEndOfLine, 9},
        {SK::MoveToStartOfDocument, SK::SelectStartOfDocument, 10},
        {SK::MoveToEndOfDocument, SK::SelectEndOfDocument, 11},
        {SK::MoveToStartOfBlock, SK::SelectStartOfBlock, 8},
        {SK::MoveToEndOfBlock, SK::SelectEndOfBlock, 9},
    };
    for (const Move& m : moves) {
        const bool select = is(m.select);
        if (!select && !is(m.plain)) continue;
        const std::size_t row = text_.RowOf(caret_);
        std::size_t to = caret_;
        bool vertical = false;
        switch (m.kind) {
        case 0:
            // A plain arrow first closes a selection at the end it points to, without a step
            // beyond: with 5 to 9 selected, right goes to 9 and left to 5. With Shift the caret
            // itself moves on.
            to = !select && HasSelection() ? std::max(caret_, anchor_)
                                           : NextPosition(caret_, QTextLayout::SkipCharacters);
            break;
        case 1:
            to = !select && HasSelection() ? std::min(caret_, anchor_)
                                           : PreviousPosition(caret_, QTextLayout::SkipCharacters);
            break;
        case 2: to = NextPosition(caret_, QTextLayout::SkipWords); break;
        case 3: to = PreviousPosition(caret_, QTextLayout::SkipWords); break;
        case 4:
            to = RowsAway(caret_, 1);
            vertical = true;
            break;
        case 5:
            to = RowsAway(caret_, -1);
            vertical = true;
            break;
        case 6:
        case 7: {
            // The view moves by a page and the caret with it, keeping its place on screen.
            const long rows = m.kind == 6 ? static_cast<long>(page) : -static_cast<long>(page);
            to = RowsAway(caret_, rows);
            // Scrolled before MoveCaret, whose EnsureCaretVisible then usually finds the caret in
            // view already; the other way round it would scroll first and the page step would come
            // on top. Near the ends the scroll bar stops at its range.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(rows));
            vertical = true;
            break;
        }
        case 8: to = text_.RowStart(row); break;
        case 9: to = text_.RowEnd(row); break;
        case 10: to = 0; break;
        case 11: to = text_.Size(); break;
        }
        // A sideways move starts a new column, which the next vertical move remembers.
        if (!vertical) preferredX_ = -1;
        MoveCaret(to, select);
        if (select) SetPrimarySelection();
        return;
    }
    if (is(SK::SelectAll)) return selectAll();
    if (is(SK::Copy)) return copy();
    if (is(SK::Cut)) return cut();
    if (is(SK::Paste)) return paste();
    if (is(SK::Undo)) return undo();
    if (is(SK::Redo)) return redo();
    // The commands above either change nothing or refuse a read-only text themselves; what follows
    // edits, so a read-only memo passes these keys on.
    if (readOnly_) return QAbstractScrollArea::keyPressEvent(event);
    if (is(SK::DeleteStartOfWord)) {
        // Deleting works by selecting first: the anchor goes to the word's start and the selection
        // is removed. At the start of the text both stay equal and nothing happens.
        if (!HasSelection()) anchor_ = PreviousPosition(caret_, QTextLayout::SkipWords);
        return DeleteSelection();
    }
    if (is(SK::DeleteEndOfWord)) {
        if (!HasSelection()) anchor_ = NextPosition(caret_, QTextLayout::SkipWords);
        return DeleteSelection();
    }
    if (is(SK::InsertParagraphSeparator) || is(SK::InsertLineSeparator)) return InsertText("\n");
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (!HasSelection()) {
            // One character back, not a whole cluster: an accent typed last goes first.
            std::size_t back = caret_;
            // Goes back one byte, then on over continuation bytes, those of the form 10xxxxxx. For
            // a character stored as C3 A9 before the caret at 2, byte 1 is a continuation, so the
            // deletion starts at 0. A line break is one byte, and deleting it joins the two rows.
            if (back > 0) --back;
            while (back > 0 && (static_cast<unsigned char>(text_.Text()[back]) & 0xC0) == 0x80) --back;
            anchor_ = back;
        }
        return DeleteSelection();
    case Qt::Key_Delete:
        if (event->modifiers() & Qt::ShiftModifier) return cut();
        if (!HasSelection()) anchor_ = NextPosition(caret_, QTextLayout::SkipCharacters);
        return DeleteSelection();
    case Qt::Key_Tab:
        // With Ctrl or Alt held, Tab is left to the window, for instance for changing pages.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return InsertText("\t", true);
        break;
    default: break;
    }
    const QString typed = event->text();
    // Format characters such as the zero-width joiner are not printable to Qt but belong to the
    // text, so their category is let through. Control characters, such as the one Escape produces,
    // are not inserted.
    const bool printable = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
        return c.isPrint() || c.category() == QChar::Other_Format;
    });
    if (printable && !(event->modifiers() & Qt::ControlModifier))
        return InsertText(typed.toStdString(), true);
    QAbstractScrollArea::keyPressEvent(event);
}

// Returning false makes Qt deliver Tab to keyPressEvent, which inserts it. In a read-only memo Tab
// moves the focus as usual.
bool MemoEdit::focusNextPrevChild(bool next) {
    // Tab belongs to the text; Backtab still leaves the page.
    if (!readOnly_ && next) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void MemoEdit::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        preferredX_ = -1;
        dragging_ = true;
        dragPos_ = pos;
        // With Shift the anchor stays where it was, so the click extends the existing selection.
        MoveCaret(OffsetAt(pos), event->modifiers() & Qt::ShiftModifier);
    } else if (event->button() == Qt::MiddleButton && !readOnly_ &&
               QGuiApplication::clipboard()->supportsSelection()) {
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        // The caret is set first, which drops the selection; otherwise the insertion would replace
        // the selected text instead of going in at the pointer.
        SetCaret(OffsetAt(pos));
        if (!text.isEmpty()) InsertText(text.toStdString());
    }
}

void MemoEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    dragPos_ = event->position().toPoint();
    MoveCaret(OffsetAt(dragPos_), true);
    // Outside the view the selection keeps growing while the button is held.
    if (viewport()->rect().contains(dragPos_))
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start(50, this);
}

void MemoEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    autoScroll_.stop();
    // Done at release and not during the drag, where the whole selection would be copied again at
    // each movement of the mouse.
    SetPrimarySelection();
}

// Selects the word around the pointer: in "foo bar", index 5 gives 4 to 7. At the row's ends the
// finder returns -1 when it has no further boundary, and the max calls turn that into 0 or the
// index itself.
void MemoEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::size_t at = OffsetAt(event->position().toPoint());
    const std::size_t row = text_.RowOf(at);
    const std::size_t start = text_.RowStart(row);
    const QString text = ToQString(text_.Row(row));
    const int index = Utf16Index(text_.Row(row), at - start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(index);
    const int from =
        finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            ? index
            : std::max(0, static_cast<int>(finder.toPreviousBoundary()));
    // The search backwards moved the finder, so it is put back before looking forwards.
    finder.setPosition(index);
    const int to = std::max(index, static_cast<int>(finder.toNextBoundary()));
    anchor_ = start + ByteOffset(text_.Row(row), from);
    caret_ = start + ByteOffset(text_.Row(row), to);
    // The mouse button is still down after a double click; without this, a small movement would
    // replace the word's selection.
    dragging_ = false;
    viewport()->update();
    SetPrimarySelection();
}

void MemoEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caretOn_ = !caretOn_;
        viewport()->update(CaretRect().adjusted(-2, 0, 2, 0));
    } else if (event->timerId() == autoScroll_.timerId()) {
        const QRect view = viewport()->rect();
        if (dragPos_.y() < view.top())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        if (dragPos_.y() > view.bottom())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (dragPos_.x() < view.left())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        if (dragPos_.x() > view.right())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // After scrolling, the unmoved pointer lies over other text, so the caret is worked out
        // anew. The anchor stays, and the selection grows with each tick.
        caret_ = OffsetAt(dragPos_);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// Shows the caret at once after a move or an edit, so it cannot vanish while typing. The flash
// time covers a full cycle: 1000 ms gives 500 on and 500 off. A time of zero or less means a
// steady caret.
void MemoEdit::RestartBlink() {
    caretOn_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void MemoEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void MemoEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretOn_ = false;
    viewport()->update();
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (readOnly_) return event->ignore();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0 && !HasSelection()) {
            // The input method replaces text around the caret, counted in UTF-16 of its row.
            const std::size_t row = text_.RowOf(caret_);
            const std::string_view text = text_.Row(row);
            const int at = Utf16Index(text, caret_ - text_.RowStart(row)) + event->replacementStart();
            // Selects the stretch to be replaced so that InsertText takes it out. In the row "abc"
            // with the caret at its end, start -2 and length 2 give index 1, so bytes 1 to 3 are
            // replaced. ByteOffset stops at the row's end, so the stretch stays within the row.
            anchor_ = text_.RowStart(row) + ByteOffset(text, std::max(0, at));
            caret_ =
                text_.RowStart(row) + ByteOffset(text, std::max(0, at + event->replacementLength()));
        }
        InsertText(event->commitString().toStdString(), true);
    }
    // The composed text is kept beside text_, drawn by Layout but not part of the content, so
    // textChanged waits for the commit. The commit above comes first because one event can finish
    // one composition and begin the next.
    preedit_ = event->preeditString();
    preeditAttributes_ = event->attributes();
    preeditCursor_ = preedit_.size();
    for (const QInputMethodEvent::Attribute& a : preeditAttributes_)
        if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = a.start;
    // Composition takes the place of a selection, as typing does, but the selection goes as soon
    // as composed text appears.
    if (!preedit_.isEmpty() && HasSelection()) DeleteSelection();
    EnsureCaretVisible();
    viewport()->update();
    event->accept();
}

// The surrounding text given is the caret's row alone, and the positions are UTF-16 indices into
// it; the replacement in inputMethodEvent counts in the same way.
QVariant MemoEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    const std::size_t row = text_.RowOf(caret_);
    const std::string_view text = text_.Row(row);
    const std::size_t start = text_.RowStart(row);
    switch (query) {
    case Qt::ImEnabled: return !readOnly_;
    // CaretRect is relative to the viewport, while the query expects coordinates of the whole
    // widget, frame included.
    case Qt::ImCursorRectangle: return QRect(CaretRect().translated(viewport()->pos()));
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return Utf16Index(text, caret_ - start);
    case Qt::ImAnchorPosition:
        // An anchor in another row has no index in the text given, so the caret's own is reported,
        // as if nothing were selected.
        return text_.RowOf(anchor_) == row ? Utf16Index(text, anchor_ - start)
                                           : Utf16Index(text, caret_ - start);
    case Qt::ImSurroundingText: return ToQString(text);
    case Qt::ImCurrentSelection: return QString::fromStdString(SelectedText());
    case Qt::ImHints: return static_cast<int>(inputMethodHints());
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void MemoEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const bool editable = !readOnly_;
    // Whether a command is enabled is settled once, before the menu opens. The menu runs inside
    // exec, so it can live on the stack.
    auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action = menu.addAction(EditCommandText(text, key));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add("&Undo", QKeySequence::Undo, editable && text_.CanUndo(), [this] { undo(); });
    add("&Redo", QKeySequence::Redo, editable && text_.CanRedo(), [this] { redo(); });
    menu.addSeparator();
    add("Cu&t", QKeySequence::Cut, editable && HasSelection(), [this] { cut(); });
    add("&Copy", QKeySequence::Copy, HasSelection(), [this] { copy(); });
    add("&Paste", QKeySequence::Paste, editable && !QGuiApplication::clipboard()->text().isEmpty(),
        [this] { paste(); });
    add("Delete", QKeySequence::UnknownKey, editable && HasSelection(), [this] { DeleteSelection(); });
    menu.addSeparator();
    add("Select All", QKeySequence::SelectAll, text_.Size() > 0, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

}  // namespace tracemill
