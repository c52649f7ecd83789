// The program of a tool path: an operation's moves in the words of one controller.
#pragma once

#include <string>

#include "nc/dialect.h"
#include "nc/nc_program.h"
#include "nc/toolpath.h"

namespace tracemill {

// The words of a program that are no move: what the user typed for it.
struct NcProgramWords {
    std::string progNo = "O1321";
    bool takeFigures = false;  // as NcOptions::takeFigures
    bool keepMoves = false;    // as NcOptions::keepMoves
};

// Writes path for the controller of dialect. The path's numbers are in unit already (the
// operations work in the program's unit), so they are only rounded to the unit's decimals
// (Native writes them in the general number form). The tool starts and ends above X0 Y0 at
// path.safeZ; each line carries the motion word only when the motion changes, the axes that
// change, and F where the feed changes. Arcs go out as G2/G3 with I and J where the dialect
// takes them, otherwise as straight moves that stay within half the last written decimal of
// the arc. status 1 with the message when the dialect cannot take the program number or a line
// comes out longer than it reads; maxX and maxY are the largest X and Y the moves reach.
NcResult WriteToolpathProgram(const Toolpath& path, const NcDialect& dialect,
                              const NcProgramWords& words, ProgramUnit unit);

}  // namespace tracemill
