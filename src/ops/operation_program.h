// The program of the operation chosen: the engraving program as it always was for "outline",
// otherwise the operation's tool path written as a program. The window and the command line
// make their program here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "nc/job_figures.h"
#include "nc/nc_program.h"
#include "ops/operations.h"
#include "platform/progress.h"

namespace tracemill {

// What an operation other than the outline adds to the job figures.
struct OperationFigures {
    bool used = false;  // false for the engraving along the outline
    std::size_t passes = 0;
    std::size_t profiles = 0;
    std::size_t tabs = 0;
    double toolRadius = 0.0;         // the swept width's half, for the work-area check
    std::vector<std::string> notes;  // what the tool cannot reach
};

// The program from a coordinate text. For Outline exactly MakeNcProgramFromText; for the
// others the contours are placed as the engraving program places them (centring included), the
// operation is made and written with the program number of nc, and its figures go to figures.
// A refused operation fails like a text that cannot be made into a program: status 1 and the
// message, no program. textPoints, the text's points as the tracer kept them, spare the
// engraving program reading the text again (see MakeNcProgramFromText); the others read it.
NcResult MakeOperationProgram(std::string_view coordinateText, const NcOptions& nc,
                              const OperationOptions& operation, OperationFigures& figures,
                              const Progress& progress = {}, TextPoints* textPoints = nullptr);

// Whether MakeOperationProgram takes the text's points for operation, so that the trace is asked
// to keep them (TraceOptions::keepPoints): the engraving program does; the others read the text.
inline bool TakesTextPoints(const OperationOptions& operation) {
    return operation.operation == Operation::Outline;
}

// "ﾊﾟｽ 3 輪郭 12 ﾀﾌﾞ 24"; "" for the outline.
std::string FormatOperationFigures(const OperationFigures& figures);

// The work-area check of a path by the width the tool sweeps, not by its centre.
WorkAreaExcess CheckSweptWorkArea(const JobFigures& figures, double toolRadius, double workX,
                                  double workY);

}  // namespace tracemill
