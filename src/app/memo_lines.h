// The line list of a text page: the lines of a QPlainTextEdit as the stages, the status bar
// and the save commands see them ("a\n" is one line, "a\n\n" two, "" none). Everything that
// fills a page does so in one piece: a million lines appended one by one would take minutes.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

namespace tracemill {

class MemoLines {
public:
    explicit MemoLines(QPlainTextEdit* memo);

    std::size_t Count() const;
    // The line at index (0-based), without its line end; empty when index >= Count().
    QString Line(std::size_t index) const;
    // The page's whole text as UTF-8, lines ended by LF as the page holds them.
    std::string Text() const;
    std::vector<std::string> Lines() const;

    // Replaces the whole text in one piece (UTF-8).
    void SetText(std::string_view utf8);
    void SetText(const QString& text);
    void Append(const QString& line);
    void Clear();

private:
    QPlainTextEdit* memo_;
};

}  // namespace tracemill
