// V-carving and centreline engraving along the medial axis of every letter.
#pragma once

#include <vector>

#include "nc/toolpath.h"
#include "ops/medial_axis.h"
#include "platform/hershey_font.h"

namespace tracemill {

// Where the tool goes and how fast; z is 0 at the surface and negative below it.
struct AxisCutMotion {
    double safeZ = 5.0;
    double feed = 0.0;
    double plungeFeed = 0.0;
    double spindle = 0.0;
};

struct VCarveOptions {
    double angle = 60.0;    // the V bit's included angle in degrees, above 0 and below 180
    double tip = 0.0;       // the diameter of its flat tip
    double maxDepth = 0.0;  // the deepest it may go; 0 for no limit
    // Chords of the outline's curves and of the axis stay this close to them; a curve's chord
    // can let the bit cut this far beyond the outline.
    double tolerance = 0.01;
    AxisCutMotion motion;
};

struct CentrelineOptions {
    double depth = 0.1;
    // A branch with a free end shorter than this fraction of the stroke width is a corner's,
    // not a stroke's, and is left out.
    double pruneFraction = 1.0;
    double tolerance = 0.01;
    AxisCutMotion motion;
};

// The V bit's depth for a point of the axis at distance r from the outline: where its width at
// the surface is 2r, no deeper than the limit, and 0 where even its tip is wider than 2r.
double VCarveDepth(double r, const VCarveOptions& options);

// The tool's centre over one letter's area (FilledArea in the layout's coordinates): along its
// medial axis at the V bit's depth, and, where the letter is wider than the bit at the depth
// limit, round the rings that clear the rest flat at that depth. Moves are appended to path.
void AppendVCarve(const FilledArea& area, const VCarveOptions& options, Toolpath& path);

// The pruned axis of one letter at one depth, appended to path.
void AppendCentreline(const FilledArea& area, const CentrelineOptions& options, Toolpath& path);

// The same for every letter's area, each distinct shape planned once and run at each place
// where it stands (a text repeats its letters).
void AppendVCarves(const std::vector<FilledArea>& areas, const VCarveOptions& options, Toolpath& path);
void AppendCentrelines(const std::vector<FilledArea>& areas, const CentrelineOptions& options,
                       Toolpath& path);

// A single-stroke font's strokes engraved along their length at one depth, each from the end
// nearer the tool, without lifting where one starts where the last ended.
void AppendStrokes(const std::vector<std::vector<StrokePoint>>& strokes, double depth, Toolpath& path);

}  // namespace tracemill
