// Circular arcs fitted to an outline: each arc (or straight line) as long as it can be while the
// outline it stands for stays within the tolerance, across the joins of the outline's own curves
// and lines wherever they meet smoothly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "trace/tracer.h"

namespace tracemill {

// One piece of the fit: an arc from start to end about centre, or a straight line.
struct FittedArc {
    RealPoint start;
    RealPoint end;
    RealPoint centre;
    double radius = 0;
    double sweep = 0;  // radians, above 0, below 2π
    bool ccw = false;
    bool straight = false;
};

// One piece of an outline as the font draws it: a line from p[0] to p[1], a quadratic curve
// p[0], p[1], p[2], or a cubic curve p[0] to p[3].
struct OutlinePiece {
    enum class Kind : uint8_t { Line, Quadratic, Cubic };
    Kind kind;
    RealPoint p[4];
};

// Fits arcs and lines to the pieces (each starting where the one before ended), appending them in
// order: the first starts where the first piece starts, each where the one before ended, the
// last ends where the last piece ends, and every end lies on the outline. A corner between two
// pieces is always an end. Returns the largest distance of the outline from the arcs, which
// bounds that of the arcs from the outline (an arc follows the outline from one end to the other).
double FitOutline(std::span<const OutlinePiece> pieces, double tolerance, std::vector<FittedArc>& out);

// The distance from p to the arc (or line).
double DistanceToArc(const FittedArc& arc, RealPoint p);

}  // namespace tracemill
