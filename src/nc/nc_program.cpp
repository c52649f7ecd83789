#include "nc/nc_program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/text_lines.h"

namespace tracemill {

namespace {

constexpr std::size_t kShownLineBytes = 60;

std::string_view TrimControl(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

std::optional<double> ReadPiece(std::string_view piece) {
    std::optional<double> value = TryStrToFloat(TrimControl(piece));
    // An overflowing or "nan" piece would reach the program as a word no controller can read.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// A long line in a message is cut at a character boundary so the box stays readable.
std::string ShownLine(std::string_view text) {
    if (text.size() <= kShownLineBytes) return std::string(text);
    std::size_t cut = kShownLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

// The shortest round-trip text of a value in [1E-3, 1E14) in fixed notation, when it has at most
// 15 significant digits (then it is also what rounding to 15 digits gives). Returns the end of
// the text, or nullptr when the value needs the full rules.
char* ShortFixedText(double value, char* buffer, char* bufferEnd) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-3 && magnitude < 1e14)) return nullptr;
    const std::to_chars_result written =
        std::to_chars(buffer, bufferEnd, value, std::chars_format::fixed);
    if (written.ec != std::errc()) return nullptr;
    int significant = 0;
    bool leading = true;
    for (const char* p = buffer; p != written.ptr; ++p) {
        if (*p < '0' || *p > '9') continue;
        if (leading && *p == '0') continue;
        leading = false;
        ++significant;
    }
    return significant > 15 ? nullptr : written.ptr;
}

void AppendCoordinate(std::string& out, double value) {
    const std::size_t start = out.size();
    char buffer[48];
    if (value == 0.0) {
        out += '0';  // also for -0, as the general form writes it
    } else if (char* end = ShortFixedText(value, buffer, buffer + sizeof buffer)) {
        // The common case on texts of a million points; the general form agrees with it.
        out.append(buffer, end);
    } else {
        out += FormatGeneral(value);
    }
    if (out.find('.', start) == std::string::npos) out += '.';
}

struct Visit {
    NcPoint point;
    std::size_t line;   // index into the coordinate lines
    bool startsContour; // came right after a separator
};

NcResult Failure(std::string message) {
    NcResult result;
    result.status = 1;
    result.error = std::move(message);
    return result;
}

}  // namespace

std::optional<NcPoint> ParsePointLine(std::string_view line) {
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

std::optional<double> ParseCoordinate(std::string_view line, int n) {
    if (n != 1 && n != 2) return std::nullopt;
    const std::optional<NcPoint> point = ParsePointLine(line);
    if (!point) return std::nullopt;
    return n == 1 ? point->x : point->y;
}

double RoundToThousandths(double value) {
    char buffer[48];
    char* end = value == 0.0 ? nullptr : ShortFixedText(value, buffer, buffer + sizeof buffer - 1);
    if (end) {
        char* point = std::find(buffer, end, '.');
        if (end - point > 4) {
            // Half away from zero on the decimal text, as the "0.###" form rounds.
            const bool up = point[4] >= '5';
            end = point + 4;
            if (up) {
                std::ptrdiff_t i = end - buffer - 1;
                while (i >= 0 && (buffer[i] == '9' || buffer[i] == '.')) {
                    if (buffer[i] == '9') buffer[i] = '0';
                    --i;
                }
                if (i >= 0 && buffer[i] >= '0' && buffer[i] <= '8') {
                    ++buffer[i];
                } else {
                    // Carry out of the leading digit: 9.9996 becomes 10.000.
                    char* first = buffer + i + 1;
                    std::copy_backward(first, end, end + 1);
                    *first = '1';
                    ++end;
                }
            }
        }
        double rounded = 0.0;
        if (std::from_chars(buffer, end, rounded).ec == std::errc()) return rounded;
    }
    const std::optional<double> back = TryStrToFloat(FormatFixed3(value));
    return back ? *back : value;
}

std::string FormatNcCoordinate(double value) {
    std::string text;
    AppendCoordinate(text, value);
    return text;
}

std::string NcEmptyTextMessage() {
    return Message(Msg::CoordinateTextEmpty);
}

std::string NcUnreadableLineMessage(std::size_t lineNumber, std::string_view lineText) {
    return Message(Msg::CoordinateLineUnreadable, lineNumber, ShownLine(lineText));
}

NcResult MakeNcProgram(const std::vector<std::string_view>& lines, const NcOptions& options) {
    if (lines.empty()) return Failure(NcEmptyTextMessage());

    // Read everything first: a bad line must not leave half a program behind.
    const std::optional<NcPoint> firstRead = ParsePointLine(lines[0]);
    if (!firstRead) return Failure(NcUnreadableLineMessage(1, lines[0]));

    const std::size_t count = lines.size();
    std::vector<Visit> visits;
    visits.reserve(count);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        bool startsContour = false;
        if (lines[i].empty()) {
            // The next line is the first point of the next contour; another separator, or the
            // final one when this separator stands second to last, is not a point.
            startsContour = true;
            ++i;
        }
        const std::optional<NcPoint> point = ParsePointLine(lines[i]);
        if (!point) return Failure(NcUnreadableLineMessage(i + 1, lines[i]));
        visits.push_back(Visit{*point, i, startsContour});
    }

    NcResult result;
    NcPoint first = *firstRead;
    if (options.center) {
        // Line 0 is left out: it comes back as the closing point of the first contour.
        result.maxX = 0.0;
        result.maxY = 0.0;
    } else {
        result.maxX = first.x;
        result.maxY = first.y;
    }
    for (const Visit& visit : visits) {
        if (result.maxX < visit.point.x) result.maxX = visit.point.x;
        if (result.maxY < visit.point.y) result.maxY = visit.point.y;
    }

    if (options.center) {
        const NcCentring& c = *options.center;
        const double offsetX = (static_cast<double>(c.workX) - result.maxX) * 0.5;
        const double offsetY = (static_cast<double>(c.workY) - result.maxY) * 0.5;
        auto shift = [&](NcPoint p) {
            return NcPoint{RoundToThousandths((offsetX + p.x) + static_cast<double>(c.originToX)),
                           RoundToThousandths((offsetY + p.y) + static_cast<double>(c.originToY))};
        };
        first = shift(first);
        if (!std::isfinite(first.x) || !std::isfinite(first.y))
            return Failure(NcUnreadableLineMessage(1, lines[0]));
        for (Visit& visit : visits) {
            visit.point = shift(visit.point);
            if (!std::isfinite(visit.point.x) || !std::isfinite(visit.point.y))
                return Failure(NcUnreadableLineMessage(visit.line + 1, lines[visit.line]));
        }
    }

    std::string& out = result.text;
    out.reserve(256 + count * 24);
    std::size_t lineCount = 0;
    auto endLine = [&] {
        out += '\n';
        ++lineCount;
    };
    auto plunge = [&] {
        out += "G01Z-0.1F";
        out += options.moveSpeed;
        endLine();
    };
    auto bothAxes = [&](NcPoint p) {
        out += 'X';
        AppendCoordinate(out, p.x);
        out += 'Y';
        AppendCoordinate(out, p.y);
        endLine();
    };

    out += '%';
    endLine();
    out += options.progNo;
    endLine();
    out += "G92X0Y0Z";
    out += options.zMoveDistance;
    out += '.';
    endLine();
    out += "G90G17G00";
    bothAxes(first);
    out += 'S';
    out += options.roundSpeed;
    out += "M03";
    endLine();
    out += "Z3.M08";
    endLine();
    plunge();

    NcPoint previous = first;
    for (const Visit& visit : visits) {
        if (visit.startsContour) {
            out += "G00Z3.";
            endLine();
        }
        const NcPoint p = visit.point;
        const bool xChanged = p.x != previous.x;
        const bool yChanged = p.y != previous.y;
        if (!options.changedOnly || (xChanged && yChanged)) {
            bothAxes(p);
        } else if (xChanged) {
            out += 'X';
            AppendCoordinate(out, p.x);
            endLine();
        } else if (yChanged) {
            out += 'Y';
            AppendCoordinate(out, p.y);
            endLine();
        }
        if (visit.startsContour) plunge();
        previous = p;
    }

    out += "G00Z";
    out += options.zMoveDistance;
    out += '.';
    endLine();
    out += "M09\nM05\nX0Y0\nM30\n%\n";
    lineCount += 5;

    result.lineCount = lineCount;
    return result;
}

NcResult MakeNcProgramFromText(std::string_view coordinateText, const NcOptions& options) {
    return MakeNcProgram(SplitLines(coordinateText), options);
}

}  // namespace tracemill
