/*
 * Turns numbers, templates and comments into program lines and gathers the lines into one text. A
 * number first becomes a whole count of the form's last decimal, rounded once, and WriteScaled
 * then prints that count by integer arithmetic alone. Templates, comments and opening lines are
 * built as strings, which callers pass to ProgramOutput. It collects lines in a buffer and appends
 * them to the caller's string, optionally numbering them and passing them to a follower that sums
 * the job figures. Numbering and figures apply only to lines begun after they are switched on, and
 * Finish must come last.
 */
#include "nc/program_text.h"

#include <algorithm>
#include <cstring>

#include "platform/large_buffer.h"
#include "platform/messages.h"
#include "platform/numtext.h"

namespace tracemill {

namespace {

// Products here can outgrow 64 bits: a 15-digit number times a multiplier of 100000 comes near
// 1E20, while int64_t ends near 9.2E18.
__extension__ using Int128 = __int128;

// numerator / denominator, both positive, rounded half up.
int64_t RoundedQuotient(Int128 numerator, Int128 denominator) {
    const Int128 quotient = numerator / denominator;
    const Int128 rest = numerator % denominator;
    // Comparing twice the rest with the denominator keeps the test exact for odd denominators.
    // Callers take the sign off first and put it back afterwards, so -2.5 becomes -3, the mirror
    // of 2.5.
    return static_cast<int64_t>(quotient + (2 * rest >= denominator ? 1 : 0));
}

bool IsPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The length of the UTF-8 sequence that starts with c (1 for a stray byte).
std::size_t SequenceLength(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

NumberForm NumberFormOf(const NcDialect& dialect, ProgramUnit unit, bool fromMillimetres) {
    NumberForm form;
    form.pointOnWhole = dialect.pointOnWhole;
    form.decimals = unit == ProgramUnit::Inch ? dialect.decimalsInch : dialect.decimalsMm;
    form.multiplier = static_cast<int64_t>(kPowersOfTen[form.decimals]);
    form.divisor = 1;
    // With 4 decimals the multiplier becomes 100000 over 254, so 25.4 mm gives 25.4 x 100000 / 254
    // = 10000, exactly 1 inch.
    if (unit == ProgramUnit::Inch && fromMillimetres) {
        // mm / 25.4 = mm x 10 / 254
        form.multiplier *= 10;
        form.divisor = 254;
    }
    return form;
}

int64_t ScaledValue(double value, const NumberForm& form) {
    // Below 1E-4 the general form has no fixed digits; no such value reaches a written place.
    const std::optional<DecimalDigits> digits = GeneralDigits(value);
    if (!digits || digits->digits == 0) return 0;
    // With 3 decimals and no unit change, 32.5 arrives as digits 325 with 1 decimal: 325 x 1000 /
    // 10 = 32500.
    const Int128 numerator = static_cast<Int128>(digits->digits) * form.multiplier;
    const Int128 denominator = static_cast<Int128>(kPowersOfTen[digits->decimals]) * form.divisor;
    const int64_t magnitude = RoundedQuotient(numerator, denominator);
    return digits->negative ? -magnitude : magnitude;
}

int64_t ScaledThousandths(int64_t thousandths, const NumberForm& form) {
    if (thousandths == 0) return 0;
    const Int128 numerator =
        static_cast<Int128>(thousandths < 0 ? -thousandths : thousandths) * form.multiplier;
    // With 2 decimals, 12345 thousandths give 12345 x 100 / 1000 = 1234.5, rounded to 1235, which
    // is written as 12.35.
    const int64_t magnitude = RoundedQuotient(numerator, static_cast<Int128>(1000) * form.divisor);
    return thousandths < 0 ? -magnitude : magnitude;
}

char* WriteScaled(char* out, int64_t scaled, const NumberForm& form) {
    if (scaled < 0) *out++ = '-';
    // Negating in unsigned arithmetic is defined even for the lowest int64_t, which has no
    // positive counterpart.
    const uint64_t magnitude =
        scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    const uint64_t unit = kPowersOfTen[form.decimals];
    uint64_t whole = magnitude / unit;
    uint64_t fraction = magnitude % unit;
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are copied back reversed. The test sits at the end so that
    // a whole part of 0 still gives one digit, as in "0.5".
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) *out++ = digits[--n];
    // A zero fraction has to leave here, because the loop that strips trailing zeros would never
    // end on it.
    if (fraction == 0) {
        if (form.pointOnWhole) *out++ = '.';
        return out;
    }
    *out++ = '.';
    int places = form.decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    // Filling from the right over a fixed number of places keeps the zeros after the point. With 3
    // decimals, 32050 has fraction 50; stripping leaves 5 in 2 places, written "05", so the result
    // is "32.05".
    for (int i = places - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return out + places;
}

std::string ScaledText(int64_t scaled, const NumberForm& form) {
    char buffer[kScaledTextSize];
    return std::string(buffer, WriteScaled(buffer, scaled, form));
}

std::vector<std::string> FillTemplate(std::string_view text, const TemplateWords& words) {
    struct Word {
        std::string_view name;
        const std::string* value;
    };
    const Word table[] = {{"{units}", &words.units}, {"{safe}", &words.safe},
                          {"{clear}", &words.clear}, {"{depth}", &words.depth},
                          {"{feed}", &words.feed},   {"{spindle}", &words.spindle},
                          {"{xy}", &words.xy}};
    std::vector<std::string> lines;
    std::string line;
    // Runs one step past the end so that a last line without '\n' is stored too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            // A line made only of a word whose value is empty vanishes here instead of leaving a
            // blank line in the program.
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        // A brace that begins none of the table's names is copied as ordinary text. Filled-in
        // values are not searched for further words.
        if (text[i] == '{') {
            const std::string_view rest = text.substr(i);
            const auto word = std::find_if(std::begin(table), std::end(table),
                                           [&](const Word& w) { return rest.starts_with(w.name); });
            if (word != std::end(table)) {
                line += *word->value;
                // One less than the name's length, since the loop's own increment takes the last
                // character.
                i += word->name.size() - 1;
                continue;
            }
        }
        line += text[i];
    }
    return lines;
}

std::string CommentLine(const NcDialect& dialect, std::string_view text) {
    std::string clean;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = std::min(SequenceLength(c), text.size() - i);
        // Parentheses are replaced whatever the dialect's marks are. The control character test
        // comes before strchr, which would otherwise find a NUL at the end of the forbidden list.
        // A multi-byte character that is refused becomes a single '_', not one for each byte.
        const bool forbidden = c == '(' || c == ')' || (c < 0x80 && !IsPrintableAscii(c)) ||
                               std::strchr(dialect.commentForbidden, text[i]) != nullptr ||
                               (c >= 0x80 && (dialect.asciiComments || length == 1));
        if (forbidden) {
            clean += '_';
        } else {
            clean.append(text.substr(i, length));
        }
        i += length;
    }
    const std::string_view open = dialect.commentOpen;
    const std::string_view close = dialect.commentClose;
    if (dialect.longestLine > 0) {
        // The marks count towards the limit: with "(" and ")" and a longest line of 40, the text
        // keeps 38 bytes.
        const std::size_t room =
            static_cast<std::size_t>(dialect.longestLine) - open.size() - close.size();
        if (clean.size() > room) {
            // clean[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte,
            // the cut moves back to the character's lead byte, so that character goes entirely.
            std::size_t cut = room;
            // Not inside a character.
            while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
            clean.resize(cut);
        }
    }
    return std::string(open) + clean + std::string(close);
}

std::optional<std::vector<std::string>> OpeningLines(const NcDialect& dialect, std::string_view progNo,
                                                     std::string* error) {
    std::vector<std::string> lines;
    if (dialect.percentMarks) lines.emplace_back("%");
    switch (dialect.programNumber) {
    case ProgramNumberForm::Line: lines.emplace_back(progNo); break;
    case ProgramNumberForm::Comment:
        if (!progNo.empty())
            lines.push_back(
                CommentLine(dialect, std::string(kProgramCommentLead) + std::string(progNo)));
        break;
    case ProgramNumberForm::OWord: {
        // A capital O and one to four digits: "O1321" passes, while "1321", "O" and "O13210" are
        // refused.
        const bool digits =
            progNo.size() >= 2 && progNo.size() <= 5 && progNo[0] == 'O' &&
            std::all_of(progNo.begin() + 1, progNo.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            if (error) *error = Message(Msg::ProgramNumberNotOWord, progNo, Message(dialect.label));
            return std::nullopt;
        }
        lines.emplace_back(progNo);
        break;
    }
    }
    return lines;
}

std::optional<std::string> LineTooLong(const NcDialect& dialect, const std::vector<std::string>& lines) {
    // A limit of 0 or less means none. Otherwise the search stops at the first line over it; a
    // line of exactly the limit fits.
    if (dialect.longestLine <= 0) return std::nullopt;
    for (const std::string& line : lines)
        if (line.size() > static_cast<std::size_t>(dialect.longestLine)) return line;
    return std::nullopt;
}

// Holds a reference to the caller's string, which must outlive this object. The expected size only
// reserves room, and lines are appended after whatever the string already holds.
ProgramOutput::ProgramOutput(std::string& text, std::size_t expected) : text_(text), buffer_(kChunk) {
    ReserveLarge(text_, expected);
}

void ProgramOutput::StartNumbering(const NcDialect& dialect) {
    numberStep_ = dialect.lineNumberStep;
    numberLimit_ = dialect.lineNumberLimit;
    numberSeparator_ = dialect.separator;
    // The step is added before a number is written, so the first numbered line carries the step
    // itself. A dialect step of 0 leaves numbering off.
    number_ = 0;
}

char* ProgramOutput::WriteNumber(char* p) {
    number_ += numberStep_;
    // Restarts at the step, not at 0, for which the digit loop below would write nothing. With
    // step 10 and limit 9999, N9990 is followed by N10.
    if (number_ > numberLimit_) number_ = numberStep_;
    *p++ = 'N';
    char digits[24];
    int n = 0;
    for (int64_t v = number_; v != 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0) *p++ = digits[--n];
    std::memcpy(p, numberSeparator_.data(), numberSeparator_.size());
    return p + numberSeparator_.size();
}

void ProgramOutput::Line(std::string_view a, std::string_view b, std::string_view c) {
    char* p = Begin(a.size() + b.size() + c.size() + 1);
    for (std::string_view part : {a, b, c}) {
        // A part left at its default has a null data pointer, which memcpy must not be given even
        // for zero bytes.
        if (part.empty()) continue;
        std::memcpy(p, part.data(), part.size());
        p += part.size();
    }
    *p++ = '\n';
    Commit(p);
}

void ProgramOutput::TakeFigures(std::size_t expectedLines, bool keepMoves) {
    // The sum must exist before the follower, which is built on it and keeps using it.
    sum_ = std::make_unique<JobFiguresSum>();
    if (!keepMoves) {
        follower_ = std::make_unique<ProgramFollower>(*sum_);
        return;
    }
    // About a move a line, as a program's lines are.
    moves_ = std::make_unique<std::vector<ToolMove>>();
    ReserveLarge(*moves_, expectedLines);
    follower_ = std::make_unique<ProgramFollower>(*sum_, moves_.get());
}

std::optional<WrittenProgramFigures> ProgramOutput::Figures() {
    if (!follower_) return std::nullopt;
    // The follower is finished before the sum is copied, so the copy holds its final state. Kept
    // moves are moved out below, so call this once, after the last line.
    ToolPath stop = follower_->Finish();
    WrittenProgramFigures figures;
    figures.sum = *sum_;
    figures.errorLine = stop.errorLine;
    figures.error = stop.error;
    if (moves_) {
        stop.moves = std::move(*moves_);
        figures.path = std::move(stop);
    }
    return figures;
}

std::size_t ProgramOutput::Finish() {
    // Up to a whole buffer of lines may still be waiting; without this the text would lack its
    // end.
    Flush();
    return lines_;
}

void ProgramOutput::Flush() {
    // Runs between lines, from Room before a line is begun or from Finish, so no half-written line
    // is appended. The buffer is then reused, so a view of an earlier line does not outlast the
    // next Begin.
    text_.append(buffer_.data(), used_);
    used_ = 0;
}

}  // namespace tracemill
