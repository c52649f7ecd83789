// The controllers a program can be written for: one row per controller, and nothing about any
// one of them anywhere else. The writers read a row's words and line templates and never ask
// which controller it is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/messages.h"

namespace tracemill {

// The unit a program is written in. Native is the coordinate text's own unit written as it is
// read, with no unit word (the original program); Mm and Inch write the unit word and round every
// number to the row's decimals, converting from millimetres for Inch.
enum class ProgramUnit : uint8_t { Native, Mm, Inch };

// The unit the user chose: the controller's own (its row's defaultUnit), or one of the two.
enum class NcUnitChoice : uint8_t { Machine, Mm, Inch };

// How the program number reaches the program.
enum class ProgramNumberForm : uint8_t {
    Line,     // the typed text on a line of its own, whatever it is
    Comment,  // in a comment, after kProgramCommentLead, as far as the controller's comments take it
    OWord,    // "O" and 1 to 4 digits on a line of its own; anything else is refused
};

// Written before the program number in a comment: a comment starting with a word such as MSG,
// ABORT, or PRINT, is an instruction to some controllers.
inline constexpr std::string_view kProgramCommentLead = "tracemill ";

struct NcDialect {
    const char* name;   // the command line's and the dialog's value
    Msg label;          // as the options dialog shows it
    bool percentMarks;  // "%" as the first and the last line
    ProgramNumberForm programNumber;
    // Comments: the text between open and close. Characters outside printable ASCII are replaced
    // where asciiComments is set, so are '(' and ')' and the bytes in commentForbidden (which
    // some controllers act on wherever they stand).
    const char* commentOpen;
    const char* commentClose;
    bool asciiComments;
    const char* commentForbidden;
    ProgramUnit defaultUnit;  // for NcUnitChoice::Machine
    const char* unitMm;       // the unit words
    const char* unitInch;
    // Motion words, as the tool path writer puts them before a move that changes the motion.
    const char* rapid;
    const char* feed;
    const char* arcCw;
    const char* arcCcw;
    const char* separator;  // between the words of a line the writers make
    bool pointOnWhole;      // a whole number is written with a point ("10."), needed where
                            // "X10" would be read as 10 of the smallest unit
    int decimalsMm;         // places after the point kept in Mm and Inch (Native keeps all)
    int decimalsInch;
    int lineNumberStep;       // "N" words: 0 none, else the step between lines
    int64_t lineNumberLimit;  // the largest N; numbering starts again at the step after it
    int longestLine;          // characters the controller takes on one line; 0 no limit
    int mostDigits;           // digits of a number the controller reads in full (it drops the
                              // rest); 0 no limit
    bool arcs;                // G2/G3 taken; otherwise arcs are written as straight moves
    // Line templates, lines separated by '\n'. Words in braces are filled in:
    //   {units} the unit word ("" in Native)  {safe} the safe height  {clear} the clearance
    //   height  {depth} the cutting depth  {feed} the cutting feed  {spindle} the spindle speed
    //   {xy} the X and Y words of the first point
    // A line that comes out empty is left out.
    const char* begin;     // after the marks and the number, before the first move
    const char* approach;  // over the first point, spindle on, down to the clearance height
    const char* plunge;    // into the work at the start of each contour
    const char* retract;   // out of the work after each contour but the last
    const char* finish;    // up to the safe height, off, back to X0 Y0, end of program
    // A tool path's program: after begin, before the path's first move.
    const char* toolpathStart;
};

enum class NcMachine : uint8_t { Parts, LinuxCnc, Grbl, Mach, Fanuc };

extern const std::array<NcDialect, 5> kNcDialects;

const NcDialect& DialectOf(NcMachine machine);
// The row named name ("grbl"); nullopt for none.
std::optional<NcMachine> MachineNamed(std::string_view name);

ProgramUnit ResolveUnit(const NcDialect& dialect, NcUnitChoice choice);

// Millimetres to the program's unit: 1 for Native and Mm.
double ProgramUnitsPerMillimetre(ProgramUnit unit);

}  // namespace tracemill
