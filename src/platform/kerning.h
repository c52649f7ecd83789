// Kerning of a horizontal line by the faces' own pair adjustments (OpenType kern feature: GPOS
// or the older kern table), as HarfBuzz applies them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/glyph_outline.h"

namespace tracemill {

// A character of the line and the face that has its glyph (from GlyphSource::FindGlyph).
struct KernChar {
    char32_t code;
    uint16_t face;
};

// How far kerning moves each character from where the advances alone put it, in 1/64 pixel,
// summed from the line's start (one value per character; 0 for the first). Runs of one face are
// shaped together; a face without kerning, or a source without font files (faceInfo nullopt),
// moves nothing. Empty with error set when a face's file cannot be read.
std::vector<int64_t> KerningShifts(const std::vector<KernChar>& chars,
                                   const std::function<std::optional<FaceInfo>(uint16_t)>& faceInfo,
                                   std::string& error);

}  // namespace tracemill
