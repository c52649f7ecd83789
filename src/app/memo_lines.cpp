/*
 * Forwards each call to the text held by the MemoEdit, keeping no copy of its own, so a read after
 * an edit sees the new text.
 */
#include "app/memo_lines.h"

#include "app/memo_edit.h"
#include "platform/text_lines.h"

namespace tracemill {

MemoLines::MemoLines(MemoEdit* memo) : memo_(memo) {}

std::size_t MemoLines::Count() const { return memo_->Content().LineCount(); }

QString MemoLines::Line(std::size_t index) const {
    const std::string_view line = memo_->Content().Line(index);
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

const std::string& MemoLines::Text() const { return memo_->Content().Text(); }

std::vector<std::string> MemoLines::Lines() const {
    std::vector<std::string> lines;
    // Copies each line, so the result stays valid through later edits of the page.
    for (std::string_view line : SplitLines(Text())) lines.emplace_back(line);
    return lines;
}

void MemoLines::SetText(std::string utf8) { memo_->SetText(std::move(utf8)); }

void MemoLines::SetText(const QString& text) { SetText(text.toStdString()); }

void MemoLines::Clear() { memo_->clear(); }

}  // namespace tracemill
