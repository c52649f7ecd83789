#include "nc/nc_program.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/shown_text.h"

namespace tracemill {

namespace {

constexpr std::size_t kShownLineBytes = 60;
// Lines between two calls of the progress function.
constexpr std::size_t kProgressLines = 16384;

// The lines of a coordinate text: LF, CR LF and CR each end a line (files come from every kind
// of system), a final line end does not start another line, and a UTF-8 byte-order mark at the
// start is not part of the first line.
class LineWalk {
public:
    explicit LineWalk(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {
        if (text.size() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    }

    bool Next(std::string_view& line) {
        if (p_ == end_) return false;
        const char* q = p_;
        while (q != end_ && *q != '\n' && *q != '\r') ++q;
        line = std::string_view(p_, static_cast<std::size_t>(q - p_));
        if (q != end_) q += (*q == '\r' && q + 1 != end_ && q[1] == '\n') ? 2 : 1;
        p_ = q;
        ++number_;
        return true;
    }

    // Of the line Next gave last, counted from 1.
    std::size_t Number() const { return number_; }
    std::size_t Offset() const { return static_cast<std::size_t>(p_ - begin_); }

private:
    const char* begin_;
    const char* p_;
    const char* end_;
    std::size_t number_ = 0;
};

std::string_view TrimControl(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// One blank-ended piece of a point line. The tracer writes plain decimals of a few digits: those
// are read here directly, exactly as the text-to-floating-point conversion reads them (a whole
// number of at most 2^53 and a power of ten up to 10^22 are both exact, so one division rounds
// correctly). Everything else is left to that conversion, which decides.
std::optional<double> ReadPiece(std::string_view piece) {
    piece = TrimControl(piece);
    const char* p = piece.data();
    const char* const end = p + piece.size();
    bool negative = false;
    if (p != end && *p == '-') {
        negative = true;
        ++p;
    }
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    bool plain = p != end;
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned>(*p) - '0';
        if (digit < 10) {
            mantissa = mantissa * 10 + digit;
            decimals += point;
            if (++digits > 19) {
                plain = false;
                break;
            }
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            plain = false;
            break;
        }
    }
    if (plain && digits > 0 && mantissa <= (uint64_t{1} << 53) && decimals <= 22) {
        const double magnitude = static_cast<double>(mantissa) / kPow10[decimals];
        return negative ? -magnitude : magnitude;
    }
    const std::optional<double> value = TryStrToFloat(piece);
    // An overflowing or "nan" piece would reach the program as a word no controller can read.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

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

// A centred coordinate from its thousandths: the "0.###" text, which is also its general form.
char* WriteCentred(char* out, int64_t thousandths) {
    out = WriteThousandths(out, thousandths);
    if (thousandths % 1000 == 0) *out++ = '.';
    return out;
}

// The program text, written through a pointer: millions of short lines.
class Output {
public:
    Output(std::string& text, std::size_t estimate) : text_(text) {
        text_.resize(estimate);
        p_ = text_.data();
    }

    // A place for at most n bytes; Commit with the end of what was written there.
    char* Room(std::size_t n) {
        if (static_cast<std::size_t>(text_.data() + text_.size() - p_) < n) {
            const std::size_t used = static_cast<std::size_t>(p_ - text_.data());
            text_.resize(std::max(text_.size() * 2, used + n));
            p_ = text_.data() + used;
        }
        return p_;
    }
    void Commit(char* end) {
        p_ = end;
        ++lines_;
    }
    void Line(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
        char* p = Room(a.size() + b.size() + c.size() + 1);
        for (std::string_view part : {a, b, c}) {
            if (part.empty()) continue;
            std::memcpy(p, part.data(), part.size());
            p += part.size();
        }
        *p++ = '\n';
        Commit(p);
    }
    std::size_t Finish() {
        text_.resize(static_cast<std::size_t>(p_ - text_.data()));
        return lines_;
    }

private:
    std::string& text_;
    char* p_ = nullptr;
    std::size_t lines_ = 0;
};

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
// last contour. visit(lineNumber, line, point, startsContour) is called for each; a line that
// does not read stops the walk with its message.
template <typename Visit>
std::optional<std::string> WalkPoints(std::string_view text, Visit&& visit) {
    LineWalk lines(text);
    std::string_view line;
    if (!lines.Next(line)) return NcEmptyTextMessage();
    bool startsContour = false;
    for (;;) {
        const std::optional<NcPoint> point = ParseCoordinate(line);
        if (!point) return NcUnreadableLineMessage(lines.Number(), line);
        if (!visit(lines.Number(), line, *point, startsContour, lines.Offset())) return std::nullopt;
        if (!lines.Next(line)) break;
        startsContour = line.empty();
        // A separator followed by the end of the text ends the last contour, as the final
        // separator does; followed by another separator, that one is an unreadable point.
        if (startsContour && !lines.Next(line)) break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<NcPoint> ParseCoordinate(std::string_view line) {
    double values[2] = {0.0, 0.0};
    std::size_t pieces = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) break;
        const std::optional<double> value = ReadPiece(line.substr(start, blank - start));
        if (!value) return std::nullopt;
        if (pieces < 2) values[pieces] = *value;
        ++pieces;
        start = blank + 1;
    }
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

std::string FormatNcCoordinate(double value) {
    char buffer[kMaxCoordinateText + 1];
    return std::string(buffer, WriteCoordinate(buffer, value));
}

std::string NcEmptyTextMessage() {
    return Message(Msg::CoordinateTextEmpty);
}

std::string NcUnreadableLineMessage(std::size_t lineNumber, std::string_view lineText) {
    return Message(Msg::CoordinateLineUnreadable, lineNumber, ShownText(lineText, kShownLineBytes));
}

std::string NcOutOfReachMessage(std::size_t lineNumber, std::string_view lineText) {
    return Message(Msg::CoordinateOutOfReach, lineNumber, ShownText(lineText, kShownLineBytes));
}

std::string NcCentredOutOfReachMessage(std::size_t lineNumber, std::string_view lineText) {
    return Message(Msg::CentredCoordinateOutOfReach, lineNumber,
                   ShownText(lineText, kShownLineBytes));
}

NcResult MakeNcProgramFromText(std::string_view text, const NcOptions& options,
                               const Progress& progress) {
    const uint64_t work = uint64_t{2} * text.size();
    const bool centred = options.center.has_value();

    // First pass: read and check every line, find the maxima. The points are kept in order; a
    // NaN marks the start of every contour after the first.
    constexpr double kContourMark = std::numeric_limits<double>::quiet_NaN();
    std::vector<NcPoint> visits;
    visits.reserve(text.size() / 14 + 16);
    NcPoint first;
    NcPoint low{0, 0};
    NcPoint high{0, 0};
    double maxX = 0.0;
    double maxY = 0.0;
    std::size_t sinceProgress = 0;
    bool stopped = false;
    std::string outOfReach;
    const std::optional<std::string> unreadable = WalkPoints(
        text, [&](std::size_t number, std::string_view line, const NcPoint& p, bool startsContour,
                  std::size_t offset) {
            if (!WithinReach(p.x) || !WithinReach(p.y)) {
                outOfReach = NcOutOfReachMessage(number, line);
                return false;
            }
            if (number == 1) {
                first = p;
                low = high = p;
                // With centring line 0 is left out: it comes back as the closing point of the
                // first contour.
                if (!centred) {
                    maxX = p.x;
                    maxY = p.y;
                }
                return true;
            }
            if (maxX < p.x) maxX = p.x;
            if (maxY < p.y) maxY = p.y;
            low.x = std::min(low.x, p.x);
            low.y = std::min(low.y, p.y);
            high.x = std::max(high.x, p.x);
            high.y = std::max(high.y, p.y);
            if (startsContour) visits.push_back(NcPoint{kContourMark, 0.0});
            visits.push_back(p);
            if (++sinceProgress == kProgressLines) {
                sinceProgress = 0;
                if (progress && !progress(offset, work)) {
                    stopped = true;
                    return false;
                }
            }
            return true;
        });
    if (unreadable) return Failure(*unreadable);
    if (!outOfReach.empty()) return Failure(std::move(outOfReach));
    if (stopped) return Cancelled();

    double offsetX = 0.0;
    double offsetY = 0.0;
    double originToX = 0.0;
    double originToY = 0.0;
    if (centred) {
        const NcCentring& c = *options.center;
        offsetX = (static_cast<double>(c.workX) - maxX) * 0.5;
        offsetY = (static_cast<double>(c.workY) - maxY) * 0.5;
        originToX = static_cast<double>(c.originToX);
        originToY = static_cast<double>(c.originToY);
    }
    // The sums grow with the coordinate, so the extremes decide whether every point stays in
    // reach; only then is the offending line looked for.
    const auto centre = [&](double v, double offset, double originTo) {
        return (offset + v) + originTo;
    };
    if (centred && !(WithinReach(centre(low.x, offsetX, originToX)) &&
                     WithinReach(centre(high.x, offsetX, originToX)) &&
                     WithinReach(centre(low.y, offsetY, originToY)) &&
                     WithinReach(centre(high.y, offsetY, originToY)))) {
        std::string message;
        WalkPoints(text, [&](std::size_t number, std::string_view line, const NcPoint& p, bool,
                             std::size_t) {
            if (WithinReach(centre(p.x, offsetX, originToX)) &&
                WithinReach(centre(p.y, offsetY, originToY)))
                return true;
            message = NcCentredOutOfReachMessage(number, line);
            return false;
        });
        return Failure(std::move(message));
    }

    // Second pass: write. Centred coordinates are held in thousandths, as their "0.###" text
    // gives them back; comparing those is comparing what the program shows.
    NcResult result;
    result.maxX = maxX;
    result.maxY = maxY;
    Output out(result.text, visits.size() * 20 + 256);
    out.Line("%");
    out.Line(options.progNo);
    out.Line("G92X0Y0Z", options.zMoveDistance, ".");
    const std::string plunge = "G01Z-0.1F" + options.moveSpeed;
    constexpr std::size_t kLineRoom = 2 * kMaxCoordinateText + 16;

    if (centred) {
        const auto thousandths = [](double v) { return Thousandths(v).value_or(0); };
        int64_t previousX = thousandths(centre(first.x, offsetX, originToX));
        int64_t previousY = thousandths(centre(first.y, offsetY, originToY));
        char* p = out.Room(kLineRoom);
        std::memcpy(p, "G90G17G00X", 10);
        p = WriteCentred(p + 10, previousX);
        *p++ = 'Y';
        p = WriteCentred(p, previousY);
        *p++ = '\n';
        out.Commit(p);
        out.Line("S", options.roundSpeed, "M03");
        out.Line("Z3.M08");
        out.Line(plunge);
        bool startsContour = false;
        for (std::size_t i = 0; i < visits.size(); ++i) {
            const NcPoint& point = visits[i];
            if (std::isnan(point.x)) {
                out.Line("G00Z3.");
                startsContour = true;
                continue;
            }
            const int64_t x = thousandths(centre(point.x, offsetX, originToX));
            const int64_t y = thousandths(centre(point.y, offsetY, originToY));
            const bool writeX = !options.changedOnly || x != previousX;
            const bool writeY = !options.changedOnly || y != previousY;
            if (writeX || writeY) {
                p = out.Room(kLineRoom);
                if (writeX) {
                    *p++ = 'X';
                    p = WriteCentred(p, x);
                }
                if (writeY) {
                    *p++ = 'Y';
                    p = WriteCentred(p, y);
                }
                *p++ = '\n';
                out.Commit(p);
            }
            if (startsContour) {
                out.Line(plunge);
                startsContour = false;
            }
            previousX = x;
            previousY = y;
            if (progress && (i + 1) % kProgressLines == 0 &&
                !progress(text.size() + text.size() * (i + 1) / visits.size(), work)) {
                return Cancelled();
            }
        }
    } else {
        NcPoint previous = first;
        char* p = out.Room(kLineRoom);
        std::memcpy(p, "G90G17G00X", 10);
        p = WriteCoordinate(p + 10, first.x);
        *p++ = 'Y';
        p = WriteCoordinate(p, first.y);
        *p++ = '\n';
        out.Commit(p);
        out.Line("S", options.roundSpeed, "M03");
        out.Line("Z3.M08");
        out.Line(plunge);
        bool startsContour = false;
        for (std::size_t i = 0; i < visits.size(); ++i) {
            const NcPoint& point = visits[i];
            if (std::isnan(point.x)) {
                out.Line("G00Z3.");
                startsContour = true;
                continue;
            }
            const bool writeX = !options.changedOnly || point.x != previous.x;
            const bool writeY = !options.changedOnly || point.y != previous.y;
            if (writeX || writeY) {
                p = out.Room(kLineRoom);
                if (writeX) {
                    *p++ = 'X';
                    p = WriteCoordinate(p, point.x);
                }
                if (writeY) {
                    *p++ = 'Y';
                    p = WriteCoordinate(p, point.y);
                }
                *p++ = '\n';
                out.Commit(p);
            }
            if (startsContour) {
                out.Line(plunge);
                startsContour = false;
            }
            previous = point;
            if (progress && (i + 1) % kProgressLines == 0 &&
                !progress(text.size() + text.size() * (i + 1) / visits.size(), work)) {
                return Cancelled();
            }
        }
    }

    out.Line("G00Z", options.zMoveDistance, ".");
    for (const char* line : {"M09", "M05", "X0Y0", "M30", "%"}) out.Line(line);
    result.lineCount = out.Finish();
    return result;
}

}  // namespace tracemill
