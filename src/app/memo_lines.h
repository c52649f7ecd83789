// The line list of a text page: the lines of a MemoEdit as the stages, the status bar and the
// save commands see them ("a\n" is one line, "a\n\n" two, "" none). The page holds its text in
// one piece, so counting and reading a million lines copies nothing.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tracemill {

class MemoEdit;

class MemoLines {
public:
    explicit MemoLines(MemoEdit* memo);

    std::size_t Count() const;
    // The line at index (0-based), without its line end; empty when index >= Count().
    QString Line(std::size_t index) const;
    // The page's whole text as UTF-8, lines ended by LF as the page holds it.
    const std::string& Text() const;
    std::vector<std::string> Lines() const;

    // Replaces the whole text in one piece (UTF-8), taking the string over.
    void SetText(std::string utf8);
    void SetText(const char* utf8) { SetText(std::string(utf8)); }
    void SetText(const QString& text);
    void Clear();

private:
    MemoEdit* memo_;
};

}  // namespace tracemill
