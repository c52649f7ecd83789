// A tool path as the operations make it and the program writer takes it: the moves of the
// tool's centre in the program's unit, in the order they run, with no controller's words in it.
// Each operation (engrave, cut out, pocket, V-carve, ...) fills one; the writer turns it into
// the program of the chosen controller.
#pragma once

#include <cstdint>
#include <vector>

namespace tracemill {

enum class PathMoveKind : uint8_t {
    Rapid,   // G0: travel above the work
    Feed,    // G1 at the cutting feed
    Plunge,  // G1 at the plunge feed: entering the material (straight down or on a ramp)
    ArcCw,   // G2 in the XY plane at the cutting feed; Z may change along it (a helix)
    ArcCcw,  // G3
};

struct PathMove {
    PathMoveKind kind = PathMoveKind::Rapid;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // Arcs only: the centre, as an offset from the move's start (the I and J words).
    double i = 0.0;
    double j = 0.0;
};

struct Toolpath {
    // Where the tool waits before the first move and returns to after the last: above the
    // work at X0 Y0, at the safe height.
    double safeZ = 0.0;
    // Feeds in the program's unit per minute; spindle speed in revolutions per minute.
    double feed = 0.0;
    double plungeFeed = 0.0;
    double spindle = 0.0;
    std::vector<PathMove> moves;
};

}  // namespace tracemill
