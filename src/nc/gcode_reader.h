// Reading an NC program back as the machine would run it: the tool's start position and every
// move from there, for the path page, the job figures and the work-area check.
//
// The reader knows exactly the words the generator writes and nothing more, so that what it
// shows is what the generator meant and anything else is named instead of guessed at:
//   %              a line of its own: start or end mark
//   O<digits>      program number
//   G0 / G00       rapid motion (modal)        G1 / G01   feed motion (modal)
//   G2 / G02, G3 / G03  arcs clockwise and counter-clockwise about the start plus I, J (modal),
//                  followed as chords within half a thousandth
//   G90            absolute coordinates         G17        XY plane
//   G92            the following axis words set the tool's position without moving it
//   X Y Z          absolute target of the move (or the position G92 sets)
//   F              feed in units per minute, in force for later feed moves
//   S              spindle speed (read, not used)
//   M3 M5 M8 M9    spindle and coolant (read, not used); M30 and M2 end the program
//   G20 / G21      inches / millimetres: the path is measured in millimetres either way
//   G94 G40 G49 G80  feed per minute, no compensations, no canned cycle (read, not used)
//   N<digits>      a line number at the start of a line
//   (...) ;...     comments
// A program of another controller has no G92: its first move, a rapid move of Z alone, lifts
// the tool where it waits above X0 Y0, and that is the start position.
// Words stand side by side with or without blanks between them; numbers are written as the
// generator writes them (sign, digits, optional point and fraction), never with an exponent
// (a controller reads the E of 1.5E-5 as a word of its own), and below the coordinates' limit
// in magnitude (kNcCoordinateLimit), F at least 0.001.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tracemill {

enum class Msg;
class JobFiguresSum;

enum class MoveKind : uint8_t { Rapid, Feed };

struct ToolPosition {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// One straight move; it starts where the move before it ended (the first at the start position).
struct ToolMove {
    ToolPosition to;
    double feed = 0.0;  // F in force for a feed move, units per minute; 0 for a rapid move
    uint32_t line = 0;  // line of the program it comes from, counted from 1
    MoveKind kind = MoveKind::Rapid;
};

struct ToolPath {
    // Where the G92 puts the tool. The generator's G92X0Y0Z<distance> makes it X0 Y0 at
    // the start height. A program without G92 and without moves leaves it at 0 0 0.
    ToolPosition start;
    std::vector<ToolMove> moves;
    // The first line that cannot be taken as the machine would run it, counted from 1; 0 when
    // the whole program was read. Reading stops there: moves holds the moves before that line.
    std::size_t errorLine = 0;
    std::string error;  // the message for the user, naming the line; empty when read through
};

// Reads a program text as a page holds it (lines end with LF or CR LF).
//
// Besides words it cannot read, these lines stop the reading, because the machine would either
// refuse them or move in a way the figures cannot tell:
//   - a move before the first G92 (the start position is not known);
//   - a second G92 (it would shift the coordinates of every move after it);
//   - axis words before any G00 or G01 (the kind of move is not known);
//   - a feed move while no F greater than 0 is in force (its time is not known);
//   - a number beyond the coordinates' limit, or an F below 0.001 (no machine takes it);
//   - anything but "%" after M30 (the machine never runs it; it would be left out silently).
// A repeated word of one kind on one line (X1.X2., G00G01) is unreadable too.
ToolPath ReadToolPath(std::string_view programText);

// Moves as they are read, some hundreds at a time, in order; from is where the first of them
// starts (the start position for the program's first move), and each later one starts where
// the one before it ended.
using ToolMoveSink = std::function<void(const ToolPosition& from, std::span<const ToolMove> moves)>;

// A number of a word as the reader reads it (the whole of text, without the word's letter);
// nullopt when it does not read as one.
std::optional<double> ReadProgramNumber(std::string_view text);

// The words of one program line as the reader takes them, numbers as written (before a G20
// makes them millimetres).
struct ProgramWords {
    std::optional<double> x, y, z, f, s, i, j;
    std::optional<unsigned> motion;  // 0, 1, 2 (arc clockwise) or 3 (counter-clockwise)
    std::optional<unsigned> units;   // 20 inches, 21 millimetres
    bool setPosition = false;        // G92
    bool endProgram = false;         // M30 or M2
    bool hasOther = false;           // G90, G17, O, M other than 30: no effect on the path
    bool mark = false;               // the line is "%"
};

// The reader's course through a program, a line at a time, in order: what ReadToolPath does
// with each line. A writer that knows the words of a line it has just written hands them over
// as they are (Words), rather than have them read again from its text (Line); both take the
// same course from there, so the moves and the line that stops them are those of the text.
class ProgramFollower {
public:
    explicit ProgramFollower(ToolMoveSink onMoves);
    // For the figures: each move is added to sum as it is read, in order, not handed over in
    // batches; with kept, also appended there, for a drawing of the path. Both have to outlive
    // the follower.
    explicit ProgramFollower(JobFiguresSum& sum, std::vector<ToolMove>* kept = nullptr);

