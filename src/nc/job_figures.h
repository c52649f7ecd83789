// What a program asks of the machine, read from its tool path: lengths, plunges, where it cuts,
// how long it takes, and whether it stays on the work area.
//
// Which moves count:
//   - every move of the path counts, from the start position that G92 declares to the final
//     return to X0 Y0, Z moves included;
//   - a move's length is the straight distance between its ends in X, Y and Z together;
//   - cutting length is the sum over feed moves (G01), plunges included; rapid length the sum
//     over rapid moves (G00), the approach from the start, the lifts and the return included;
//   - a plunge is a feed move that ends lower in Z than it starts;
//   - the lettering box spans both ends of every feed move in X and Y;
//   - the time is each feed move's length over the F in force for it, plus the rapid length
//     over the rapid rate, all in units per minute; acceleration, spindle start and tool
//     changes are not counted. It is shown rounded to whole seconds, a half second up.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nc/gcode_reader.h"

namespace tracemill {

constexpr int kDefaultRapidRate = 5000;  // units per minute

struct JobBox {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

struct JobFigures {
    double cuttingLength = 0.0;
    double rapidLength = 0.0;
    std::size_t plunges = 0;
    std::optional<JobBox> lettering;  // absent when the program has no feed move
    double minutes = 0.0;             // estimated machining time
};

// The figures summed move by move, in the order the moves run; the one computation behind a
// path already read, a program read without keeping its moves and a program followed as it is
// written.
class JobFiguresSum {
public:
    // Moves that run one after another, the first from `from`.
    void Add(const ToolPosition& from, std::span<const ToolMove> moves);
    // One move, from `from`, for a caller that has its moves one at a time (a program followed
    // as it is written): the very step Add takes for each of its moves, so that the sums come
    // out the same to the last bit.
    void AddMove(const ToolPosition& from, const ToolMove& move) {
        const ToolPosition& to = move.to;
        const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (move.kind == MoveKind::Feed) {
            figures_.cuttingLength += length;
            feedMinutes_ += length / move.feed;
            if (to.z < from.z) ++figures_.plunges;
            Widen(from);
            Widen(to);
        } else {
            figures_.rapidLength += length;
        }
    }
    // A feed move that stays at one height (to.z is from.z) from a point the box has been
    // widened by (the end of a feed move added before). The sums of AddMove to the last bit,
    // without its steps that change nothing here: the height adds +0 to the squares, the move is
    // no plunge, and the box stays as it is when widened by from again (a bound is kept against
    // an equal coordinate, -0 against +0 too).
    void AddLevelFeed(const ToolPosition& from, const ToolPosition& to, double feed) {
        const double dx = to.x - from.x, dy = to.y - from.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        figures_.cuttingLength += length;
        feedMinutes_ += length / feed;
        JobBox& box = *figures_.lettering;
        box.minX = std::min(box.minX, to.x);
        box.minY = std::min(box.minY, to.y);
        box.maxX = std::max(box.maxX, to.x);
        box.maxY = std::max(box.maxY, to.y);
    }
    // rapidRate at least 1 (a rate below, or not a number, counts as kDefaultRapidRate).
    JobFigures Figures(double rapidRate) const;

private:
    void Widen(const ToolPosition& p) {
        std::optional<JobBox>& box = figures_.lettering;
        if (!box) {
            box = JobBox{p.x, p.y, p.x, p.y};
            return;
        }
        box->minX = std::min(box->minX, p.x);
        box->minY = std::min(box->minY, p.y);
        box->maxX = std::max(box->maxX, p.x);
        box->maxY = std::max(box->maxY, p.y);
    }

    JobFigures figures_;
    double feedMinutes_ = 0.0;
};

// What a program's moves add up to, taken while it was written: the same figures, and the same
// line that would stop its reading, as reading its text back gives.
struct WrittenProgramFigures {
    JobFiguresSum sum;
    std::size_t errorLine = 0;
    std::string error;
    // When the moves were asked for too (NcOptions::keepMoves): the path reading the program
    // back gives, moves, start, errorLine and error, for a drawing of it.
    std::optional<ToolPath> path;
};

// rapidRate at least 1, as for JobFiguresSum.
JobFigures ComputeJobFigures(const ToolPath& path, double rapidRate);

// "切削長 12345.6 早送り長 234.5 ﾌﾟﾗﾝｼﾞ 42 推定時間 13分42秒": lengths with one decimal (a half
// away from zero), the time in whole minutes and seconds. A figure that is not a finite
// number of at least 0 (never one of a path the reader read) is shown as "-".
std::string FormatJobFigures(const JobFigures& figures);

// "切削範囲 X10〜60 Y20〜40" in the general number form, or "" without a feed move.
std::string FormatLetteringBox(const JobFigures& figures);

// How far the lettering reaches beyond each edge of the work area 0..workX × 0..workY; each
// amount is 0 on a side it stays within. Only feed moves count: rapid moves above the
// material may leave the area (the return to X0 Y0 sits on its corner anyway).
struct WorkAreaExcess {
    double left = 0.0;    // below X 0
    double right = 0.0;   // beyond X workX
    double bottom = 0.0;  // below Y 0
    double top = 0.0;     // beyond Y workY
    bool any() const { return left > 0 || right > 0 || bottom > 0 || top > 0; }
};

WorkAreaExcess CheckWorkArea(const JobFigures& figures, double workX, double workY);

// "ﾜｰｸ領域を X+12.5 / Y-3 はみ出しています", or "" when the lettering stays within the area.
// Each side beyond which the lettering reaches gives one part, in the order X-, X+, Y-, Y+,
// joined by " / ": the sign names the side (- below 0, + beyond the area's width or height),
// the number is the distance beyond that edge in the "0.###" form, and at least 0.001 so a
// reach smaller than that is never shown as 0.
std::string WorkAreaWarning(const WorkAreaExcess& excess);

// Everything the path page and the command line tell about one program text.
struct JobReport {
    ToolPath path;       // without moves when they were not asked for
    JobFigures figures;  // of the moves read, also when reading stopped early
    WorkAreaExcess excess;
    std::string error;        // path.error: the line that stopped the reading, or ""
    std::string figuresText;  // FormatJobFigures
    std::string boxText;      // FormatLetteringBox
    std::string warning;      // WorkAreaWarning, or "" (also when reading stopped early)
    // The one line for a status bar: the error when reading stopped, otherwise the figures,
    // followed by the warning when there is one.
    std::string StatusLine() const;
};

// Whether a report keeps the moves it read: the path page draws them; a caller that only tells
// the figures need not hold millions of moves in memory.
enum class KeepMoves : bool { No, Yes };

JobReport ReportJob(std::string_view programText, double rapidRate, double workX, double workY,
                    KeepMoves keep = KeepMoves::Yes);

// The report of a program from the figures taken while it was written: what ReportJob tells of
// its text, without reading it (the path has no moves).
JobReport ReportWrittenJob(const WrittenProgramFigures& written, double rapidRate, double workX,
                           double workY);

}  // namespace tracemill
