// The operations between the traced contours and the program writer: what a tool of its own
// width does with the lettering. Cutting letters out of a plate, cutting letter-shaped holes,
// recessing the letters (pocket) or clearing around them, in passes, with holding tabs and a
// choice of entry; each fills a Toolpath of the tool centre's moves.
//
// The letters are the contours united by the nonzero rule, as the font image fills them, so
// that strokes drawn as overlapping contours are one area. Geometry is done in integers of
// 0.001 of the program's unit (kOpsScale per unit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "nc/nc_program.h"
#include "nc/toolpath.h"
#include "output/contour_files.h"

namespace tracemill {

// The operations, numbered as the settings' choices.
enum class Operation : int32_t {
    Outline = 1,     // the tool's centre on the outline: the engraving program, made elsewhere
    CutOut = 2,      // profiles outside the letters (counters from inside): the letters come loose
    CutIn = 3,       // profiles inside the letters: letter-shaped holes
    Pocket = 4,      // the letters' area cleared to the depth: recessed lettering
    Clear = 5,       // the area around the letters cleared: raised lettering
    VCarve = 6,      // a V bit along each letter's medial axis, deeper where the letter is wider
    Centreline = 7,  // one line along the middle of every stroke, at one depth
};

enum class ToolKind : int32_t { Flat = 1, Vee = 2 };

struct ToolShape {
    ToolKind kind = ToolKind::Flat;
    double diameter = 1.0;  // flat end mill
    double angle = 90.0;    // V bit: included angle in degrees
    double tip = 0.0;       // V bit: diameter of the flat tip
};

enum class Entry : int32_t { Plunge = 1, Ramp = 2 };

struct OperationOptions {
    Operation operation = Operation::CutOut;
    ToolShape tool;
    double depth = 1.0;     // below the surface (Z 0), positive
    double stepDown = 1.0;  // one pass at most this deep
    int32_t stepOverPercent = 40;
    int32_t tabCount = 0;  // per cut-out profile
    double tabWidth = 2.0;
    double tabHeight = 0.5;
    double finish = 0.0;  // allowance the rough passes leave for one last pass at full depth
    Entry entry = Entry::Plunge;
    double clearMargin = 0.0;  // clear around: margin around the lettering; 0 the work area
    double workX = 450.0;      // the work area, 0..workX by 0..workY in program coordinates
    double workY = 150.0;
    // Largest deviation of an offset's round corners from the true arc (the curve tolerance).
    double arcTolerance = 0.01;
    // Toolpath figures.
    double feed = 900.0;
    double plungeFeed = 300.0;
    double spindle = 9000.0;
    double safeZ = 50.0;    // where the tool starts and ends
    double retractZ = 3.0;  // travel height between cuts, as the engraving program lifts
};

struct OperationResult {
    int status = 0;     // 0 made; 1 refused, nothing made
    std::string error;  // the message for the user when status is 1
    // What the user should know about a path that was made: parts the tool cannot reach.
    std::vector<std::string> notes;
    Toolpath path;
    std::size_t passes = 0;    // depth levels, the finishing pass included
    std::size_t profiles = 0;  // closed paths of one pass
    std::size_t tabs = 0;      // tabs left standing on the profiles
};

// The letters of the contours, united by the nonzero rule in integers of 1/1000 of the program's
// unit, in groups that no offset up to reach outward joins, the groups in the contours' order.
// Each group is united alone: Clipper's sweep carries every edge that crosses its scan line, so
// a long line of letters at once costs the square of its length, group by group the sum.
std::vector<ClipperLib::Paths> UnitedLetters(const std::vector<Contour>& contours, double reach);

// A group of UnitedLetters, and the first group of the same shape: a text repeats its letters,
// and a group whose contours are an earlier group's moved by whole units is worked once and
// moved, not worked again.
struct LetterGroup {
    ClipperLib::Paths area;
    std::size_t shape = 0;             // that first group's index: this one's own if it is first
    ClipperLib::IntPoint shift{0, 0};  // this group's place less that group's
};

std::vector<LetterGroup> GroupLetters(const std::vector<Contour>& contours, double reach);

// Empty when the options can be worked with; otherwise the message refusing them.
std::string CheckOperationOptions(const OperationOptions& options);

// Makes the tool path of an operation other than Outline.
OperationResult MakeOperation(const std::vector<Contour>& contours, const OperationOptions& options);

// The depths of the passes, shallowest first, the last at -depth.
std::vector<double> PassDepths(double depth, double stepDown);

}  // namespace tracemill
