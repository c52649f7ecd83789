// The outline tracer: glyph outlines of a string to the coordinate text and the polyline of
// the outline image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glyph_outline.h"

namespace tracemill {

enum class CurveMode { TwoPoint = 1, ThreePoint = 2, MultiPoint = 3 };

struct TraceOptions {
    CurveMode mode = CurveMode::MultiPoint;
    int32_t divisions = 5;     // samples per curve segment in multi-point mode
    int32_t imageHeight = 150; // height of the outline image, for the y flip
};

// One pen step on the outline image, in image pixels (already flipped and truncated).
struct PenStep {
    int32_t x;
    int32_t y;
    bool draw;  // false: move the pen without drawing
};

struct TraceResult {
    int status = 0;           // 0 finished, 1 failed
    std::string error;        // message for the user when status != 0
    std::string text;         // coordinate text, every line ended by '\n'
    std::size_t lineCount = 0;
    std::vector<PenStep> pen; // everything to draw, in order
    int32_t originX = 0;      // origin after the last character
    int32_t originY = 0;
};

}  // namespace tracemill
