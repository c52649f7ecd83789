// The editable text page of the "txt" and "nc" pages. It lays out only the rows on screen, so a
// page of a million lines is filled, scrolled and edited as fast as one of ten: the text lives
// in one MemoText, taken over from the stage that made it, and every edit changes it in place.
// Editing is what a plain multi-line edit offers: typing (input method included), Enter, Tab,
// Backspace and Delete, caret keys with Shift to select, the mouse, Ctrl+A/C/X/V, Undo and Redo
// and the usual context menu. No wrapping: long rows scroll sideways.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/memo_text.h"

namespace tracemill {

class MemoEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MemoEdit(QWidget* parent = nullptr);
    ~MemoEdit() override;

    const MemoText& Content() const { return text_; }
    // Replaces the whole text in one piece; the caret goes to the start, undo starts afresh.
    void SetContent(MemoText text);
    void SetText(std::string utf8) { SetContent(MemoText(std::move(utf8))); }

    // The conveniences of a plain text edit, for code that thinks in QString.
    void setPlainText(const QString& text) { SetText(text.toStdString()); }
    QString toPlainText() const { return QString::fromStdString(text_.Text()); }
    void clear() { SetContent(MemoText()); }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // Caret and selection as byte offsets into the text.
    std::size_t CaretOffset() const { return caret_; }
    std::size_t AnchorOffset() const { return anchor_; }
    void SetCaret(std::size_t offset, bool keepAnchor = false);
    std::size_t FirstVisibleRow() const;
    // Replaces the selection (or inserts at the caret) as the user's own edit.
    void InsertText(std::string_view utf8, bool typing = false);

    void selectAll();
    void copy() const;
    void cut();
    void paste();
    void undo();
    void redo();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::unique_ptr<QTextLayout> Layout(std::size_t row, bool withPreedit = false) const;
    int RowHeight() const;
    int FullRowsOnScreen() const;
    void UpdateScrollBars();
    void EnsureCaretVisible();
    std::size_t OffsetAt(const QPoint& viewportPos) const;
    QRect CaretRect() const;  // in viewport coordinates
    // Caret moves inside one row, by the layout's rules for characters and words.
    std::size_t NextInRow(std::size_t offset, QTextLayout::CursorMode mode) const;
    std::size_t PreviousInRow(std::size_t offset, QTextLayout::CursorMode mode) const;
    std::size_t NextPosition(std::size_t offset, QTextLayout::CursorMode mode) const;
    std::size_t PreviousPosition(std::size_t offset, QTextLayout::CursorMode mode) const;
    std::size_t RowsAway(std::size_t offset, long rows);
    void MoveCaret(std::size_t offset, bool select);
    void RememberX();
    void Edited(std::size_t caret);
    void ReplaceRange(std::size_t from, std::size_t to, std::string_view with, bool typing);
    void DeleteSelection();
    std::string SelectedText() const;
    void SetPrimarySelection() const;
    void RestartBlink();
    bool HasSelection() const { return caret_ != anchor_; }

    MemoText text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    int preferredX_ = -1;  // x kept over up/down moves; -1 when it has to be measured
    int widest_ = 0;       // widest row seen, in pixels
    bool readOnly_ = false;
    bool caretOn_ = false;
    bool dragging_ = false;
    QPoint dragPos_;
    QString preedit_;
    QList<QInputMethodEvent::Attribute> preeditAttributes_;
    int preeditCursor_ = 0;
    QBasicTimer blink_;
    QBasicTimer autoScroll_;
};

}  // namespace tracemill
