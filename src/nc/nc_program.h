// The NC program generator: coordinate text in, G-code part program out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nc/dialect.h"
#include "nc/job_figures.h"
#include "platform/progress.h"
#include "platform/text_points.h"

namespace tracemill {

// Work area and origin adjustment, only needed (and only read by the window) with centring on.
struct NcCentring {
    int32_t workX = 450;
    int32_t workY = 150;
    int32_t originToX = 0;
    int32_t originToY = 0;
};

// The order the contours are cut in: the font's (as traced), or the shortest travel found, each
// contour inside another cut before it.
enum class NcOrder : uint8_t { Font, Shortest };

struct NcOptions {
    // Copied into the program character for character, never converted; a text holding a
    // line break or a NUL is refused, as it would break the program's lines.
    std::string progNo = "O1321";
    std::string zMoveDistance = "50";
    std::string moveSpeed = "900";
    std::string roundSpeed = "9000";
    bool changedOnly = true;           // leave out an axis word whose value equals the previous point's
    std::optional<NcCentring> center;  // centring on when set
    NcMachine machine = NcMachine::Parts;
    NcUnitChoice units = NcUnitChoice::Machine;
    NcOrder order = NcOrder::Font;
    // Also take the job figures of the moves as they are written (NcResult::figures), for a
    // caller that would otherwise read the program back for them.
    bool takeFigures = false;
    // With takeFigures, also keep the moves themselves (NcResult::figures->path), for a caller
    // that draws them.
    bool keepMoves = false;
};

struct NcResult {
    int status = 0;          // 0 success; 1 the coordinate text cannot be made into a program
    std::string error;       // the message for the user when status is 1
    bool cancelled = false;  // status 1 because the progress function asked to stop
    std::string text;        // the program, every line ended by '\n'; empty on failure
    std::size_t lineCount = 0;
    // Largest raw X and Y (before any shift); with centring never below 0. Meaningless on failure:
    // the caller keeps its previous values then.
    double maxX = 0.0;
    double maxY = 0.0;
    // With NcOptions::takeFigures, on success: what reading the program back would tell.
    std::optional<WrittenProgramFigures> figures;
};

using NcPoint = TextPoint;

// The largest coordinate magnitude a program may carry: beyond any machine's travel, and the
// limit below which every coordinate is written in plain decimals.
inline constexpr double kNcCoordinateLimit = 1e9;

// Reads the X and Y of one point line (without its line end): pieces end at each blank, each
// piece is trimmed of characters up to 0x20 and must be a finite number; text after the last
// blank is not read, except that a line with a single blank takes Y from the text after it
// ("10 20" as well as "10 20 "). Further blank-ended pieces must be numbers too but are not
// used. nullopt when the line does not hold two numbers.
std::optional<NcPoint> ParseCoordinate(std::string_view line);

// The coordinate form of an NC word: the general number form in fixed notation, with "."
// appended when it has none (10 -> "10.", 32.5 -> "32.5", 1E-5 -> "0.00001").
std::string FormatNcCoordinate(double value);

// The messages of a coordinate text that cannot be made into a program. Line numbers count
// from 1; the line is quoted as read.
std::string NcEmptyTextMessage();
std::string NcUnreadableLineMessage(std::size_t lineNumber, std::string_view lineText);
std::string NcOutOfReachMessage(std::size_t lineNumber, std::string_view lineText);
std::string NcCentredOutOfReachMessage(std::size_t lineNumber, std::string_view lineText);

// Builds the program from a coordinate text: lines end with LF, CR LF or CR; a byte-order mark
// at the start is skipped; the end of the text ends the last contour as a separator does. Every
// line is read and checked before anything is written, so a failure leaves no partial program
// behind. progress, when given, sees the work in bytes of the text, twice over (reading, then
// writing).
//
// textPoints, when given, holds the points of the text as reading it gives them (TextPoints, as
// the tracer keeps them beside the text it writes): the text is then not read again, except for
// the line of a message. The generator may take them (the vector is left in any state).
NcResult MakeNcProgramFromText(std::string_view coordinateText, const NcOptions& options,
                               const Progress& progress = {}, TextPoints* textPoints = nullptr);

// The points of a coordinate text as the generator reads them (TextPoints); nullopt when a line
// does not read as a point.
std::optional<TextPoints> ReadTextPoints(std::string_view coordinateText);

}  // namespace tracemill
