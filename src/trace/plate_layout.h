// The lettering set as on a plate: lines laid one by one are stacked, spaced, aligned and
// kerned, then scaled to a height, bent onto an arc, mirrored and turned, each glyph's outline
// moved with it so that every output drawn from the layout follows.
#pragma once

#include <vector>

#include "platform/kerning.h"
#include "trace/glyph_layout.h"

namespace tracemill {

// One line as the plain layout laid it; chars are its characters, one per glyph when horizontal.
struct PlateLine {
    GlyphLayout layout;
    std::vector<KernChar> chars;
};

// The plate made of the lines (at least one), in string order. A line that failed ends the
// plate with its error, keeping the lines before it.
GlyphLayout SetPlate(std::vector<PlateLine>& lines, GlyphSource& source, const LayoutOptions& options);

}  // namespace tracemill
