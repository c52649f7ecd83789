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
    // rapidRate at least 1 (a rate below, or not a number, counts as kDefaultRapidRate).
    JobFigures Figures(double rapidRate) const;

private:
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
