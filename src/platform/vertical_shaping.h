// Vertical Japanese lettering shaped by HarfBuzz: which glyph stands for each character, upright
// or turned, and where it stands in the column.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/glyph_outline.h"

namespace tracemill {

// One character of the line and the face that has its glyph (from GlyphSource::FindGlyph, face
// 0 for a character no face has).
struct VerticalChar {
    char32_t code;
    uint16_t face;
};

// A glyph of the column. Positions are in 1/64 pixel, y up, relative to the top of the column
// on its centre line.
struct ShapedGlyph {
    GlyphId glyph;
    std::size_t character;  // index of the first character of its cluster
    // The glyph's own origin (its reference point on the baseline) in the column. A sideways
    // glyph is turned 90° clockwise about that point.
    int64_t x = 0;
    int64_t y = 0;
    bool sideways = false;
};

struct VerticalLine {
    std::vector<ShapedGlyph> glyphs;  // in string order
    int64_t advance = 0;              // length of the column, positive
    std::string error;                // why the line could not be shaped; empty when it was
};

// How a character stands in vertical text, from its Unicode vertical orientation: upright;
// turned sideways; or upright only when the face has a vertical alternate for it (brackets,
// the long vowel mark), else turned.
enum class VerticalOrientation { Upright, Sideways, UprightIfAlternate };
VerticalOrientation OrientationOf(char32_t code);

// Shapes the characters as one vertical line, top to bottom in string order: upright runs with
// the faces' vertical alternates (OpenType vert and vrt2) and vertical metrics (vhea/vmtx, or
// the ideographic em box of a face without them), sideways runs shaped horizontally and turned
// with their ideographic centre on the column's centre line. faceInfo gives the file and size of
// each face the characters name.
VerticalLine ShapeVertical(const std::vector<VerticalChar>& chars,
                           const std::function<std::optional<FaceInfo>(uint16_t)>& faceInfo);

}  // namespace tracemill
