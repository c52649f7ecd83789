// The text of a text page: UTF-8 with LF line ends, an index of where every row starts, edits
// and their undo. A page holds the tracer's or the generator's text itself, moved in without a
// copy, so a million lines cost one string and one index; the stages, the status bar and the
// saves read that same string. No Qt here: a worker thread can build one ahead of the window.
//
// Rows are what the page shows: every LF starts a new row, so a text ending in LF has an empty
// last row. Lines are what the stages count: "a\n" is one line, "a\n\n" two, "" none; that is
// the rows less an empty last row.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tracemill {

class MemoText {
public:
    MemoText();
    // Takes the text; CR LF and lone CR become LF, bytes that are not UTF-8 become U+FFFD.
    explicit MemoText(std::string text);
    // The same for a text whose producer knows how many lines it wrote: the index is built in
    // one pass.
    MemoText(std::string text, std::size_t lineCount);

    const std::string& Text() const { return text_; }
    std::size_t Size() const { return text_.size(); }

    std::size_t RowCount() const { return starts_.size(); }
    std::size_t RowStart(std::size_t row) const { return starts_[row]; }
    // End of the row's text, before its LF.
    std::size_t RowEnd(std::size_t row) const;
    std::string_view Row(std::size_t row) const;
    // The row holding an offset (an offset just after an LF belongs to the next row).
    std::size_t RowOf(std::size_t offset) const;

    std::size_t LineCount() const;
    // Line at index without its line end; empty past the last line.
    std::string_view Line(std::size_t index) const {
        return index < LineCount() ? Row(index) : std::string_view();
    }

    // Replaces [from, to) with the given text (line ends normalised to LF) and records the edit
    // for Undo. Consecutive typing at one place is undone as one step. Returns the offset just
    // after the inserted text.
    std::size_t Replace(std::size_t from, std::size_t to, std::string_view with, bool typing = false);

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < edits_.size(); }
    // Each returns the offset where the caret goes, or npos when there was nothing to do.
    std::size_t Undo();
    std::size_t Redo();

    // The longest row in bytes, a first guess at how wide the page has to scroll.
    std::size_t LongestRow() const { return longest_; }

    // LF for CR LF and lone CR; U+FFFD for bytes that are not UTF-8.
    static std::string NormalizeLineEnds(std::string text);
    static std::string ValidUtf8(std::string text);

private:
    struct Edit {
        std::size_t at = 0;
        std::string removed;
        std::string inserted;
        bool typing = false;
    };
    void Splice(std::size_t from, std::size_t to, std::string_view with);
    void Index(std::size_t rowsExpected);

    std::string text_;
    std::vector<std::size_t> starts_;  // start offset of every row, never empty
    std::size_t longest_ = 0;
    std::deque<Edit> edits_;
    std::size_t done_ = 0;  // edits_[0, done_) are applied
    std::size_t undoBytes_ = 0;
};

}  // namespace tracemill
