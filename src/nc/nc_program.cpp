#include "nc/nc_program.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <optional>
#include <type_traits>
#include <vector>

#include "nc/contour_order.h"
#include "nc/program_text.h"
#include "platform/large_buffer.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/shown_text.h"

namespace tracemill {

namespace {

constexpr std::size_t kShownLineBytes = 60;
// Lines between two calls of the progress function.
constexpr std::size_t kProgressLines = 16384;

std::string_view TrimControl(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

// Where the first byte that is not '0'..'9' lies among the eight of bytes (the first character in
// the lowest); 8 when all are digits. The top bit of a lane is set where its byte is no digit;
// lanes before the first such byte are digits, so no carry or borrow reaches that lane.
inline int FirstNonDigit(uint64_t bytes) {
    const uint64_t other =
        ((bytes + 0x4646464646464646) | (bytes - 0x3030303030303030)) & 0x8080808080808080;
    return other ? std::countr_zero(other) / 8 : 8;
}

// The number written by the digit characters in the high lanes of bytes (the first character
// in the lowest lane of them), zero characters or bytes before them: combined in pairs, fours
// and eights.
inline uint64_t DigitLanesValue(uint64_t bytes) {
    bytes = ((bytes & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
    bytes = ((bytes & 0x00FF00FF00FF00FF) * 6553601) >> 16;
    return ((bytes & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
}

// Appends the run of digits at p to mantissa (mantissa x 10 + digit each) and adds their number
// to count; returns the end of the run. Eight bytes at a time where the text has them.
inline const char* AppendDigits(const char* p, const char* end, uint64_t& mantissa, int& count) {
    while (end - p >= 8) {
        uint64_t bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        const int digits = FirstNonDigit(bytes);
        if (digits == 0) return p;
        if (digits < 8) bytes <<= 8 * (8 - digits);
        mantissa = mantissa * kPowersOfTen[digits] + DigitLanesValue(bytes);
        count += digits;
        p += digits;
        if (digits < 8) return p;
    }
    for (; p != end && static_cast<unsigned>(*p) - '0' < 10; ++p, ++count)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

// A plain decimal as the tracer writes it ([-]digits[.digits], at most 19 digits), read from p
// exactly as the text-to-floating-point conversion reads it: a whole number of at most 2^53 and
// a power of ten up to 10^19 are both exact, so one division rounds correctly. Returns the end
// of the number, or nullptr for anything else. Always inline: its few dozen instructions are
// called twice for every line, and a call costs a fifth as much again.
[[gnu::always_inline]] inline const char* PlainNumber(const char* p, const char* end, double& value) {
    bool negative = false;
    if (p != end && *p == '-') {
        negative = true;
        ++p;
    }
    if (end - p >= 16) {
        // The tracer's own form, 1-7 digits and up to three decimals, in two loads and one
        // product per part; anything else is read digit run by digit run below.
        uint64_t bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        const int whole = FirstNonDigit(bytes);
        if (whole > 0 && whole < 8) {
            int decimals = 0;
            uint64_t after = 0;
            if (p[whole] == '.') {
                std::memcpy(&after, p + whole + 1, sizeof after);
                decimals = FirstNonDigit(after);
            }
            if (p[whole] != '.' || (decimals > 0 && decimals < 4)) {
                uint64_t mantissa = DigitLanesValue(bytes << (8 * (8 - whole)));
                if (decimals > 0)
                    mantissa = mantissa * kPowersOfTen[decimals] +
                               DigitLanesValue(after << (8 * (8 - decimals)));
                const double magnitude =
                    decimals == 0 ? static_cast<double>(mantissa)
                                  : static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
                value = negative ? -magnitude : magnitude;
                return p + whole + (decimals == 0 ? 0 : decimals + 1);
            }
        }
    }
    uint64_t mantissa = 0;
    int digits = 0;
    p = AppendDigits(p, end, mantissa, digits);
    int decimals = 0;
    if (p != end && *p == '.') {
        p = AppendDigits(p + 1, end, mantissa, decimals);
        digits += decimals;
    }
    if (digits == 0 || digits > 19 || mantissa > (uint64_t{1} << 53)) return nullptr;
    const double magnitude = decimals == 0 ? static_cast<double>(mantissa)
                                           : static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return p;
}

// One blank-ended piece of a point line: a plain decimal is read directly, everything else is
// left to the text-to-floating-point conversion, which decides.
std::optional<double> ReadPiece(std::string_view piece) {
    piece = TrimControl(piece);
    const char* const end = piece.data() + piece.size();
    double value = 0.0;
    if (!piece.empty() && PlainNumber(piece.data(), end, value) == end) return value;
    const std::optional<double> read = TryStrToFloat(piece);
    // An overflowing or "nan" piece would reach the program as a word no controller can read.
    if (!read || !std::isfinite(*read)) return std::nullopt;
    return read;
}

// The blank-ended numbers of a line: how many, and where the rest of the line (after the last
// blank) starts; the first values.size() of them go to values. nullopt when a piece is no
// number.
struct BlankEnded {
    std::size_t count = 0;
    std::size_t rest = 0;
};
std::optional<BlankEnded> ReadBlankEnded(std::string_view line, std::span<double> values) {
    BlankEnded read;
    for (;;) {
        const std::size_t blank = line.find(' ', read.rest);
        if (blank == std::string_view::npos) return read;
        const std::optional<double> value = ReadPiece(line.substr(read.rest, blank - read.rest));
        if (!value) return std::nullopt;
        if (read.count < values.size()) values[read.count] = *value;
        ++read.count;
        read.rest = blank + 1;
    }
}

// The centre of an arc-mode line, "X Y CX CY ": exactly four blank-ended numbers. A point of a
// run of lines with one centre lies on the arc from the point before the run, the shorter way
// round; other lines leave centre alone.
void ReadCentre(std::string_view line, NcPoint& centre) {
    double values[4];
    const std::optional<BlankEnded> read = ReadBlankEnded(line, values);
    if (!read || read->count != 4 || !TrimControl(line.substr(read->rest)).empty()) return;
    centre = {values[2], values[3]};
}

// Where a point has no arc: its centre in the list of centres.
constexpr NcPoint kNoCentre{std::numeric_limits<double>::quiet_NaN(), 0.0};
bool OnArc(const std::vector<NcPoint>& centres, std::size_t i) {
    return !centres.empty() && !std::isnan(centres[i].x);
}

// The lines of a coordinate text: LF, CR LF and CR each end a line (files come from every kind
// of system), a final line end does not start another line, and a UTF-8 byte-order mark at the
// start is not part of the first line.
class LineWalk {
public:
    explicit LineWalk(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {
        if (text.size() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    }

    bool AtEnd() const { return p_ == end_; }

    // Reads the next line as a point line; false when it does not read (Line() holds it).
    bool NextPoint(NcPoint& point) {
        // Most lines are "X Y " with plain numbers: read straight from the text.
        const char* const start = p_;
        const char* q = PlainNumber(p_, end_, point.x);
        if (q && q != end_ && *q == ' ')
            q = PlainNumber(q + 1, end_, point.y);
        else
            q = nullptr;
        if (q && q != end_ && *q == ' ' && (q + 1 == end_ || q[1] == '\n' || q[1] == '\r')) {
            line_ = std::string_view(start, static_cast<std::size_t>(q + 1 - start));
            p_ = q + 1;
            SkipLineEnd();
            plain_ = true;
            return true;
        }
        plain_ = false;
        NextLine();
        const std::optional<NcPoint> read = ParseCoordinate(line_);
        if (!read) return false;
        point = *read;
        return true;
    }

    // Passes over an empty line at the current position; false when there is none.
    bool SkipSeparator() {
        if (p_ == end_ || (*p_ != '\n' && *p_ != '\r')) return false;
        NextLine();
        return true;
    }

    // The line read last, without its line end, and its number counted from 1.
    std::string_view Line() const { return line_; }
    std::size_t Number() const { return number_; }
    // The line read last was two plain numbers and nothing else, so it names no arc's centre.
    bool Plain() const { return plain_; }
    std::size_t Offset() const { return static_cast<std::size_t>(p_ - begin_); }

private:
    void NextLine() {
        const char* q = p_;
        while (q != end_ && *q != '\n' && *q != '\r') ++q;
        line_ = std::string_view(p_, static_cast<std::size_t>(q - p_));
        p_ = q;
        SkipLineEnd();
    }
    void SkipLineEnd() {
        if (p_ != end_) p_ += (*p_ == '\r' && p_ + 1 != end_ && p_[1] == '\n') ? 2 : 1;
        ++number_;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::string_view line_;
    std::size_t number_ = 0;
    bool plain_ = false;
};

bool WithinReach(double v) { return std::fabs(v) < kNcCoordinateLimit; }

// An NC coordinate word's number: the general form in fixed notation, "." added to a whole
// number. Returns the end; out has room for kMaxCoordinateText bytes.
constexpr std::size_t kMaxCoordinateText = 400;

char* WriteCoordinate(char* out, double value) {
    char* const start = out;
    if (const std::optional<DecimalDigits> digits = GeneralDigits(value)) {
        out = WriteDecimal(out, *digits);
    } else {
        // Below 1E-4 (the limit refuses large values before they come here).
        const std::string text = FormatGeneralFixedNotation(value);
        const std::size_t length = std::min(text.size(), kMaxCoordinateText - 1);
        std::memcpy(out, text.data(), length);
        out += length;
    }
    if (!std::memchr(start, '.', static_cast<std::size_t>(out - start))) *out++ = '.';
    return out;
}

// A centred coordinate in thousandths; every one is within reach, so the exact form has them.
[[gnu::always_inline]] inline int64_t CentredThousandths(double v) {
    int64_t quick = 0;
    if (QuickThousandths(v, quick)) return quick;
    return numtext_detail::ExactThousandths(v).value_or(0);
}

// A centred coordinate from its thousandths: the "0.###" text, which is also its general form.
char* WriteCentred(char* out, int64_t thousandths) { return WriteThousandths(out, thousandths, true); }

NcResult Failure(std::string message) {
    NcResult result;
    result.status = 1;
    result.error = std::move(message);
    return result;
}

NcResult Cancelled() {
    NcResult result = Failure(Message(Msg::Cancelled));
    result.cancelled = true;
    return result;
}

// The points that the program visits: line 0, then every point line after it, a separator
// making the line after it the first point of the next contour; the end of the text ends the
// last contour. visit(lineNumber, line, point, startsContour, offset, plain) is called for each
// (plain: the line holds the two numbers and nothing else); a line that does not read stops the
// walk with its message.
template <typename Visit>
std::optional<std::string> WalkPoints(std::string_view text, Visit&& visit) {
    LineWalk lines(text);
    if (lines.AtEnd()) return NcEmptyTextMessage();
    bool startsContour = false;
    for (;;) {
        NcPoint point;
        if (!lines.NextPoint(point)) return NcUnreadableLineMessage(lines.Number(), lines.Line());
        if (!visit(lines.Number(), lines.Line(), point, startsContour, lines.Offset(), lines.Plain()))
            return std::nullopt;
        if (lines.AtEnd()) break;
        // A separator followed by the end of the text ends the last contour, as the final
        // separator does; followed by another separator, that one is an unreadable point.
        startsContour = lines.SkipSeparator();
        if (startsContour && lines.AtEnd()) break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<NcPoint> ParseCoordinate(std::string_view line) {
    double values[2] = {0.0, 0.0};
    const std::optional<BlankEnded> read = ReadBlankEnded(line, values);
    if (!read) return std::nullopt;
    std::size_t pieces = read->count;
    const std::size_t start = read->rest;
    if (pieces == 1) {
        // Hand-edited lines often lose the blank after Y.
        const std::optional<double> y = ReadPiece(line.substr(start));
        if (!y) return std::nullopt;
        values[1] = *y;
        pieces = 2;
    }
    if (pieces < 2) return std::nullopt;
    return NcPoint{values[0], values[1]};
}

std::optional<TextPoints> ReadTextPoints(std::string_view text) {
    TextPoints points;
    const std::optional<std::string> unreadable = WalkPoints(
        text,
        [&](std::size_t, std::string_view, const NcPoint& p, bool startsContour, std::size_t, bool) {
            if (startsContour) points.push_back({kContourMark, 0.0});
            points.push_back(p);
            return true;
        });
    if (unreadable) return std::nullopt;
    return points;
}

std::string FormatNcCoordinate(double value) {
    char buffer[kMaxCoordinateText + 1];
    return std::string(buffer, WriteCoordinate(buffer, value));
}

std::string NcEmptyTextMessage() { return Message(Msg::CoordinateTextEmpty); }

std::string NcUnreadableLineMessage(std::size_t lineNumber, std::string_view lineText) {
    return Message(Msg::CoordinateLineUnreadable, lineNumber, ShownText(lineText, kShownLineBytes));
}

std::string NcOutOfReachMessage(std::size_t lineNumber, std::string_view lineText) {
    return Message(Msg::CoordinateOutOfReach, lineNumber, ShownText(lineText, kShownLineBytes));
}

std::string NcCentredOutOfReachMessage(std::size_t lineNumber, std::string_view lineText) {
    return Message(Msg::CentredCoordinateOutOfReach, lineNumber, ShownText(lineText, kShownLineBytes));
}

namespace {

// Puts the contours of points (each after the first behind a kContourMark) into the shortest
// order, each closed contour starting at its entry point.
void ReorderContours(std::vector<NcPoint>& points, std::vector<NcPoint>& centres, NcPoint start) {
    std::vector<ContourPoints> contours;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= points.size(); ++i) {
        if (i == points.size() || std::isnan(points[i].x)) {
            contours.emplace_back(points.data() + begin, i - begin);
            begin = i + 1;
        }
    }
    const std::vector<ContourVisit> order = ShortestContourOrder(contours, start);
    std::vector<NcPoint> ordered;
    ReserveLarge(ordered, points.size());
    std::vector<NcPoint> orderedCentres;
    if (!centres.empty()) ReserveLarge(orderedCentres, points.size());
    // The points from..to of the list (and their centres) after the ones ordered so far.
    const auto take = [&](std::size_t from, std::size_t to) {
        ordered.insert(ordered.end(), points.begin() + static_cast<std::ptrdiff_t>(from),
                       points.begin() + static_cast<std::ptrdiff_t>(to));
        if (!centres.empty())
            orderedCentres.insert(orderedCentres.end(),
                                  centres.begin() + static_cast<std::ptrdiff_t>(from),
                                  centres.begin() + static_cast<std::ptrdiff_t>(to));
    };
    for (const ContourVisit& visit : order) {
        const ContourPoints c = contours[visit.contour];
        const auto first = static_cast<std::size_t>(c.data() - points.data());
        if (!ordered.empty()) {
            ordered.push_back(NcPoint{kContourMark, 0.0});
            if (!centres.empty()) orderedCentres.push_back(kNoCentre);
        }
        if (visit.entry == 0) {
            take(first, first + c.size());
            continue;
        }
        // A closed contour from its entry round to the entry again; its last point repeats
        // its first.
        take(first + visit.entry, first + c.size() - 1);
        take(first, first + visit.entry + 1);
    }
    points = std::move(ordered);
    centres = std::move(orderedCentres);
}

// The fixed lines of one run's program: the dialect's templates with the run's words.
struct ProgramLines {
    std::vector<std::string> opening;  // "%", the program number: never numbered
    std::vector<std::string> begin;
    std::string approach;  // the template, filled in once the first point is known
    TemplateWords words;
    std::vector<std::string> plunge;
    std::vector<std::string> retract;
    std::vector<std::string> finish;
    std::string separator;
};

// An arc stops a little short of a half turn: at a half turn the shorter way is no longer one.
constexpr double kLongestArcTurn = 2.9;

// The I and J words of an arc.
template <typename Value>
struct ArcWords {
    Value i;
    Value j;
};

// The numbers of an arc as the program writes them: in the program's counts (whole multiples
// of its last decimal) or, for the program of plain numbers, in thousandths of the text.
template <typename Value>
struct ArcNumbers {
    static constexpr bool kCounts = std::is_integral_v<Value>;
    // One step of the last written decimal.
    static constexpr double kStep = kCounts ? 1.0 : 0.001;
    double mostSteps = 1e12;  // beyond the largest offset a controller reads in full
    double ToDouble(Value v) const { return static_cast<double>(v); }
    Value Of(double steps) const {
        if constexpr (kCounts)
            return static_cast<Value>(steps);
        else
            return steps * kStep;
    }
    // The centre for the written ends: on the line halfway between them, nearest the arc's own
    // centre, its offsets from the start rounded to the written decimal whichever way leaves
    // the two radii closest. None when the arc is too small for a controller, or its radii stay
    // more than half a step apart (controllers refuse arcs whose radii differ by about a
    // thousandth of a millimetre).
    std::optional<ArcWords<Value>> Fit(Value sxv, Value syv, Value exv, Value eyv, double cx,
                                       double cy) const {
        const double sx = ToDouble(sxv), sy = ToDouble(syv), ex = ToDouble(exv), ey = ToDouble(eyv);
        const double chord = std::hypot(ex - sx, ey - sy);
        if (!(chord >= 10 * kStep)) return std::nullopt;
        const double mx = (sx + ex) / 2, my = (sy + ey) / 2;
        const double ux = -(ey - sy) / chord, uy = (ex - sx) / chord;
        const double along = (cx - mx) * ux + (cy - my) * uy;
        const double i0 = (mx + ux * along - sx) / kStep, j0 = (my + uy * along - sy) / kStep;
        if (!(std::hypot(i0, j0) >= 2) || !(std::hypot(i0, j0) < 1e12)) return std::nullopt;
        // An offset with more digits than the controller reads in full.
        if (!(std::fabs(i0) + 1 < mostSteps && std::fabs(j0) + 1 < mostSteps)) return std::nullopt;
        double best = HUGE_VAL;
        ArcWords<Value> words{};
        for (const double i : {std::floor(i0), std::ceil(i0)}) {
            for (const double j : {std::floor(j0), std::ceil(j0)}) {
                const double r1 = std::hypot(i, j);
                const double r2 = std::hypot(sx / kStep + i - ex / kStep, sy / kStep + j - ey / kStep);
                if (std::fabs(r1 - r2) < best) {
                    best = std::fabs(r1 - r2);
                    words = {Of(i), Of(j)};
                }
            }
        }
        if (best > 0.5) return std::nullopt;
        return words;
    }
};

// The message for the first point the controller would read with digits dropped, once the
// numbers are in the program's unit and decimals (and moved by the centring); nullopt when the
// controller reads every number in full. low and high bound the points, maxX and maxY are the
// maxima the centring takes.
std::optional<std::string> BeyondDigits(std::string_view text, const NcOptions& options,
                                        const NcDialect& dialect, ProgramUnit unit, NcPoint low,
                                        NcPoint high, double maxX, double maxY) {
    if (dialect.mostDigits <= 0 || unit == ProgramUnit::Native) return std::nullopt;
    const bool inch = unit == ProgramUnit::Inch;
    const int decimals = inch ? dialect.decimalsInch : dialect.decimalsMm;
    const double reach =
        (std::pow(10.0, dialect.mostDigits) - 0.5) / std::pow(10.0, decimals) * (inch ? 25.4 : 1.0);
    double shiftX = 0, shiftY = 0;
    if (options.center) {
        const NcCentring& c = *options.center;
        shiftX = (static_cast<double>(c.workX) - maxX) * 0.5 + static_cast<double>(c.originToX);
        shiftY = (static_cast<double>(c.workY) - maxY) * 0.5 + static_cast<double>(c.originToY);
    }
    const auto beyond = [&](double v, double shift) { return !(std::fabs(v + shift) < reach); };
    if (!(beyond(low.x, shiftX) || beyond(high.x, shiftX) || beyond(low.y, shiftY) ||
          beyond(high.y, shiftY)))
        return std::nullopt;
    std::optional<std::string> message;
    WalkPoints(
        text, [&](std::size_t number, std::string_view line, const NcPoint& p, bool, std::size_t, bool) {
            if (!beyond(p.x, shiftX) && !beyond(p.y, shiftY)) return true;
            message = Message(Msg::CoordinateTooManyDigits, Message(dialect.label), dialect.mostDigits,
                              number, ShownText(line, kShownLineBytes));
            return false;
        });
    return message;
}

// Writes the program once the text has been read and checked: points holds the points in
// order, each contour after the first behind a kContourMark. Coordinates are turned into what
// is compared and written by convertX and convertY, written by write.
//
// readBack(value, text, end) is the number as the reader takes the text written for value, for a
// program followed as it is written (nullopt: the line is read from its text instead).
template <typename ConvertX, typename ConvertY, typename Write, typename ReadBack>
bool WriteProgram(const std::vector<NcPoint>& points, const std::vector<NcPoint>& centres,
                  std::size_t textSize, const NcDialect& dialect, ProgramLines& lines, bool changedOnly,
                  const Progress& progress, ProgramOutput& out, ConvertX convertX, ConvertY convertY,
                  Write write, ReadBack readBack) {
    constexpr std::size_t kLineRoom = 2 * kMaxCoordinateText + 16;
    const uint64_t work = uint64_t{2} * textSize;
    const std::string_view separator = lines.separator;
    out.Lines(lines.opening);
    out.StartNumbering(dialect);
    out.Lines(lines.begin);

    // The approach moves over the first point with both axes in either mode.
    auto previousX = convertX(points[0].x);
    auto previousY = convertY(points[0].y);
    {
        char xy[kLineRoom];
        char* p = xy;
        *p++ = 'X';
        p = write(p, previousX);
        p = std::copy(separator.begin(), separator.end(), p);
        *p++ = 'Y';
        p = write(p, previousY);
        lines.words.xy.assign(xy, p);
        out.Lines(FillTemplate(lines.approach, lines.words));
    }
    out.Lines(lines.plunge);

    // After an arc, a straight move has to name its motion again.
    bool arcInForce = false;
    const bool following = out.Following();
    const auto straight = [&](auto x, auto y) {
        const bool writeX = !changedOnly || x != previousX;
        const bool writeY = !changedOnly || y != previousY;
        if (writeX || writeY) {
            char* p = out.Begin(kLineRoom);
            const bool feedWord = arcInForce;
            if (arcInForce) {
                p = std::copy(dialect.feed, dialect.feed + std::strlen(dialect.feed), p);
                if (!separator.empty()) p = std::copy(separator.begin(), separator.end(), p);
                arcInForce = false;
            }
            // The numbers as the reader takes them, while every one is known.
            double readX = 0.0, readY = 0.0;
            bool known = true;
            if (writeX) {
                *p++ = 'X';
                char* const number = p;
                p = write(p, x);
                if (following) {
                    const std::optional<double> v = readBack(x, number, p);
                    known = v.has_value();
                    readX = v.value_or(0.0);
                }
            }
            if (writeY) {
                if (writeX && !separator.empty()) p = std::copy(separator.begin(), separator.end(), p);
                *p++ = 'Y';
                char* const number = p;
                p = write(p, y);
                if (following) {
                    const std::optional<double> v = readBack(y, number, p);
                    known = known && v.has_value();
                    readY = v.value_or(0.0);
                }
            }
            *p++ = '\n';
            if (following && known)
                out.Follower()->Straight(feedWord, writeX ? &readX : nullptr, writeY ? &readY : nullptr,
                                         out.CommitUnfollowed(p));
            else
                out.Commit(p);
        }
        previousX = x;
        previousY = y;
    };
    using Value = decltype(previousX);
    const ArcNumbers<Value> numbers{.mostSteps = dialect.mostDigits > 0 && ArcNumbers<Value>::kCounts
                                                     ? std::pow(10.0, dialect.mostDigits)
                                                     : 1e12};
    // A run of points on one circle, first to last, as arcs from the previous point: each at
    // most a little under a half turn, so that the shorter way round is the one meant. An arc
    // the controller would refuse (too small, or its two radii apart once its numbers are
    // written) is cut as the straight moves through its points.
    const auto arcRun = [&](std::size_t first, std::size_t last) {
        const double cx = numbers.ToDouble(convertX(centres[first].x));
        const double cy = numbers.ToDouble(convertY(centres[first].y));
        std::size_t from = first;  // the first point of the arc being gathered
        double turned = 0;
        double ax = numbers.ToDouble(previousX), ay = numbers.ToDouble(previousY);  // the point before
        const auto emit = [&](std::size_t end) {
            const Value ex = convertX(points[end].x), ey = convertY(points[end].y);
            const std::optional<ArcWords<Value>> words =
                numbers.Fit(previousX, previousY, ex, ey, cx, cy);
            if (!words || std::fabs(turned) < 1e-9) {
                for (std::size_t k = from; k <= end; ++k)
                    straight(convertX(points[k].x), convertY(points[k].y));
                return;
            }
            char* p = out.Begin(2 * kLineRoom);
            const char* word = turned > 0 ? dialect.arcCcw : dialect.arcCw;
            p = std::copy(word, word + std::strlen(word), p);
            ProgramWords read;
            read.motion = turned > 0 ? 3u : 2u;
            bool known = true;
            const auto add = [&](char letter, Value v, std::optional<double>& slot) {
                if (!separator.empty()) p = std::copy(separator.begin(), separator.end(), p);
                *p++ = letter;
                char* const number = p;
                p = write(p, v);
                if (following) known = (slot = readBack(v, number, p)).has_value() && known;
            };
            add('X', ex, read.x);
            add('Y', ey, read.y);
            add('I', words->i, read.i);
            add('J', words->j, read.j);
            *p++ = '\n';
            if (known)
                out.Commit(p, read);
            else
                out.Commit(p);
            arcInForce = true;
            previousX = ex;
            previousY = ey;
        };
        for (std::size_t k = first; k <= last; ++k) {
            const double px = numbers.ToDouble(convertX(points[k].x));
            const double py = numbers.ToDouble(convertY(points[k].y));
            const double step = std::atan2((ax - cx) * (py - cy) - (ay - cy) * (px - cx),
                                           (ax - cx) * (px - cx) + (ay - cy) * (py - cy));
            if (k > from && std::fabs(turned + step) > kLongestArcTurn) {
                emit(k - 1);
                from = k;
                turned = 0;
            }
            turned += step;
            ax = px, ay = py;
        }
        emit(last);
    };

    bool startsContour = false;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const NcPoint& point = points[i];
        if (std::isnan(point.x)) {
            out.Lines(lines.retract);
            arcInForce = false;
            startsContour = true;
            continue;
        }
        if (dialect.arcs && !startsContour && OnArc(centres, i)) {
            std::size_t last = i;
            while (last + 1 < points.size() && centres[last + 1].x == centres[i].x &&
                   centres[last + 1].y == centres[i].y)
                ++last;
            arcRun(i, last);
            i = last;
            continue;
        }
        straight(convertX(point.x), convertY(point.y));
        if (startsContour) {
            out.Lines(lines.plunge);
            startsContour = false;
        }
        if (i % kProgressLines == 0 && progress &&
            !progress(textSize + textSize * i / points.size(), work)) {
            return false;
        }
    }
    out.Lines(lines.finish);
    out.StopNumbering();
    if (dialect.percentMarks) out.Line("%");
    return true;
}

// How the reader takes a number WriteScaled wrote in form: whole units of its last decimal over
// that power of ten, the reader's exact division.
auto ScaledRead(const NumberForm& form) {
    const double unit = kExactPowersOfTen[form.decimals];
    return [unit](int64_t v, const char*, const char*) -> std::optional<double> {
        return static_cast<double>(v) / unit;
    };
}

// A setting's text as a number of the program; nullopt with the message when it is none.
std::optional<double> WordNumber(std::string_view settingName, const std::string& text,
                                 const NcDialect& dialect, std::string& error) {
    const std::optional<double> value = TryStrToFloat(TrimControl(text));
    if (value && std::isfinite(*value) && std::fabs(*value) < kNcCoordinateLimit) return value;
    error = Message(Msg::NcWordNotNumber, settingName, text, Message(dialect.label));
    return std::nullopt;
}

// The fixed lines for the options, or the message why there can be none.
std::optional<ProgramLines> MakeProgramLines(const NcOptions& options, const NcDialect& dialect,
                                             ProgramUnit unit, std::string& error) {
    ProgramLines lines;
    const std::optional<std::vector<std::string>> opening =
        OpeningLines(dialect, options.progNo, &error);
    if (!opening) return std::nullopt;
    lines.opening = *opening;
    lines.separator = dialect.separator;
    TemplateWords& words = lines.words;
    if (unit == ProgramUnit::Native) {
        // The texts as typed, with the point the original appends to the height.
        words.safe = options.zMoveDistance + ".";
        words.clear = FormatNcCoordinate(3.0);
        words.depth = FormatNcCoordinate(-0.1);
        words.feed = options.moveSpeed;
        words.spindle = options.roundSpeed;
    } else {
        words.units = unit == ProgramUnit::Inch ? dialect.unitInch : dialect.unitMm;
        const std::optional<double> safe =
            WordNumber(Message(Msg::NameZMoveDistance), options.zMoveDistance, dialect, error);
        if (!safe) return std::nullopt;
        const std::optional<double> feed =
            WordNumber(Message(Msg::NameFeed), options.moveSpeed, dialect, error);
        if (!feed) return std::nullopt;
        const std::optional<double> spindle =
            WordNumber(Message(Msg::NameSpindleSpeed), options.roundSpeed, dialect, error);
        if (!spindle) return std::nullopt;
        const NumberForm form = NumberFormOf(dialect, unit, true);
        NumberForm feedForm = form;
        feedForm.pointOnWhole = false;
        const NumberForm whole{.decimals = 0, .pointOnWhole = false, .multiplier = 1, .divisor = 1};
        words.safe = ScaledText(ScaledValue(*safe, form), form);
        words.clear = ScaledText(ScaledValue(3.0, form), form);
        words.depth = ScaledText(ScaledValue(-0.1, form), form);
        words.feed = ScaledText(ScaledValue(*feed, feedForm), feedForm);
        words.spindle = ScaledText(ScaledValue(*spindle, whole), whole);
        // A feed of the setting's least, in inches, has no digit left: F0 stops the controller.
        if (*feed > 0 && ScaledValue(*feed, feedForm) == 0) {
            error = Message(Msg::NcFeedRoundsToZero, options.moveSpeed, Message(dialect.label));
            return std::nullopt;
        }
        // Digits beyond a controller's most would be dropped as it reads them.
        const struct {
            Msg name;
            const std::string& typed;
            const std::string& written;
        } typedWords[] = {{Msg::NameZMoveDistance, options.zMoveDistance, words.safe},
                          {Msg::NameFeed, options.moveSpeed, words.feed},
                          {Msg::NameSpindleSpeed, options.roundSpeed, words.spindle}};
        for (const auto& word : typedWords) {
            if (dialect.mostDigits > 0 &&
                std::count_if(word.written.begin(), word.written.end(),
                              [](char c) { return c >= '0' && c <= '9'; }) > dialect.mostDigits) {
                error = Message(Msg::NcWordTooManyDigits, Message(word.name), word.typed,
                                Message(dialect.label), dialect.mostDigits);
                return std::nullopt;
            }
        }
    }
    lines.begin = FillTemplate(dialect.begin, words);
    lines.approach = dialect.approach;
    lines.plunge = FillTemplate(dialect.plunge, words);
    lines.retract = FillTemplate(dialect.retract, words);
    lines.finish = FillTemplate(dialect.finish, words);
    for (const std::vector<std::string>* fixed :
         {&lines.begin, &lines.plunge, &lines.retract, &lines.finish}) {
        if (const std::optional<std::string> line = LineTooLong(dialect, *fixed)) {
            error = Message(Msg::ProgramLineTooLong, Message(dialect.label), dialect.longestLine, *line);
            return std::nullopt;
        }
    }
    return lines;
}

// What the first pass finds: the points in order, each contour after the first behind a
// kContourMark; the arcs' centres beside them, kept only once a text has one; the extent of
// the points and the maxima the program reports and centres by.
struct PointsRead {
    std::vector<NcPoint> points;
    std::vector<NcPoint> centres;
    NcPoint low{0, 0};
    NcPoint high{0, 0};
    double maxX = 0.0;
    double maxY = 0.0;
    std::size_t contours = 1;
};

// Starts the extent and maxima at the text's first point (line 0). With centring it is left
// out of the maxima: it comes back as the closing point of the first contour.
void FirstPoint(const NcPoint& p, bool centred, PointsRead& read) {
    read.low = read.high = p;
    if (!centred) {
        read.maxX = p.x;
        read.maxY = p.y;
    }
}

void NextPoint(const NcPoint& p, PointsRead& read) {
    if (read.maxX < p.x) read.maxX = p.x;
    if (read.maxY < p.y) read.maxY = p.y;
    read.low.x = std::min(read.low.x, p.x);
    read.low.y = std::min(read.low.y, p.y);
    read.high.x = std::max(read.high.x, p.x);
    read.high.y = std::max(read.high.y, p.y);
}

// Reads and checks every line of text; false with the message (or stopped, when the progress
// function asked to stop) at the first line that cannot go into a program.
bool ReadPoints(std::string_view text, bool centred, const Progress& progress, PointsRead& read,
                bool& stopped, std::string& failure) {
    const uint64_t work = uint64_t{2} * text.size();
    std::vector<NcPoint>& points = read.points;
    ReserveLarge(points, text.size() / 14 + 16);
    std::vector<NcPoint>& centres = read.centres;
    const auto keepCentre = [&](std::string_view line, bool plain) {
        NcPoint centre = kNoCentre;
        if (!plain && std::count(line.begin(), line.end(), ' ') == 4) ReadCentre(line, centre);
        if (centres.empty()) {
            if (std::isnan(centre.x)) return;
            centres.assign(points.size() - 1, kNoCentre);
        }
        centres.push_back(centre);
    };
    std::size_t sinceProgress = 0;
    const std::optional<std::string> unreadable =
        WalkPoints(text, [&](std::size_t number, std::string_view line, const NcPoint& p,
                             bool startsContour, std::size_t offset, bool plain) {
            if (!WithinReach(p.x) || !WithinReach(p.y)) {
                failure = NcOutOfReachMessage(number, line);
                return false;
            }
            if (number == 1) {
                points.push_back(p);
                keepCentre(line, plain);
                FirstPoint(p, centred, read);
                return true;
            }
            if (startsContour) {
                points.push_back(NcPoint{kContourMark, 0.0});
                if (!centres.empty()) centres.push_back(kNoCentre);
                ++read.contours;
            }
            points.push_back(p);
            keepCentre(line, plain);
            NextPoint(p, read);
            if (++sinceProgress == kProgressLines) {
                sinceProgress = 0;
                if (progress && !progress(offset, work)) {
                    stopped = true;
                    return false;
                }
            }
            return true;
        });
    if (unreadable) failure = *unreadable;
    return !unreadable && failure.empty() && !stopped;
}

// Takes the points handed over with a text as reading it would: false, with nothing taken,
// when they cannot stand for it (a point beyond reach, whose message names its line; a list no
// text reads as), and the text is read instead.
bool TakeTextPoints(TextPoints& given, bool centred, PointsRead& read) {
    if (given.empty() || IsContourMark(given.front()) || IsContourMark(given.back())) return false;
    const NcPoint first = given.front();
    if (!WithinReach(first.x) || !WithinReach(first.y)) return false;
    FirstPoint(first, centred, read);
    bool afterMark = false;
    for (std::size_t i = 1; i < given.size(); ++i) {
        const NcPoint& p = given[i];
        if (IsContourMark(p)) {
            if (afterMark) return false;
            afterMark = true;
            ++read.contours;
            continue;
        }
        afterMark = false;
        if (!WithinReach(p.x) || !WithinReach(p.y)) return false;
        NextPoint(p, read);
    }
    read.points = std::move(given);
    return true;
}

}  // namespace

NcResult MakeNcProgramFromText(std::string_view text, const NcOptions& options, const Progress& progress,
                               TextPoints* textPoints) {
    // The texts are copied as typed, but a line break (or a NUL, which ends the line for many
    // controllers) in one would start a line the program never meant.
    for (const std::string* word :
         {&options.progNo, &options.zMoveDistance, &options.moveSpeed, &options.roundSpeed}) {
        if (word->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return Failure(Message(Msg::ValueBreaksProgramLine));
    }
    const bool centred = options.center.has_value();

    // First pass: read and check every line, keep the points, find the maxima and the extent.
    // Points handed over with the text stand for reading it, as long as they need no message.
    PointsRead read;
    bool stopped = false;
    std::string failure;
    if (!textPoints || !TakeTextPoints(*textPoints, centred, read)) {
        read = PointsRead{};
        if (!ReadPoints(text, centred, progress, read, stopped, failure)) {
            if (stopped) return Cancelled();
            return Failure(std::move(failure));
        }
    }
    std::vector<NcPoint>& points = read.points;
    std::vector<NcPoint>& centres = read.centres;
    const NcPoint low = read.low;
    const NcPoint high = read.high;
    const double maxX = read.maxX;
    const double maxY = read.maxY;
    const std::size_t contours = read.contours;

    if (options.order == NcOrder::Shortest) {
        // The tool starts at X0 Y0 of the program, which centring moves away from the text's.
        NcPoint start{0.0, 0.0};
        if (centred) {
            const NcCentring& c = *options.center;
            start.x = -((static_cast<double>(c.workX) - maxX) * 0.5 + static_cast<double>(c.originToX));
            start.y = -((static_cast<double>(c.workY) - maxY) * 0.5 + static_cast<double>(c.originToY));
        }
        ReorderContours(points, centres, start);
    }

    const NcDialect& dialect = DialectOf(options.machine);
    const ProgramUnit unit = ResolveUnit(dialect, options.units);
    std::string wordsError;
    std::optional<ProgramLines> lines = MakeProgramLines(options, dialect, unit, wordsError);
    if (!lines) return Failure(std::move(wordsError));
    if (std::optional<std::string> message =
            BeyondDigits(text, options, dialect, unit, low, high, maxX, maxY))
        return Failure(std::move(*message));

    NcResult result;
    result.maxX = maxX;
    result.maxY = maxY;
    // A program line is about as long as its point line; centring may lengthen the numbers.
    ProgramOutput out(result.text, text.size() + points.size() * 4 +
                                       contours * (24 + options.moveSpeed.size()) + 256 +
                                       options.progNo.size() + options.roundSpeed.size() +
                                       2 * options.zMoveDistance.size());
    const bool changedOnly = options.changedOnly;
    if (options.takeFigures) out.TakeFigures(points.size() + 4 * contours + 16, options.keepMoves);
    // Numbers written as whole units of their last decimal read back as that quotient, which
    // the reader's exact division gives too.
    const auto thousandthsRead = [](int64_t v, const char*, const char*) -> std::optional<double> {
        return static_cast<double>(v) / 1000.0;
    };
    const auto textRead = [](double, const char* text, const char* end) {
        return ReadProgramNumber(std::string_view(text, static_cast<std::size_t>(end - text)));
    };
    bool written;
    if (centred) {
        const NcCentring& c = *options.center;
        const double offsetX = (static_cast<double>(c.workX) - maxX) * 0.5;
        const double offsetY = (static_cast<double>(c.workY) - maxY) * 0.5;
        const double originToX = static_cast<double>(c.originToX);
        const double originToY = static_cast<double>(c.originToY);
        const auto centreX = [=](double v) { return (offsetX + v) + originToX; };
        const auto centreY = [=](double v) { return (offsetY + v) + originToY; };
        // The sums grow with the coordinate, so the extremes decide whether every point stays
        // in reach; only then is the offending line looked for.
        if (!(WithinReach(centreX(low.x)) && WithinReach(centreX(high.x)) &&
              WithinReach(centreY(low.y)) && WithinReach(centreY(high.y)))) {
            std::string message;
            WalkPoints(text, [&](std::size_t number, std::string_view line, const NcPoint& p, bool,
                                 std::size_t, bool) {
                if (WithinReach(centreX(p.x)) && WithinReach(centreY(p.y))) return true;
                message = NcCentredOutOfReachMessage(number, line);
                return false;
            });
            return Failure(std::move(message));
        }
        // Centred coordinates are held in thousandths, as their "0.###" text gives them back;
        // comparing those is comparing what the program shows.
        if (unit == ProgramUnit::Native) {
            written = WriteProgram(
                points, centres, text.size(), dialect, *lines, changedOnly, progress, out,
                [&](double v) { return CentredThousandths(centreX(v)); },
                [&](double v) { return CentredThousandths(centreY(v)); }, WriteCentred, thousandthsRead);
        } else {
            const NumberForm form = NumberFormOf(dialect, unit, true);
            written = WriteProgram(
                points, centres, text.size(), dialect, *lines, changedOnly, progress, out,
                [&](double v) { return ScaledThousandths(CentredThousandths(centreX(v)), form); },
                [&](double v) { return ScaledThousandths(CentredThousandths(centreY(v)), form); },
                [&](char* p, int64_t v) { return WriteScaled(p, v, form); }, ScaledRead(form));
        }
    } else if (unit == ProgramUnit::Native) {
        const auto same = [](double v) { return v; };
        written = WriteProgram(points, centres, text.size(), dialect, *lines, changedOnly, progress, out,
                               same, same, WriteCoordinate, textRead);
    } else {
        // Held as the numbers written, so that changed-only compares what the controller reads.
        const NumberForm form = NumberFormOf(dialect, unit, true);
        const auto scaled = [&](double v) { return ScaledValue(v, form); };
        written = WriteProgram(
            points, centres, text.size(), dialect, *lines, changedOnly, progress, out, scaled, scaled,
            [&](char* p, int64_t v) { return WriteScaled(p, v, form); }, ScaledRead(form));
    }
    if (!written) return Cancelled();
    result.lineCount = out.Finish();
    result.figures = out.Figures();
    return result;
}

}  // namespace tracemill
