// The medial axis of a letter's filled area: the points that have two or more nearest points on
// the outline, with their distance to it. A V bit whose centre follows it at the depth where its
// width equals twice that distance carves exactly the letter; pruned of the branches that run
// into corners it is the single line along the middle of every stroke.
#pragma once

#include <cstdint>
#include <vector>

#include <polyclipping/clipper.hpp>

namespace tracemill {

// Filled areas are held in integers for the union and the Voronoi diagram: this many units to
// one unit of the program (a pixel of the font at its size).
inline constexpr double kAreaUnitsPerPixel = 1000.0;

// Closed rings in area units, united by the nonzero rule: outer rings counter-clockwise (y up),
// holes clockwise, no two crossing, so the letter lies on the left of every edge.
using FilledArea = ClipperLib::Paths;

// Flattens a glyph's native outline records (pixels, y up) into chords within tolerance of the
// curves and unites the contours as the font image fills them (nonzero), shifted by (dx, dy)
// pixels. Empty for an outline without area or a damaged buffer.
FilledArea GlyphFilledArea(const std::vector<uint8_t>& outline, double tolerance, double dx = 0,
                           double dy = 0);

// A point of the axis in pixels, with its distance r to the outline.
struct AxisPoint {
    double x = 0;
    double y = 0;
    double r = 0;
};

// The axis between two of its nodes (branch points, ends, or points where the outline's nearest
// element changes), sampled closely enough that straight moves between the samples, with r
// taken linearly between them, stay within the tolerance asked of BuildMedialAxis.
struct AxisChain {
    std::vector<AxisPoint> points;  // from node `from` to node `to`
    uint32_t from = 0;
    uint32_t to = 0;
};

struct MedialAxis {
    std::vector<AxisChain> chains;
    uint32_t nodeCount = 0;
};

// The medial axis of the area inside it, from the Voronoi diagram of the area's edges. Branches
// that end in a convex corner of the outline (r falling to 0 there) are part of it.
MedialAxis BuildMedialAxis(const FilledArea& area, double tolerance);

// The axis without the branches that only run into corners: a chain with a free end is dropped
// when it is shorter than `fraction` times the stroke width (twice r) where it leaves the rest.
// Chains are then joined through the nodes they no longer branch at.
MedialAxis PruneCornerBranches(const MedialAxis& axis, double fraction);

// The length of a chain in pixels.
double ChainLength(const AxisChain& chain);

}  // namespace tracemill
