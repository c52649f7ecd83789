#include "nc/toolpath_program.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "nc/program_text.h"
#include "platform/messages.h"
#include "platform/numtext.h"

namespace tracemill {

namespace {

// A number as the program writes it: in units of its last decimal, the unit's (scaled from
// the value's general digits) or (Native) thousandths, a computed path having no digits of its
// own to keep: the engraving program's finest step. Two numbers are the same word when their
// units are equal, so "-0." and "0." are one position.
class NumberWriter {
public:
    NumberWriter(const NcDialect& dialect, ProgramUnit unit)
        : native_(unit == ProgramUnit::Native),
          form_(native_
                    ? NumberForm{.decimals = 3, .pointOnWhole = true, .multiplier = 1000, .divisor = 1}
                    : NumberFormOf(dialect, unit, false)) {}

    int64_t Of(double value) const {
        return native_ ? std::llround(value * 1000.0) : ScaledValue(value, form_);
    }
    // Room for kScaledTextSize bytes at out.
    char* Write(char* out, int64_t n) const { return WriteScaled(out, n, form_); }
    std::string Text(double value) const { return ScaledText(Of(value), form_); }
    int Decimals() const { return form_.decimals; }
    // The smallest step the program shows.
    double Resolution() const { return 1.0 / static_cast<double>(form_.multiplier); }

private:
    bool native_;
    NumberForm form_;
};

// An arc as straight moves, each chord within tolerance of the circle; Z changes evenly along it.
void AppendArcChords(const PathMove& arc, double fromX, double fromY, double fromZ, double tolerance,
                     std::vector<PathMove>& out) {
    const double cx = fromX + arc.i;
    const double cy = fromY + arc.j;
    const double radius = std::hypot(arc.i, arc.j);
    const double start = std::atan2(fromY - cy, fromX - cx);
    double end = std::atan2(arc.y - cy, arc.x - cx);
    const bool clockwise = arc.kind == PathMoveKind::ArcCw;
    double sweep = clockwise ? start - end : end - start;
    if (sweep <= 0.0) sweep += 2 * std::numbers::pi;
    const double step =
        radius > tolerance ? 2 * std::acos(1 - tolerance / radius) : 2 * std::numbers::pi;
    const int count = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    for (int k = 1; k < count; ++k) {
        const double t = static_cast<double>(k) / count;
        const double angle = clockwise ? start - sweep * t : start + sweep * t;
        PathMove chord;
        chord.kind = PathMoveKind::Feed;
        chord.x = cx + radius * std::cos(angle);
        chord.y = cy + radius * std::sin(angle);
        chord.z = fromZ + (arc.z - fromZ) * t;
        out.push_back(chord);
    }
    PathMove last = arc;
    last.kind = PathMoveKind::Feed;
    out.push_back(last);
}

NcResult Failure(std::string message) {
    NcResult result;
    result.status = 1;
    result.error = std::move(message);
    return result;
}

}  // namespace

NcResult WriteToolpathProgram(const Toolpath& path, const NcDialect& dialect,
                              const NcProgramWords& words, ProgramUnit unit) {
    std::string error;
    const std::optional<std::vector<std::string>> opening = OpeningLines(dialect, words.progNo, &error);
    if (!opening) return Failure(std::move(error));
    const NumberWriter number(dialect, unit);
    const NumberForm whole{.decimals = 0, .pointOnWhole = false, .multiplier = 1, .divisor = 1};
    NumberForm feedForm =
        unit == ProgramUnit::Native ? NumberForm{} : NumberFormOf(dialect, unit, false);
    feedForm.pointOnWhole = false;
    const auto feedText = [&](double feed) {
        return unit == ProgramUnit::Native ? FormatGeneralFixedNotation(feed)
                                           : ScaledText(ScaledValue(feed, feedForm), feedForm);
    };

    TemplateWords fill;
    if (unit != ProgramUnit::Native)
        fill.units = unit == ProgramUnit::Inch ? dialect.unitInch : dialect.unitMm;
    fill.safe = number.Text(path.safeZ);
    fill.spindle = ScaledText(ScaledValue(path.spindle, whole), whole);
    std::vector<std::string> fixed = FillTemplate(dialect.begin, fill);
    const std::vector<std::string> start = FillTemplate(dialect.toolpathStart, fill);
    const std::vector<std::string> finish = FillTemplate(dialect.finish, fill);
    fixed.insert(fixed.end(), start.begin(), start.end());

    // Arcs the controller does not take become chords first.
    std::vector<PathMove> moves;
    moves.reserve(path.moves.size());
    {
        double x = 0.0, y = 0.0, z = path.safeZ;
        for (const PathMove& move : path.moves) {
            const bool arc = move.kind == PathMoveKind::ArcCw || move.kind == PathMoveKind::ArcCcw;
            if (arc && !dialect.arcs) {
                AppendArcChords(move, x, y, z, number.Resolution() / 2, moves);
            } else {
                moves.push_back(move);
            }
            x = move.x, y = move.y, z = move.z;
        }
    }

    NcResult result;
    ProgramOutput out(result.text, moves.size() * 24 + 512);
    if (words.takeFigures) out.TakeFigures(path.moves.size() + 16, words.keepMoves);
    out.Lines(*opening);
    out.StartNumbering(dialect);
    out.Lines(fixed);

    const std::string_view separator = dialect.separator;
    // Both feeds' words, written once: the word is left out while the one in force is the same
    // text.
    const std::string feedWord = feedText(path.feed);
    const std::string plungeWord = path.plungeFeed > 0 ? feedText(path.plungeFeed) : feedWord;
    // The numbers as the reader takes them: whole units of the last decimal over its power of
    // ten is the reader's own exact division; the feeds are read from their text.
    double step = 1.0;
    for (int k = 0; k < number.Decimals(); ++k) step *= 10.0;
    const auto asRead = [step](int64_t n) { return static_cast<double>(n) / step; };
    const std::optional<double> feedRead = ReadProgramNumber(feedWord);
    const std::optional<double> plungeRead = ReadProgramNumber(plungeWord);
    std::size_t longestMotion = 0;
    for (const char* w : {dialect.rapid, dialect.feed, dialect.arcCw, dialect.arcCcw})
        longestMotion = std::max(longestMotion, std::string_view(w).size());
    // A line: the motion word, up to five numbers (X Y Z I J) and the feed, with separators.
    const std::size_t room = longestMotion + 5 * (1 + kScaledTextSize + separator.size()) +
                             std::max(feedWord.size(), plungeWord.size()) + 2 + separator.size() + 1;
    // What the controller holds: the tool waits above X0 Y0 at the safe height, with no
    // motion word or feed known to be in force.
    int64_t x = number.Of(0.0), y = number.Of(0.0), z = number.Of(path.safeZ);
    bool xyKnown = false;
    const char* motion = nullptr;
    const std::string* feedInForce = nullptr;
    double maxX = 0.0, maxY = 0.0;
    bool first = true;
    for (const PathMove& move : moves) {
        const bool arc = move.kind == PathMoveKind::ArcCw || move.kind == PathMoveKind::ArcCcw;
        const int64_t mx = number.Of(move.x), my = number.Of(move.y), mz = number.Of(move.z);
        const bool writeX = arc || !xyKnown || mx != x;
        const bool writeY = arc || !xyKnown || my != y;
        const bool writeZ = mz != z;
        if (!writeX && !writeY && !writeZ) continue;
        if (first) {
            maxX = move.x, maxY = move.y;
            first = false;
        }
        maxX = std::max(maxX, move.x);
        maxY = std::max(maxY, move.y);
        const char* word = move.kind == PathMoveKind::Rapid    ? dialect.rapid
                           : move.kind == PathMoveKind::ArcCw  ? dialect.arcCw
                           : move.kind == PathMoveKind::ArcCcw ? dialect.arcCcw
                                                               : dialect.feed;
        char* const start = out.Begin(room);
        char* p = start;
        ProgramWords read;
        bool known = true;  // every word of the line is in read
        const auto add = [&](std::string_view piece) {
            if (p != start) p = std::copy(separator.begin(), separator.end(), p);
            p = std::copy(piece.begin(), piece.end(), p);
        };
        const auto addNumber = [&](char letter, int64_t n) {
            if (p != start) p = std::copy(separator.begin(), separator.end(), p);
            *p++ = letter;
            p = number.Write(p, n);
        };
        if (word != motion) {
            add(word);
            read.motion = move.kind == PathMoveKind::Rapid    ? 0u
                          : move.kind == PathMoveKind::ArcCw  ? 2u
                          : move.kind == PathMoveKind::ArcCcw ? 3u
                                                              : 1u;
        }
        motion = word;
        if (writeX) addNumber('X', mx), read.x = asRead(mx);
        if (writeY) addNumber('Y', my), read.y = asRead(my);
        if (writeZ) addNumber('Z', mz), read.z = asRead(mz);
        if (arc) {
            const int64_t i = number.Of(move.i), j = number.Of(move.j);
            addNumber('I', i);
            addNumber('J', j);
            read.i = asRead(i);
            read.j = asRead(j);
        }
        if (move.kind != PathMoveKind::Rapid) {
            const std::string& f =
                move.kind == PathMoveKind::Plunge && path.plungeFeed > 0 ? plungeWord : feedWord;
            if (!feedInForce || f != *feedInForce) {
                if (p != start) p = std::copy(separator.begin(), separator.end(), p);
                *p++ = 'F';
                p = std::copy(f.begin(), f.end(), p);
                read.f = &f == &plungeWord ? plungeRead : feedRead;
                known = read.f.has_value();
            }
            feedInForce = &f;
        }
        const std::size_t length = static_cast<std::size_t>(p - start);
        if (dialect.longestLine > 0 && length > static_cast<std::size_t>(dialect.longestLine))
            return Failure(Message(Msg::ProgramLineTooLong, Message(dialect.label), dialect.longestLine,
                                   std::string(start, length)));
        *p++ = '\n';
        if (known)
            out.Commit(p, read);
        else
            out.Commit(p);
        x = mx, y = my, z = mz;
        xyKnown = true;
    }
    out.Lines(finish);
    out.StopNumbering();
    if (dialect.percentMarks) out.Line("%");
    result.lineCount = out.Finish();
    result.maxX = maxX;
    result.maxY = maxY;
    result.figures = out.Figures();
    return result;
}

}  // namespace tracemill
