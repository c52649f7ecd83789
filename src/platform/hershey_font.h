// Single-stroke fonts in the Hershey text format (.jhf): every glyph a set of open polylines on
// a small integer grid, for engraving with one pass of the tool's centre along each stroke.
//
// A glyph source serves them like any font, so that the layout, the outline image, the
// coordinate text and the program all come from one layout: each stroke is a contour that runs
// along the stroke and back (no area, nothing filled), which OpenStrokeOf recognises so that an
// operation can take the stroke as it stands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/glyph_outline.h"

namespace tracemill {

struct HersheyGlyph {
    int left = 0;  // the glyph's extent, in the font's units
    int right = 0;
    // Points in the font's units, y growing downwards as the format has it.
    std::vector<std::vector<std::pair<int, int>>> strokes;
};

// The glyphs in the file's order: the n-th glyph is character 32 + n.
struct HersheyFont {
    std::vector<HersheyGlyph> glyphs;
};

// True for a name ending in ".jhf" (any case): such a file is read as a Hershey font.
bool IsHersheyFontFile(const std::string& path);

// Where the system keeps its Hershey fonts (Debian's hershey-fonts-data).
inline constexpr const char* kHersheyFontFolder = "/usr/share/hershey-fonts";

// The Hershey fonts in a folder, by name; none when it cannot be read.
std::vector<std::string> HersheyFontFiles(const std::string& folder = kHersheyFontFolder);

// Reads a .jhf file; false with *error (in the user's language) when it cannot be read or is
// not one.
bool ReadHersheyFont(const std::string& path, HersheyFont& font, std::string* error);
// The same from the file's text.
bool ParseHersheyFont(const std::string& text, HersheyFont& font, std::string* error);

// A Hershey font at a pixel size: 32 of the font's units (its body from top to bottom) make
// the size, the baseline 9 units below the glyphs' centre line.
class HersheyGlyphSource final : public GlyphSource {
public:
    HersheyGlyphSource(HersheyFont font, double pixelSize);

    uint32_t GetGlyphOutline(char32_t code, GLYPHMETRICS* metrics, uint32_t bufferSize,
                             void* buffer) override;
    std::string LastError() const override { return lastError_; }
    std::optional<GlyphId> FindGlyph(char32_t code) override;
    // The line the font image is drawn on: the body's extent above and below the baseline.
    std::optional<FaceInfo> Face(uint16_t face) const override;

private:
    HersheyFont font_;
    double pixelSize_;
    std::string lastError_;
    std::vector<uint8_t> scratch_;
};

// A contour of native records (pixels) that runs out along a polyline and back along the same
// points is a stroke: its points from the start to the far end. nullopt for any other contour.
struct StrokePoint {
    double x;
    double y;
};
std::optional<std::vector<StrokePoint>> OpenStrokeOf(const std::vector<StrokePoint>& contour);

}  // namespace tracemill
