// The outline tracer: glyph outlines of a string to the coordinate text and the polyline of
// the outline image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glyph_outline.h"
#include "platform/progress.h"
#include "platform/text_points.h"
#include "trace/glyph_layout.h"

namespace tracemill {

// Tolerance: every curve segment in the fewest equal steps whose chords, once written, stay
// within the tolerance of the curve, written as multi-point mode writes its samples. A layout's
// fine outlines (the font's own curves, cubics included) are traced in this mode.
// Arc: each contour as circular arcs and lines within the tolerance of its curves and lines,
// each arc as long as it can be, across the joins where the outline turns smoothly; the contour's
// start and its corners are the ends of arcs. Each arc is written as points on it (chords within the
// tolerance, so that any reader of two numbers a line sees the shape) followed by its end; each of these
// lines carries the arc's centre after the point, "X Y CX CY ", the run of lines with one centre making
// one arc from the line before the run, the shorter way round.
enum class CurveMode { TwoPoint = 1, ThreePoint = 2, MultiPoint = 3, Tolerance = 4, Arc = 5 };

// Curves followed within a tolerance of the font's own outline: tolerance and arc mode.
inline bool WithinTolerance(CurveMode mode) {
    return mode == CurveMode::Tolerance || mode == CurveMode::Arc;
}

// How much a trace writes, found before writing it: the lines and pen steps (before any is
// left out as outside the image) exactly, the bytes as an estimate. Reals, as an absurd division
// count takes them beyond any integer.
struct TraceSize {
    double lines = 0;
    double steps = 0;
    double bytes = 0;
};

struct TraceOptions {
    CurveMode mode = CurveMode::MultiPoint;
    int32_t divisions = 5;      // samples per curve segment in multi-point mode
    double tolerance = 0.01;    // in tolerance and arc mode, the largest deviation from the curve
    int32_t imageHeight = 150;  // height of the outline image, for the y flip
    // The outline image's width and the width of the line drawn on it: pen steps that cannot
    // paint a pixel of the image are left out (a long text runs far beyond it). A width of 0
    // keeps every step.
    int32_t imageWidth = 0;
    int32_t lineWidth = 1;
    // false: no pen step is kept at all, for a run that draws no outline image.
    bool pen = true;
    // Called with the whole text's estimated size once it is found within the limit, before any
    // of it is made: a series waits there until the memory the text needs is free.
    std::function<void(const TraceSize&)> beforeWriting;
    // A run whose coordinate text would grow beyond this stops with a message instead of
    // exhausting memory (an absurd division count can ask for gigabytes).
    std::size_t maxTextBytes = std::size_t{1} << 30;
    // Also keep the text's points as reading it gives them (TraceResult::points), for a caller
    // that makes the program from the text at once.
    bool keepPoints = false;
    // Threads that may trace at once. With two, a long trace is traced as two halves side by
    // side, the later on a thread of its own; the results are those of one thread, byte for byte.
    int threads = 1;
};

// One pen step on the outline image, in image pixels (already flipped and truncated).
struct PenStep {
    int32_t x;
    int32_t y;
    bool draw;  // false: move the pen without drawing
};

struct TraceResult {
    int status = 0;     // 0 finished, 1 failed
    std::string error;  // message for the user when status != 0
    std::string text;   // coordinate text, every line ended by '\n'
    std::size_t lineCount = 0;
    std::vector<PenStep> pen;  // everything to draw, in order (a move first)
    // In multi-point mode, the largest distance by which a chord between two samples leaves
    // its curve; in tolerance and arc mode, by which a written chord (its ends rounded to three
    // decimals) leaves it, an upper bound; 0 in the other modes.
    double maxDeviation = 0;
    int32_t originX = 0;  // origin after the last character
    int32_t originY = 0;
    // The failure came from the glyph source (its LastError()), to be shown as a system error;
    // otherwise a failure is the tracer's own message.
    bool sourceError = false;
    bool cancelled = false;  // status 1 because the progress function asked to stop
    // With TraceOptions::keepPoints, the points of text as reading its lines back gives them,
    // bit for bit (TextPoints); absent where the text has to be read after all: arc mode (its
    // lines carry centres), a number written in a form whose value is not worked out here, a
    // contour without a line.
    std::optional<TextPoints> points;
};

// Empty when the options can be traced with; otherwise the message that refuses them (a
// division count below 1 in multi-point mode, a tolerance that is not a number above 0 in
// tolerance mode), checked before anything is produced.
std::string CheckTraceOptions(const TraceOptions& options);

// value + fract / 65536.
double FixedToDouble(FIXED f);

// A point of the outline in glyph pixels, y up.
struct RealPoint {
    double x;
    double y;
};

// The two FIXED coordinates of a native point as reals.
RealPoint PointFxToReals(const POINTFX& p);

// The outline's y grows upward, the image's rows downward from the top: a point at y lies on
// row imageHeight - y, so y = imageHeight is the top row and y = 0 the row just below the image.
double FlipY(double y, int32_t imageHeight);

// A point (x, y) of the coordinate text as a pen step on the outline image imageHeight high:
// flipped, and each coordinate cut toward zero (held at the ends of the 32-bit range).
PenStep PenStepAt(double x, double y, bool draw, int32_t imageHeight);

// What TraceOutlineBuffer would write for this buffer and origin, up to where its walk would
// end. The bytes of each contour's lines in the general form are taken as long as its start
// point's line, those of each sampled segment as long as its middle sample's.
TraceSize EstimateOutlineBuffer(const void* buffer, std::size_t size, int32_t originX, int32_t originY,
                                const TraceOptions& options);

// Walks one character's native outline buffer with the running origin (originX, originY),
// appending its lines and pen steps to result. Returns false, with result.status 1 and
// result.error set, when the run has to end (refused options, a record type other than line or
// spline, a damaged buffer, the text limit); what was appended before stays, except that a
// buffer whose estimated text would take result.text beyond the limit is refused before any of
// it is written.
bool TraceOutlineBuffer(const void* buffer, std::size_t size, int32_t originX, int32_t originY,
                        const TraceOptions& options, TraceResult& result);

// Traces the glyphs of a layout in order, each outline at its origin. The size of the whole
// text is estimated first, and a text beyond the limit is refused before anything is written. A
// layout that failed gives status 1 with its error once the glyphs laid before the failure are
// traced; a failure while tracing ends the run there, keeping what was traced before.
// progress, when given, sees the lines written against the lines estimated, between glyphs; a
// stop it asks for ends the run as a failure with cancelled set.
TraceResult TraceLayout(const GlyphLayout& layout, const TraceOptions& options,
                        const Progress& progress = {});

// Lays out a UTF-8 string horizontally (LayOutText) and traces it. Refused options give status
// 1 before anything is asked of the source.
TraceResult TraceString(std::string_view utf8, GlyphSource& source, const TraceOptions& options,
                        const Progress& progress = {});

}  // namespace tracemill