    // Each returns false once a line has stopped the reading: that line (named in the path's
    // error) and every line after it are not followed.
    bool Line(std::string_view line);
    // line is the text written, for the message should it stop the reading.
    bool Words(const ProgramWords& words, std::string_view line);
    // The commonest line, taken without its words gathered: a straight move to X and Y (either
    // left out when null) in the motion in force, or in G1 named on the line with feedWord.
    bool Straight(bool feedWord, const double* x, const double* y, std::string_view line);

    // Hands over the moves still held; the path's start, errorLine and error (no moves).
    ToolPath Finish();

private:
    void Move(const ToolPosition& from, const ToolMove& move);
    // A straight move in X and Y taken at once when the state allows it; false when the line
    // has to go the whole way (nothing taken then).
    bool TakeStraight(std::optional<unsigned> motion, const double* x, const double* y);
    // The straight move from where the last one ended to position_, in the motion in force.
    // level: the line leaves Z as it is (where the move starts is where the last line left
    // the tool).
    void MoveToPosition(bool level);
    // The same move added to sum_.
    void AddToSum(bool level);
    // The move of the line at hand to position_, a feed move or a rapid one.
    ToolMove MoveHere(bool feed) const {
        return {.to = position_,
                .feed = feed ? feed_ : 0.0,
                .line = static_cast<uint32_t>(number_),
                .kind = feed ? MoveKind::Feed : MoveKind::Rapid};
    }
    // A line that does not go the quick way.
    bool WholeLine(const ProgramWords& words, std::string_view line);
    bool Fail(std::string_view line, std::optional<Msg> why);

    ToolMoveSink onMoves_;
    JobFiguresSum* sum_ = nullptr;           // instead of onMoves_
    std::vector<ToolMove>* kept_ = nullptr;  // beside sum_
    bool fromInBox_ = false;                 // the last move added to sum_ was a feed move
    // A feed move in X and Y can be added to sum_ at once: the start is known, M30 not read,
    // no line has stopped the reading and a feed is in force. Only a whole line changes that.
    bool levelFeedReady_ = false;
    std::array<ToolMove, 256> batch_;
    std::size_t held_ = 0;
    ToolPosition batchFrom_;
    ToolPath path_;
    ToolPosition position_;
    ToolPosition from_;     // where the next move starts: the start, then the last move's end
    bool started_ = false;  // a G92 has given the start position
    bool ended_ = false;    // M30 has been read
    bool stopped_ = false;  // a line could not be followed
    std::optional<unsigned> motion_;
    double feed_ = 0.0;
    double scale_ = 1.0;      // millimetres per unit of the program
    std::size_t number_ = 0;  // of the line being followed, counted from 1
};

// The same reading for a caller that needs the moves only once, in order (the job figures of a
// program of millions of lines): the moves go to onMoves as they are read and are not kept, so
// the path returned has no moves. onMoves has had every move before errorLine.
ToolPath ReadToolPath(std::string_view programText, const ToolMoveSink& onMoves);

}  // namespace tracemill
