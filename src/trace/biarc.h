// Circular arcs fitted to a curve: pairs of arcs (biarcs) that meet the curve's end points and
// end tangents, split where they stray beyond the tolerance.
#pragma once

#include <functional>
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

// Fits arcs within tolerance to the curve at(t), t from 0 to 1, whose derivative is slope(t),
// appending them in order; the first starts at at(0), each starts where the one before ended,
// the last ends at at(1). Returns the largest distance between the curve and the arcs, both
// ways, measured on dense samples. pieces: the curve segments the curve is made of, joined
// smoothly at equal steps of t (each is sampled as densely as a single one).
double FitArcs(const std::function<RealPoint(double)>& at, const std::function<RealPoint(double)>& slope,
               double tolerance, std::vector<FittedArc>& out, int pieces = 1);

// The distance from p to the arc (or line).
double DistanceToArc(const FittedArc& arc, RealPoint p);

}  // namespace tracemill
