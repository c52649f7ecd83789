/*
 * Turns a coordinate text into a controller program for one operation, and reports the figures
 * that go with it. An outline goes straight to the engraving writer; any other operation has its
 * options checked, its contours read and placed, a tool path made from them in millimetres, and
 * that path scaled to the program's unit and written. Each stage stops the run with its own
 * message. The tool radius kept in the figures can later widen the lettering's box for the work
 * area check.
 */
#include "ops/operation_program.h"

#include <algorithm>

#include "nc/dialect.h"
#include "nc/toolpath_program.h"
#include "ops/axis_operation.h"
#include "output/contour_files.h"
#include "platform/messages.h"

namespace tracemill {

namespace {

// Arc centres (i, j) and both feeds scale with the coordinates, so arcs keep their shape and the
// cutting time stays the same; the spindle value is no length and is left alone.
void ScaleToolpath(Toolpath& path, double factor) {
    if (factor == 1.0) return;
    path.safeZ *= factor;
    path.feed *= factor;
    path.plungeFeed *= factor;
    for (PathMove& m : path.moves) {
        m.x *= factor;
        m.y *= factor;
        m.z *= factor;
        m.i *= factor;
        m.j *= factor;
    }
}

}  // namespace

NcResult MakeOperationProgram(std::string_view coordinateText, const NcOptions& nc,
                              const OperationOptions& operation, OperationFigures& figures,
                              const Progress& progress, TextPoints* textPoints) {
    // Cleared first, so an outline or a failed run leaves used false and no figures of an earlier
    // run remain.
    figures = OperationFigures{};
    if (operation.operation == Operation::Outline)
        return MakeNcProgramFromText(coordinateText, nc, progress, textPoints);

    NcResult result;
    const auto fail = [&](std::string message) {
        result.status = 1;
        result.error = std::move(message);
        return result;
    };
    const bool axis = IsAxisOperation(operation.operation);
    if (std::string refused = axis ? CheckAxisOptions(operation) : CheckOperationOptions(operation);
        !refused.empty())
        return fail(refused);
    ContourReadResult read = ReadContours(coordinateText);
    if (!read.error.empty()) return fail(read.error);
    if (read.contours.empty()) return fail(NcEmptyTextMessage());
    // The figures the status bar shows are those of the text, as for the engraving program.
    result.maxX = read.contours.front().front().x;
    result.maxY = read.contours.front().front().y;
    for (const Contour& c : read.contours) {
        for (const NcPoint& p : c) {
            result.maxX = std::max(result.maxX, p.x);
            result.maxY = std::max(result.maxY, p.y);
        }
    }
    // Measured before placing, and never below 0 when centred: a text spanning X -30 to -5 reports
    // maxX 0, not -5.
    if (nc.center) {
        result.maxX = std::max(result.maxX, 0.0);
        result.maxY = std::max(result.maxY, 0.0);
    }
    PlaceAsProgram(read.contours, nc.center);
    // A false return cancels here, before the path is made; at the last call the program is
    // complete and the answer is ignored.
    if (progress && !progress(1, 2)) {
        result = fail(Message(Msg::Cancelled));
        result.cancelled = true;
        return result;
    }
    const OperationResult made =
        axis ? MakeAxisOperation(read.contours, operation) : MakeOperation(read.contours, operation);
    if (made.status != 0) return fail(made.error);
    figures.used = true;
    figures.passes = made.passes;
    figures.profiles = made.profiles;
    figures.tabs = made.tabs;
    // A V bit along the axis cuts inside the letter's outline; a tool of its own width reaches
    // its radius beyond its centre.
    figures.toolRadius = axis ? 0.0 : operation.tool.diameter / 2;
    figures.notes = made.notes;
    // The operations work in the coordinate text's millimetres; the writer takes the program's
    // unit, feeds included.
    const NcDialect& dialect = DialectOf(nc.machine);
    const ProgramUnit unit = ResolveUnit(dialect, nc.units);
    Toolpath path = made.path;
    ScaleToolpath(path, ProgramUnitsPerMillimetre(unit));
    NcResult written = WriteToolpathProgram(
        path, dialect, NcProgramWords{nc.progNo, nc.takeFigures, nc.keepMoves}, unit);
    if (written.status != 0) return fail(std::move(written.error));
    // The written program's own maxX and maxY are not taken over, so result keeps those of the
    // text.
    result.text = std::move(written.text);
    result.lineCount = written.lineCount;
    result.figures = std::move(written.figures);
    if (progress) progress(2, 2);
    return result;
}

std::string FormatOperationFigures(const OperationFigures& figures) {
    if (!figures.used) return {};
    return Message(Msg::OpFigures, figures.passes, figures.profiles, figures.tabs);
}

// Works on a copy grown on all four sides: with radius 3, a box from 0 to 100 is checked as -3 to
// 103. Without lettering the figures pass unchanged.
WorkAreaExcess CheckSweptWorkArea(const JobFigures& figures, double toolRadius, double workX,
                                  double workY) {
    JobFigures swept = figures;
    if (swept.lettering) {
        swept.lettering->minX -= toolRadius;
        swept.lettering->minY -= toolRadius;
        swept.lettering->maxX += toolRadius;
        swept.lettering->maxY += toolRadius;
    }
    return CheckWorkArea(swept, workX, workY);
}

}  // namespace tracemill
