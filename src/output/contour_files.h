// The traced contours of the coordinate text for CAD programs (DXF) and for laser cutters and
// drawing programs (SVG), in the coordinate text's own units, where the NC program cuts them
// (ReadDrawingContours): with the text's exact values, shifted by the program's centring.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nc/nc_program.h"

namespace tracemill {

// One contour: its points in the order of the text, the closing point (the repeated start that
// the tracer writes) included when the text has it.
using Contour = std::vector<NcPoint>;

struct ContourReadResult {
    std::vector<Contour> contours;
    std::string error;  // the message naming the first unreadable line; empty when read through
};

// Point lines are read as the NC generator reads them; an empty line ends a contour, and a last
// contour without its empty line counts too. Empty lines in a row end nothing further.
ContourReadResult ReadContours(std::string_view coordinateText);

// The contours of a coordinate text (ReadContours) moved to where the engraving program cuts
// them: by its centring when center is given, else left as they are. The shift is the
// program's to the last bit: half of what the work area has beyond the largest X and Y, those
// taken from zero up and without the text's first point, which the program leaves out as it
// comes back as the first contour's closing point.
void PlaceAsProgram(std::vector<Contour>& contours, const std::optional<NcCentring>& center);

// The contours a drawing of the coordinate text shows: read as the NC stage reads them and
// placed where the program cuts them. The error names the first unreadable line.
ContourReadResult ReadDrawingContours(std::string_view coordinateText,
                                      const std::optional<NcCentring>& center);

// A contour as a closed figure: its points without the closing point when it repeats the first
// one exactly, since the closed figure comes back to its start by itself.
std::vector<NcPoint> ClosedOutline(const Contour& contour);

// The DXF drawing: AutoCAD 2000 format (the first with LWPOLYLINE) laid out by dxflib, $INSUNITS
// millimetres, one closed LWPOLYLINE per contour, all on layer 0. dxflib writes coordinates
// with 16 decimals, which holds every value the tracer writes exactly. The text goes through
// the writer of every other output (a temporary file beside the target, renamed over it when
// complete), never through a file elsewhere.
// Throws FileCreateError for the target when the drawing cannot be made or written; the target
// is then as it was.
void WriteDxfFile(const std::filesystem::path& target, const std::vector<Contour>& contours);

// A real number as the drawing holds it, byte for byte as dxflib's own writer puts it: 16
// decimals with the zeros at the end cut away, one decimal kept ("10.0", "-0.00001").
std::string DxfRealText(double value);

// The SVG drawing: viewBox and size are the work area (one unit one millimetre), the y axis
// turned to run upward as the coordinates do, and one path whose closed subpaths are the
// contours in order, filled with the nonzero rule. Within one path the winding of a counter
// cancels its letter's, so counters stay holes; had each contour a path of its own, each would
// be filled on its own and a counter would be painted over its letter. Numbers are the
// shortest texts that read back as the same values. Contours reaching beyond the work area
// widen the page to hold them, the origin staying the work area's lower left, and a comment at
// the top says by how much per side (as the job check words it), so that nothing the program
// cuts is clipped off unseen.
std::string SvgFileBytes(const std::vector<Contour>& contours, int workX, int workY);
void WriteSvgFile(const std::filesystem::path& target, const std::vector<Contour>& contours, int workX,
                  int workY);

}  // namespace tracemill
