// V-carving and centreline engraving of traced lettering: the operations along the middle of
// each letter, made from the contours of a coordinate text as the other operations are.
#pragma once

#include <string>
#include <vector>

#include "ops/operations.h"
#include "trace/tracer.h"

namespace tracemill {

bool IsAxisOperation(Operation operation);

// Empty when the options can be worked with: a V bit for the V-carve (a flat tool or a V bit
// for the centreline), a positive depth and feeds.
std::string CheckAxisOptions(const OperationOptions& options);

// The letters (contours united by the nonzero rule, each outer ring with its holes) one after
// the other, left to right: the V bit along each letter's medial axis no deeper than options'
// depth, with the rest cleared flat at that depth; or the pruned axis at the depth. Between
// cuts the tool travels at the retract height; the program's safe height is the path's.
OperationResult MakeAxisOperation(const std::vector<Contour>& contours, const OperationOptions& options);

// The lines the centreline operation engraves, to be drawn over the glyphs: each run of the
// tool below the surface, in the coordinate text's units. None for any other operation, or when
// the text cannot be read or the lines cannot be made (the program's stage tells why).
std::vector<std::vector<NcPoint>> CentrelinesToShow(std::string_view coordinateText,
                                                    const OperationOptions& options);

// Lines of the coordinate text as pen steps on an image whose top row is at Y = top (the
// outline image's is its height, the font image's its layout's imageTop).
std::vector<PenStep> PenStepsOf(const std::vector<std::vector<NcPoint>>& lines, int32_t top);

}  // namespace tracemill
