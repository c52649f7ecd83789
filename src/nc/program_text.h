// What the program writers share: the numbers of a unit as a controller reads them, the filling
// of a dialect's line templates, and the text written line by line with the controller's line
// numbers. Used by the writers in src/nc only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nc/dialect.h"
#include "nc/gcode_reader.h"
#include "nc/job_figures.h"

namespace tracemill {

// How the numbers of a Mm or Inch program are written.
struct NumberForm {
    int decimals = 3;
    bool pointOnWhole = false;
    // Written number = value x multiplier / divisor, in units of 10^-decimals. From
    // millimetres to inches the divisor holds the 25.4.
    int64_t multiplier = 1000;
    int64_t divisor = 1;
};

// The form of a program unit for numbers given in millimetres (the coordinate text), or for
// numbers already in the program's unit (fromMillimetres false). Not for Native.
NumberForm NumberFormOf(const NcDialect& dialect, ProgramUnit unit, bool fromMillimetres);

// value x multiplier / divisor, rounded half away from zero, computed from the decimal digits
// that the general number form gives value (15 significant digits), so the rounding is that of
// the number as the coordinate text writes it, and 25.4 is exact. For |value| < 1E15.
int64_t ScaledValue(double value, const NumberForm& form);
// The same from a value given in thousandths (a centred coordinate).
int64_t ScaledThousandths(int64_t thousandths, const NumberForm& form);

// Room a number of WriteScaled needs.
inline constexpr std::size_t kScaledTextSize = 32;
// Fixed notation of scaled x 10^-decimals: trailing zeros dropped, a bare point only with
// pointOnWhole, never "-0".
char* WriteScaled(char* out, int64_t scaled, const NumberForm& form);
std::string ScaledText(int64_t scaled, const NumberForm& form);

// The words a template fills in; a template naming a word that is not here fills in nothing.
struct TemplateWords {
    std::string units, safe, clear, depth, feed, spindle, xy;
};

// The lines of a template with its words filled in; lines that come out empty are left out.
std::vector<std::string> FillTemplate(std::string_view text, const TemplateWords& words);

// A comment in the dialect's form, its text cleaned of what the controller would take for
// something else and cut to fit the longest line.
std::string CommentLine(const NcDialect& dialect, std::string_view text);

// The program's first lines ("%", the program number); nullopt with *error set when the
// dialect cannot take the program number.
std::optional<std::vector<std::string>> OpeningLines(const NcDialect& dialect, std::string_view progNo,
                                                     std::string* error);

// The longest of the lines longer than the dialect takes, or nullopt when all fit.
std::optional<std::string> LineTooLong(const NcDialect& dialect, const std::vector<std::string>& lines);

// The program text, written through a pointer into a small buffer that is appended to the text
// whole: millions of short lines, and no page of the text touched before it is written. With
// numbering on, every line begun after that gets its N word.
class ProgramOutput {
public:
    ProgramOutput(std::string& text, std::size_t expected);

    void StartNumbering(const NcDialect& dialect);
    void StopNumbering() { numberStep_ = 0; }

    // A place for a line of at most n bytes, its line number already written; Commit with the
    // end of what was written there.
    char* Begin(std::size_t n) {
        char* p = Room(n + kNumberRoom);
        lineStart_ = p;
        if (numberStep_ != 0) p = WriteNumber(p);
        return p;
    }
    // end is just past the line's '\n'.
    void Commit(char* end) {
        used_ = static_cast<std::size_t>(end - buffer_.data());
        ++lines_;
        if (follower_) follower_->Line(LineWritten(end));
    }
    // The same for a line whose words the writer knows, as the reader would take them from it.
    void Commit(char* end, const ProgramWords& words) {
        used_ = static_cast<std::size_t>(end - buffer_.data());
        ++lines_;
        if (follower_) follower_->Words(words, LineWritten(end));
    }
    // The same for a line the caller hands to Follower() itself; returns the line as written,
    // without its '\n'.
    std::string_view CommitUnfollowed(char* end) {
        used_ = static_cast<std::size_t>(end - buffer_.data());
        ++lines_;
        return LineWritten(end);
    }
    ProgramFollower* Follower() const { return follower_.get(); }
    // From now on every line written is also followed as the reader would take it, for the job
    // figures (NcOptions::takeFigures): the program need not be read back for them; with
    // keepMoves, for its moves as well (NcOptions::keepMoves).
    void TakeFigures(std::size_t expectedLines = 0, bool keepMoves = false);
    bool Following() const { return follower_ != nullptr; }
    // The figures of the lines written since TakeFigures, once the last line is written;
    // nullopt without TakeFigures.
    std::optional<WrittenProgramFigures> Figures();
    void Line(std::string_view a, std::string_view b = {}, std::string_view c = {});
    void Lines(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) Line(line);
    }
    std::size_t Finish();

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    static constexpr std::size_t kNumberRoom = 24;

    char* Room(std::size_t n) {
        if (buffer_.size() - used_ < n) {
            Flush();
            if (buffer_.size() < n) buffer_.resize(n);
        }
        return buffer_.data() + used_;
    }
    char* WriteNumber(char* p);
    std::string_view LineWritten(const char* end) const {
        return std::string_view(lineStart_, static_cast<std::size_t>(end - 1 - lineStart_));
    }
    void Flush();

    std::string& text_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::size_t lines_ = 0;
    int64_t numberStep_ = 0;
    int64_t numberLimit_ = 0;
    int64_t number_ = 0;
    std::string numberSeparator_;
    const char* lineStart_ = nullptr;
    // Held apart so that the follower keeps pointing at the same sum.
    std::unique_ptr<JobFiguresSum> sum_;
    std::unique_ptr<ProgramFollower> follower_;
    std::unique_ptr<std::vector<ToolMove>> moves_;  // with keepMoves
};

}  // namespace tracemill
