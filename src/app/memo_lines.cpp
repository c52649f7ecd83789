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
    for (std::string_view line : SplitLines(Text())) lines.emplace_back(line);
    return lines;
}

void MemoLines::SetText(std::string utf8) { memo_->SetText(std::move(utf8)); }

void MemoLines::SetText(const QString& text) { SetText(text.toStdString()); }

void MemoLines::Append(const QString& line) {
    const MemoText& content = memo_->Content();
    // A last line still without its break gets one first, so the new line is not glued on.
    std::string text = content.Text();
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line.toStdString();
    text += '\n';
    memo_->SetText(std::move(text));
}

void MemoLines::Clear() { memo_->clear(); }

}  // namespace tracemill
