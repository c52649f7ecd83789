// The order in which the contours are cut: short travel in the air, and every contour that lies
// inside another cut before it, so that a letter cut out does not come loose before its
// counters are cut.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "nc/nc_program.h"

namespace tracemill {

// One contour's points; closed when its last point is its first.
using ContourPoints = std::span<const NcPoint>;

struct ContourVisit {
    std::size_t contour = 0;  // index into the contours given
    std::size_t entry = 0;    // the point the tool enters at (0 for an open contour)
};

// For every contour, the contours that lie inside it: their first point is inside it (even-odd)
// and their area is smaller, so no two contours hold each other.
std::vector<std::vector<std::size_t>> ContoursInside(std::span<const ContourPoints> contours);

// Nearest neighbour from start: each time the nearest point of a contour not yet cut whose inner
// contours are all cut. Closed contours are entered at that point.
std::vector<ContourVisit> GreedyContourOrder(std::span<const ContourPoints> contours, NcPoint start);

// The greedy order improved by moving single contours and runs of up to three elsewhere and by
// reversing stretches of the order (Or-opt and 2-opt over each contour's nearest others),
// never putting a contour after one it lies inside; then each closed contour is entered at its
// point nearest to where the tool comes from, and the improvement runs once more.
std::vector<ContourVisit> ShortestContourOrder(std::span<const ContourPoints> contours, NcPoint start);

// The length of the moves between contours: from start to the first entry, from each contour's
// end to the next entry, from the last end back to start.
double TravelLength(std::span<const ContourPoints> contours, std::span<const ContourVisit> order,
                    NcPoint start);

}  // namespace tracemill
