#include "nc/nc_program.h"

#include <cmath>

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

void AppendCoordinate(std::string& out, double value) {
    const std::string text = FormatGeneral(value);
    out += text;
    if (text.find('.') == std::string::npos) out += '.';
}

// The "0.###" round trip: the centred value is the one the text shows, so that comparisons
// between points agree with what is written.
double RoundLikeText(double value) {
    const std::optional<double> back = TryStrToFloat(FormatFixed3(value));
    return back ? *back : value;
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

std::string FormatNcCoordinate(double value) {
    std::string text;
    AppendCoordinate(text, value);
    return text;
}

std::string NcEmptyTextMessage() {
    return "座標ﾃｷｽﾄが空です";
}

std::string NcUnreadableLineMessage(std::size_t lineNumber, std::string_view lineText) {
    return "座標ﾃｷｽﾄの " + std::to_string(lineNumber) + " 行目を読めません: \"" +
           ShownLine(lineText) + "\"";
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
            return NcPoint{RoundLikeText((offsetX + p.x) + static_cast<double>(c.originToX)),
                           RoundLikeText((offsetY + p.y) + static_cast<double>(c.originToY))};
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
