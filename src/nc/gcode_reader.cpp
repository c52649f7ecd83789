#include "nc/gcode_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <system_error>

#include "nc/job_figures.h"
#include "nc/nc_program.h"
#include "platform/messages.h"
#include "platform/shown_text.h"
#include "platform/text_lines.h"

namespace tracemill {

namespace {

constexpr std::size_t kShownLineBytes = 60;

// The least feed a program may give: the smallest step of a coordinate per minute.
constexpr double kLeastFeed = 0.001;

std::string UnreadableLineMessage(std::size_t lineNumber, std::string_view lineText,
                                  std::optional<Msg> why) {
    const std::string shown = ShownText(lineText, kShownLineBytes);
    if (!why) return Message(Msg::ProgramLineUnreadable, lineNumber, shown);
    return Message(Msg::ProgramLineNotRun, lineNumber, MessageText(*why), shown);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number of an axis, F or S word as the generator writes it, starting at pos; moves pos
// past it. An exponent ("1E20.", "1e-300") is no part of a number to a controller, which takes
// the E for a word of its own, so a number with one is not read.
std::optional<double> ReadNumber(std::string_view line, std::size_t& pos) {
    const std::size_t begin = pos;
    std::size_t p = pos;
    const bool negative = p < line.size() && line[p] == '-';
    if (p < line.size() && (line[p] == '-' || line[p] == '+')) ++p;
    // The digits as one whole number, while it fits: most numbers of a program are short
    // enough to be read from it exactly without from_chars.
    uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    while (p < line.size() && IsDigit(line[p])) {
        mantissa = mantissa * 10 + static_cast<unsigned>(line[p++] - '0');
        ++digits;
    }
    if (p < line.size() && line[p] == '.') {
        ++p;
        while (p < line.size() && IsDigit(line[p])) {
            mantissa = mantissa * 10 + static_cast<unsigned>(line[p++] - '0');
            ++digits, ++fractionDigits;
        }
    }
    if (digits == 0) return std::nullopt;
    if (p < line.size() && (line[p] == 'E' || line[p] == 'e')) return std::nullopt;
    const std::size_t end = p;  // end of the text from_chars reads
    // A whole number below 2^53 over a power of ten up to 1e22 is one correctly rounded
    // division of two exact doubles: the value from_chars gives, sooner.
    constexpr uint64_t kExactMantissa = uint64_t{1} << 53;
    if (digits <= 19 && mantissa <= kExactMantissa && fractionDigits <= 22) {
        const double value = static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
        pos = p;
        return negative ? -value : value;
    }
    std::size_t from = begin;
    if (line[from] == '+') ++from;  // from_chars takes no plus sign
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(line.data() + from, line.data() + end, value);
    if (ec != std::errc() || ptr != line.data() + end || !std::isfinite(value)) return std::nullopt;
    pos = p;
    return value;
}

// An unsigned whole code after G, M or O: digits only.
std::optional<unsigned> ReadCode(std::string_view line, std::size_t& pos, std::size_t maxDigits) {
    std::size_t p = pos;
    unsigned value = 0;
    while (p < line.size() && IsDigit(line[p]) && p - pos < maxDigits)
        value = value * 10 + static_cast<unsigned>(line[p++] - '0');
    if (p == pos || (p < line.size() && IsDigit(line[p]))) return std::nullopt;
    pos = p;
    return value;
}

// Skips a comment at pos: "(...)" (no comment inside), or ';' to the end of the line. false
// for a comment that does not end.
bool SkipComment(std::string_view line, std::size_t& pos) {
    if (line[pos] == ';') {
        pos = line.size();
        return true;
    }
    const std::size_t close = line.find_first_of("()", pos + 1);
    if (close == std::string_view::npos || line[close] == '(') return false;
    pos = close + 1;
    return true;
}

enum class LineParse { Ok, Unreadable };

LineParse ParseLine(std::string_view line, ProgramWords& w) {
    std::size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    std::size_t last = line.size();
    while (last > pos && IsBlank(line[last - 1])) --last;
    line = line.substr(0, last);
    if (pos < line.size() && line[pos] == '%') {
        if (pos + 1 != line.size()) return LineParse::Unreadable;
        w.mark = true;
        return LineParse::Ok;
    }
    auto once = [](auto& slot, auto value) {
        if (slot) return false;
        slot = value;
        return true;
    };
    bool g90 = false, g17 = false, g92 = false, g94 = false, g40 = false, g49 = false, g80 = false;
    bool programNumber = false;
    bool m3 = false, m5 = false, m8 = false, m9 = false, m30 = false, m2 = false;
    // A line number first, as some controllers want it.
    if (pos < line.size() && line[pos] == 'N') {
        std::size_t p = pos + 1;
        if (!ReadCode(line, p, 9)) return LineParse::Unreadable;
        pos = p;
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
    }
    auto flag = [](bool& seen) {
        if (seen) return false;
        seen = true;
        return true;
    };
    while (pos < line.size()) {
        if (line[pos] == '(' || line[pos] == ';') {
            if (!SkipComment(line, pos)) return LineParse::Unreadable;
            while (pos < line.size() && IsBlank(line[pos])) ++pos;
            continue;
        }
        const char letter = line[pos++];
        bool ok = false;
        switch (letter) {
        case 'X':
        case 'Y':
        case 'Z':
        case 'F':
        case 'S':
        case 'I':
        case 'J': {
            const std::optional<double> v = ReadNumber(line, pos);
            if (!v) return LineParse::Unreadable;
            std::optional<double>& slot = letter == 'X'   ? w.x
                                          : letter == 'Y' ? w.y
                                          : letter == 'Z' ? w.z
                                          : letter == 'F' ? w.f
                                          : letter == 'I' ? w.i
                                          : letter == 'J' ? w.j
                                                          : w.s;
            ok = once(slot, *v);
            break;
        }
        case 'G': {
            const std::optional<unsigned> code = ReadCode(line, pos, 2);
            if (!code) return LineParse::Unreadable;
            switch (*code) {
            case 0:
            case 1:
            case 2:
            case 3: ok = once(w.motion, *code); break;
            case 17: ok = flag(g17); break;
            case 20:
            case 21: ok = once(w.units, *code); break;
            case 40: ok = flag(g40); break;
            case 49: ok = flag(g49); break;
            case 80: ok = flag(g80); break;
            case 90: ok = flag(g90); break;
            case 92: ok = flag(g92); break;
            case 94: ok = flag(g94); break;
            default: ok = false;
            }
            break;
        }
        case 'M': {
            const std::optional<unsigned> code = ReadCode(line, pos, 2);
            if (!code) return LineParse::Unreadable;
            switch (*code) {
            case 3: ok = flag(m3); break;
            case 5: ok = flag(m5); break;
            case 8: ok = flag(m8); break;
            case 9: ok = flag(m9); break;
            case 2: ok = flag(m2); break;
            case 30: ok = flag(m30); break;
            default: ok = false;
            }
            break;
        }
        case 'O': {
            const std::optional<unsigned> code = ReadCode(line, pos, 9);
            ok = code.has_value() && flag(programNumber);
            break;
        }
        default: ok = false;
        }
        if (!ok) return LineParse::Unreadable;
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
    }
    // Spindle on and off, or coolant on and off, on one line contradict each other.
    if ((m3 && m5) || (m8 && m9) || (m2 && m30)) return LineParse::Unreadable;
    w.setPosition = g92;
    w.endProgram = m30 || m2;
    w.hasOther = g90 || g17 || g94 || g40 || g49 || g80 || programNumber || m3 || m5 || m8 || m9;
    return LineParse::Ok;
}

}  // namespace

std::optional<double> ReadProgramNumber(std::string_view text) {
    std::size_t pos = 0;
    const std::optional<double> value = ReadNumber(text, pos);
    if (!value || pos != text.size()) return std::nullopt;
    return value;
}

ProgramFollower::ProgramFollower(ToolMoveSink onMoves) : onMoves_(std::move(onMoves)) {}

ProgramFollower::ProgramFollower(JobFiguresSum& sum, std::vector<ToolMove>* kept)
    : sum_(&sum), kept_(kept) {}

// Inline: an arc hands over a move for every chord.
[[gnu::always_inline]] inline void ProgramFollower::Move(const ToolPosition& from,
                                                         const ToolMove& move) {
    if (sum_) {
        sum_->AddMove(from, move);
        if (kept_) kept_->push_back(move);
        fromInBox_ = move.kind == MoveKind::Feed;
        return;
    }
    // Handed over in batches, so that the caller's work on them runs in a loop of its own.
    if (held_ == 0) batchFrom_ = from;
    batch_[held_++] = move;
    if (held_ == batch_.size()) {
        onMoves_(batchFrom_, std::span<const ToolMove>(batch_.data(), held_));
        held_ = 0;
    }
}

bool ProgramFollower::Fail(std::string_view line, std::optional<Msg> why) {
    path_.errorLine = number_;
    path_.error = UnreadableLineMessage(number_, line, why);
    stopped_ = true;
    levelFeedReady_ = false;
    return false;
}

bool ProgramFollower::Line(std::string_view line) {
    if (stopped_) return false;
    ProgramWords w;
    if (ParseLine(line, w) != LineParse::Ok) {
        ++number_;
        return Fail(line, std::nullopt);
    }
    return Words(w, line);
}

// Out of line: the moves handed over stay the lean course they were.
[[gnu::noinline]] void ProgramFollower::AddToSum(bool level) {
    const bool feed = *motion_ == 1;
    const ToolMove move = MoveHere(feed);
    if (feed && level && fromInBox_)
        sum_->AddLevelFeed(from_, position_, feed_);
    else
        sum_->AddMove(from_, move);
    if (kept_) kept_->push_back(move);
    fromInBox_ = feed;
    from_ = position_;
}

// Inline: it is most of the work of a program's commonest line.
[[gnu::always_inline]] inline void ProgramFollower::MoveToPosition(bool level) {
    if (sum_) {
        AddToSum(level);
        return;
    }
    Move(from_, MoveHere(*motion_ == 1));
    from_ = position_;
}

bool ProgramFollower::TakeStraight(std::optional<unsigned> motion, const double* wx, const double* wy) {
    if (!motion) motion = motion_;
    if (!started_ || ended_ || !motion || *motion > 1 || (*motion == 1 && !(feed_ > 0.0))) return false;
    const double x = wx ? *wx * scale_ : position_.x;
    const double y = wy ? *wy * scale_ : position_.y;
    if (!(std::fabs(x) < kNcCoordinateLimit && std::fabs(y) < kNcCoordinateLimit)) return false;
    ++number_;
    motion_ = motion;
    if (!wx && !wy) return true;
    position_.x = x;
    position_.y = y;
    MoveToPosition(true);
    return true;
}

namespace {

// Apart from the quick way, which then needs no room on the stack for the words.
[[gnu::noinline]] bool FollowStraightWords(ProgramFollower& follower, bool feedWord, const double* x,
                                           const double* y, std::string_view line) {
    ProgramWords words;
    if (feedWord) words.motion = 1u;
    if (x) words.x = *x;
    if (y) words.y = *y;
    return follower.Words(words, line);
}

}  // namespace

bool ProgramFollower::Straight(bool feedWord, const double* x, const double* y, std::string_view line) {
    // Most lines of an engraving program: a feed move in X and Y after another feed move,
    // summed for the figures as it is written. The course is TakeStraight's, with the state it
    // checks settled beforehand.
    if (levelFeedReady_ && fromInBox_ && (x || y) && (feedWord || motion_ == 1u)) {
        const double nx = x ? *x * scale_ : position_.x;
        const double ny = y ? *y * scale_ : position_.y;
        if (std::fabs(nx) < kNcCoordinateLimit && std::fabs(ny) < kNcCoordinateLimit) {
            ++number_;
            motion_ = 1u;
            position_.x = nx;
            position_.y = ny;
            sum_->AddLevelFeed(from_, position_, feed_);
            if (kept_) kept_->push_back(MoveHere(true));
            from_ = position_;
            return true;
        }
    }
    return FollowStraightWords(*this, feedWord, x, y, line);
}

bool ProgramFollower::Words(const ProgramWords& words, std::string_view line) {
    if (stopped_) return false;
    // Most lines of a program are a straight move in X and Y, or one of them, in a motion of
    // known kind: taken at once. Anything else goes the whole way below.
    if (!words.z && !words.f && !words.s && !words.i && !words.j && !words.units && !words.setPosition &&
        !words.endProgram && !words.hasOther && !words.mark &&
        TakeStraight(words.motion, words.x ? &*words.x : nullptr, words.y ? &*words.y : nullptr))
        return true;
    const bool followed = WholeLine(words, line);
    levelFeedReady_ = sum_ && started_ && !ended_ && !stopped_ && feed_ > 0.0;
    return followed;
}

bool ProgramFollower::WholeLine(const ProgramWords& words, std::string_view line) {
    ProgramWords w = words;
    ++number_;
    const bool axes = w.x || w.y || w.z;
    const bool anything =
        axes || w.f || w.s || w.motion || w.units || w.setPosition || w.endProgram || w.hasOther;
    // Everything is measured in millimetres, as the work area is.
    if (w.units) scale_ = *w.units == 20 ? 25.4 : 1.0;
    if (scale_ != 1.0) {
        for (std::optional<double>* value : {&w.x, &w.y, &w.z, &w.f, &w.i, &w.j})
            if (*value) **value *= scale_;
    }
    if (ended_) {
        if (anything) return Fail(line, Msg::ProgramAfterEnd);
        return true;
    }
    // Beyond the coordinates' limit no machine travels or turns, and the figures would
    // lose their meaning (and, near the largest doubles, become infinite).
    for (const std::optional<double>* number : {&w.x, &w.y, &w.z, &w.f, &w.s, &w.i, &w.j}) {
        if (*number && !(std::fabs(**number) < kNcCoordinateLimit))
            return Fail(line, Msg::ProgramNumberOutOfReach);
    }
    if (w.setPosition && !axes) return Fail(line, Msg::ProgramStartWithoutAxes);
    // A later G92 shifts the coordinates without moving the tool: the moves after it could
    // be measured only by following the shift, which neither the figures nor the path page do.
    if (w.setPosition && started_) return Fail(line, Msg::ProgramSecondStart);
    if (w.f) {
        if (!(*w.f > 0.0)) return Fail(line, Msg::ProgramFeedNotPositive);
        // A feed below the smallest step of a coordinate would make a time of no meaning
        // (a feed of 1e-300 a number of 300 digits).
        if (*w.f < kLeastFeed) return Fail(line, Msg::ProgramFeedTooSmall);
        feed_ = *w.f;
    }
    if (w.motion) motion_ = w.motion;
    if (w.setPosition) {
        if (w.x) position_.x = *w.x;
        if (w.y) position_.y = *w.y;
        if (w.z) position_.z = *w.z;
        path_.start = from_ = position_;
        started_ = true;
    } else if (axes && !started_ && !w.x && !w.y && motion_ == 0u) {
        // Without a G92 the program starts by lifting the tool where it waits, above X0 Y0.
        position_.z = *w.z;
        path_.start = from_ = position_;
        started_ = true;
    } else if (axes) {
        if (!started_) return Fail(line, Msg::ProgramMoveBeforeStart);
        if (!motion_) return Fail(line, Msg::ProgramNoMotion);
        if (*motion_ != 0 && feed_ <= 0.0) return Fail(line, Msg::ProgramNoFeed);
        if (w.x) position_.x = *w.x;
        if (w.y) position_.y = *w.y;
        if (w.z) position_.z = *w.z;
        if (*motion_ >= 2) {
            // An arc about from + (I, J), followed as chords that stand off it by no more
            // than half a thousandth: its length and its drawing are the arc's. The same
            // end as the start makes a whole circle, as controllers take it.
            if (!w.i && !w.j) return Fail(line, std::nullopt);
            const ToolPosition from = from_;
            const double cx = from.x + w.i.value_or(0.0), cy = from.y + w.j.value_or(0.0);
            const double radius = std::hypot(from.x - cx, from.y - cy);
            const double a0 = std::atan2(from.y - cy, from.x - cx);
            double turn = std::atan2(position_.y - cy, position_.x - cx) - a0;
            const bool ccw = *motion_ == 3;
            if (ccw && turn <= 0) turn += 2 * std::numbers::pi;
            if (!ccw && turn >= 0) turn -= 2 * std::numbers::pi;
            const double step =
                radius > 0.0005 ? 2 * std::acos(1 - 0.0005 / radius) : 2 * std::numbers::pi;
            const int chords =
                static_cast<int>(std::clamp(std::ceil(std::fabs(turn) / step), 1.0, 100000.0));
            ToolPosition at = from;
            for (int k = 1; k <= chords; ++k) {
                ToolMove chord;
                if (k == chords) {
                    chord.to = position_;
                } else {
                    const double a = a0 + turn * k / chords;
                    chord.to = {cx + radius * std::cos(a), cy + radius * std::sin(a),
                                from.z + (position_.z - from.z) * k / chords};
                }
                chord.kind = MoveKind::Feed;
                chord.feed = feed_;
                chord.line = static_cast<uint32_t>(number_);
                Move(at, chord);
                at = chord.to;
            }
            from_ = position_;
            if (w.endProgram) ended_ = true;
            return true;
        }
        MoveToPosition(false);
    }
    if (w.endProgram) ended_ = true;
    return true;
}

ToolPath ProgramFollower::Finish() {
    if (held_ > 0) onMoves_(batchFrom_, std::span<const ToolMove>(batch_.data(), held_));
    held_ = 0;
    return std::move(path_);
}

ToolPath ReadToolPath(std::string_view programText) {
    std::vector<ToolMove> moves;
    moves.reserve(CountLines(programText));
    ToolPath path = ReadToolPath(programText, [&](const ToolPosition&, std::span<const ToolMove> batch) {
        moves.insert(moves.end(), batch.begin(), batch.end());
    });
    path.moves = std::move(moves);
    return path;
}

ToolPath ReadToolPath(std::string_view programText, const ToolMoveSink& onMoves) {
    ProgramFollower follower(onMoves);
    ForEachLine(programText, [&](std::string_view line) { return follower.Line(line); });
    return follower.Finish();
}

}  // namespace tracemill
