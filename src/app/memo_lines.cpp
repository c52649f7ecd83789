#include "app/memo_lines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/text_lines.h"

namespace tracemill {

MemoLines::MemoLines(QPlainTextEdit* memo) : memo_(memo) {}

std::size_t MemoLines::Count() const {
    // The document always holds one block more than the text has line ends; a last block
    // that is empty is the place after a final line break, not a line of its own. That gives
    // the same count as CountLines without copying a million lines out of the page.
    const QTextDocument* doc = memo_->document();
    const int blocks = doc->blockCount();
    const bool lastEmpty = doc->lastBlock().length() <= 1;  // length counts the separator
    return static_cast<std::size_t>(blocks - (lastEmpty ? 1 : 0));
}

QString MemoLines::Line(std::size_t index) const {
    if (index >= Count()) return {};
    return memo_->document()->findBlockByNumber(static_cast<int>(index)).text();
}

std::string MemoLines::Text() const { return memo_->toPlainText().toStdString(); }

std::vector<std::string> MemoLines::Lines() const {
    const std::string text = Text();
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(text)) lines.emplace_back(line);
    return lines;
}

void MemoLines::SetText(std::string_view utf8) {
    SetText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void MemoLines::SetText(const QString& text) { memo_->setPlainText(text); }

void MemoLines::Append(const QString& line) {
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    // A last line still without its break gets one first, so the new line is not glued on.
    const bool open = memo_->document()->lastBlock().length() > 1;
    cursor.insertText(open ? QLatin1Char('\n') + line + QLatin1Char('\n') : line + QLatin1Char('\n'));
}

void MemoLines::Clear() { memo_->clear(); }

}  // namespace tracemill
