#include "nc/toolpath_program.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "nc/program_text.h"
#include "platform/messages.h"
#include "platform/numtext.h"

namespace tracemill {

namespace {

// A number as the program writes it: scaled to the unit's decimals, or (Native) the double
// itself, written in the general form. Two numbers are the same word when they compare equal.
struct WrittenNumber {
    double native = 0.0;
    int64_t scaled = 0;
    bool operator==(const WrittenNumber&) const = default;
};

class NumberWriter {
public:
    NumberWriter(const NcDialect& dialect, ProgramUnit unit)
        : native_(unit == ProgramUnit::Native),
          form_(native_ ? NumberForm{} : NumberFormOf(dialect, unit, false)) {}

    WrittenNumber Of(double value) const {
        WrittenNumber n;
        if (native_) {
            // A computed path has no digits of its own to keep: thousandths, the engraving
            // program's finest step, and "-0." and "0." are one position.
            const double rounded = static_cast<double>(std::llround(value * 1000.0)) / 1000.0;
            n.native = rounded == 0.0 ? 0.0 : rounded;
        } else {
            n.scaled = ScaledValue(value, form_);
        }
        return n;
    }
    std::string Text(const WrittenNumber& n) const {
        return native_ ? FormatNcCoordinate(n.native) : ScaledText(n.scaled, form_);
    }
    std::string Text(double value) const { return Text(Of(value)); }
    // The smallest step the program shows.
    double Resolution() const { return native_ ? 1e-3 : 1.0 / static_cast<double>(form_.multiplier); }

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
    out.Lines(*opening);
    out.StartNumbering(dialect);
    out.Lines(fixed);

    const std::string separator = dialect.separator;
    // What the controller holds: the tool waits above X0 Y0 at the safe height, with no
    // motion word or feed known to be in force.
    WrittenNumber x = number.Of(0.0), y = number.Of(0.0), z = number.Of(path.safeZ);
    bool xyKnown = false;
    const char* motion = nullptr;
    std::string feedInForce;
    double maxX = 0.0, maxY = 0.0;
    bool first = true;
    std::string line;
    for (const PathMove& move : moves) {
        const bool arc = move.kind == PathMoveKind::ArcCw || move.kind == PathMoveKind::ArcCcw;
        const WrittenNumber mx = number.Of(move.x), my = number.Of(move.y), mz = number.Of(move.z);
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
        line.clear();
        const auto add = [&](std::string_view piece) {
            if (!line.empty()) line += separator;
            line += piece;
        };
        if (word != motion) add(word);
        motion = word;
        if (writeX) add("X" + number.Text(mx));
        if (writeY) add("Y" + number.Text(my));
        if (writeZ) add("Z" + number.Text(mz));
        if (arc) {
            add("I" + number.Text(move.i));
            add("J" + number.Text(move.j));
        }
        if (move.kind != PathMoveKind::Rapid) {
            const double feed =
                move.kind == PathMoveKind::Plunge && path.plungeFeed > 0 ? path.plungeFeed : path.feed;
            std::string f = feedText(feed);
            if (f != feedInForce) add("F" + f);
            feedInForce = std::move(f);
        }
        if (dialect.longestLine > 0 && line.size() > static_cast<std::size_t>(dialect.longestLine))
            return Failure(
                Message(Msg::ProgramLineTooLong, Message(dialect.label), dialect.longestLine, line));
        out.Line(line);
        x = mx, y = my, z = mz;
        xyKnown = true;
    }
    out.Lines(finish);
    out.StopNumbering();
    if (dialect.percentMarks) out.Line("%");
    result.lineCount = out.Finish();
    result.maxX = maxX;
    result.maxY = maxY;
    return result;
}

}  // namespace tracemill
