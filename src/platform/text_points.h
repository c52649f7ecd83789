// The points of a coordinate text as reading its lines gives them, handed from the stage that
// writes the text to the stage that reads it: a run of a thousand characters writes a million
// lines, and reading them all again cost as much as writing the program from them.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

namespace tracemill {

// X and Y of one point line.
struct TextPoint {
    double x = 0.0;
    double y = 0.0;
};

// Between the points of two contours (where the text has its empty line) stands a point whose x
// is this; no point line reads as one.
inline constexpr double kContourMark = std::numeric_limits<double>::quiet_NaN();

inline bool IsContourMark(const TextPoint& p) { return std::isnan(p.x); }

// The point lines of a whole text in order, each contour after the first behind a mark.
using TextPoints = std::vector<TextPoint>;

}  // namespace tracemill
