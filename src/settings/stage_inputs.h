// What each stage of the make-data command takes from the live values, in the order it reads
// them, for the window and the command line alike. An integer read may throw ConvertError,
// which ends the stage with what it did before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "nc/nc_program.h"
#include "ops/operations.h"
#include "settings/live_values.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

namespace tracemill {

// The font image's background.
Color ReadFontBackground(const LiveValues& live);

// The curve mode: the two-point mode when none of the 3-point, multi-point and tolerance
// buttons is selected.
CurveMode ReadCurveMode(const LiveValues& live);
// The curve mode, then in multi-point mode only the division count, in tolerance mode only the
// tolerance (a text that is no number gives NaN, which CheckTraceOptions refuses with its
// message). The image height is the caller's.
TraceOptions ReadTraceOptions(const LiveValues& live);

// Horizontal or vertical lettering; a vertical column starts at the top of an image
// imageHeight pixels high. Then the plate: lines, spacing, alignment, tracking, kerning, height,
// arc, mirror and rotation. A plate value that cannot be used (a text in the file that is no
// number, or a height that is no length) puts the message refusing it into *refused.
LayoutOptions ReadLayoutOptions(const LiveValues& live, int32_t imageHeight,
                                std::string* refused = nullptr);

// The lettering's height when one is set (the coordinates are then in its unit); nullopt when
// the font's size in pixels rules, or the height is no length.
std::optional<Length> ReadLetteringHeight(const LiveValues& live);

// With a height set, the font is opened at this size, whatever size was chosen: the layout
// scales it to the height, and at this size the outline's 1/64-pixel steps stay far below
// anything a cutter can follow.
inline constexpr double kHeightModePixelSize = 1000;

// The outline image's colours, background first; its line width apart, as the outline stage
// clears its page between the two reads.
struct OutlineColors {
    Color background = 0xFFFFFF;
    Color line = 0x000000;
};
OutlineColors ReadOutlineColors(const LiveValues& live);
int32_t ReadOutlineLineWidth(const LiveValues& live);

// The NC stage's options: program number and the three NC texts as typed, the output kind,
// the controller, unit and order, the centring check and, with centring on only, the work area
// and the origin adjustment.
NcOptions ReadNcOptions(const LiveValues& live);

// The operation chosen: the engraving along the outline unless another is selected.
Operation ReadOperation(const LiveValues& live);
// The tool, the operation and its figures, the program's feed, spindle speed and Z distance,
// the work area and the curve tolerance (for the offsets' round corners). A text that is not a
// number gives NaN, which CheckOperationOptions refuses with its message.
OperationOptions ReadOperationOptions(const LiveValues& live);

// The rapid rate of the job figures' time, in units per minute; nullopt when its text is not a
// whole number of at least 1 (Msg::RapidRateNotPositive tells the user).
std::optional<int32_t> ReadRapidRate(const LiveValues& live);

// The Z text that the status bar shows for the program page.
std::string ReadZMoveDistanceText(const LiveValues& live);

// The side of an image made for a work-area side: images have at least one and at most
// kMaxImageExtent pixels a side, whatever the settings say.
inline constexpr int kMinImageExtent = 1;
inline constexpr int kMaxImageExtent = 8192;
int ImageExtent(int64_t side);

}  // namespace tracemill
