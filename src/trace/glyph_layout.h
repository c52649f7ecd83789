// Where every glyph of the lettering stands, worked out once: the tracer follows these outlines
// at these origins, and the font image is drawn from the very same, so the picture shows what
// is cut.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glyph_outline.h"
#include "platform/hershey_font.h"

namespace tracemill {

enum class WritingMode { Horizontal, Vertical };

enum class LineAlign { Left, Center, Right };
// What a height in coordinate units measures: the capitals (the ink of "H"), the em, or the ink
// of the whole lettering from its lowest to its highest point.
enum class HeightOf { Cap, Em, Ink };

// The lettering set as on a plate. The defaults leave the layout as it has always been: one line
// of whole-pixel cells, the unit one pixel of the font.
struct PlateOptions {
    bool lines = false;        // line breaks start new lines (otherwise they are blanks)
    double lineSpacing = 1.2;  // baseline to baseline (column to column), as a factor of the em
    // Above 0: baseline to baseline in coordinate units once the lettering has its height, in
    // place of the factor.
    double lineDistance = 0;
    // Each line's ink against the block's: horizontally left, centre, right; in columns top,
    // centre, bottom.
    LineAlign align = LineAlign::Left;
    double tracking = 0;   // added after each character, as a factor of the em
    bool kerning = false;  // the face's own kerning (horizontal lines only)
    double height = 0;     // above 0: the lettering is scaled so that heightOf measures this
    HeightOf heightOf = HeightOf::Cap;
    // Above 0: each glyph stands on a circle of this radius (after scaling), turned to its
    // normal; outside reads over the top of the circle, inside under its bottom.
    double arcRadius = 0;
    bool arcInside = false;
    // Where the middle of the lettering sits on the circle, in degrees counter-clockwise from
    // its centre's right; none: over the top (90) outside, under the bottom (270) inside. The
    // circle's centre stays where the side puts it, so the lettering goes round it.
    std::optional<double> arcAngle;
    bool mirror = false;  // reflected in X about the lettering's centre
    double rotate = 0;    // degrees counter-clockwise about the lettering's centre
    // The em the factors are of; 0 takes the pixel size of the source's first face.
    double em = 0;

    bool Plain() const {
        return !lines && tracking == 0 && !kerning && !(height > 0) && !(arcRadius > 0) && !mirror &&
               rotate == 0;
    }
};

struct LayoutOptions {
    WritingMode mode = WritingMode::Horizontal;
    // Vertical lettering: the Y of the column's top edge. The stages give the image height, so
    // that the column starts at the top left corner of both images and of the work area.
    int32_t top = 0;
    PlateOptions plate;
    // Each glyph also gets its fine outline (GlyphSource::FineOutline), for a trace that has to
    // keep within a tolerance of the designed curves.
    bool fine = false;
};

struct LaidGlyph {
    // Byte offset of its character (the first of its cluster) in the text once its line breaks
    // and tabs are blanks.
    std::size_t offset = 0;
    GlyphId glyph;
    bool sideways = false;  // turned 90° clockwise in vertical lettering
    // Native records in pixels around the glyph's own origin, y up; a sideways glyph's outline
    // is already turned.
    std::vector<uint8_t> outline;
    // The same outline as the font designed it, placed and turned alike; empty unless the
    // layout asked for it and the source has it.
    std::vector<uint8_t> fine;
    // Where the glyph's origin stands in the coordinate text: a point (x, y) of the outline is
    // written as (originX + x, originY + y).
    int32_t originX = 0;
    int32_t originY = 0;
};

struct GlyphLayout {
    std::vector<LaidGlyph> glyphs;  // in string order
    int32_t endX = 0;               // the origin after the last glyph
    int32_t endY = 0;
    // The Y that is the font image's top row (image row = imageTop - Y): horizontally the top
    // of the line, its ascender above the first glyph's baseline; vertically the column's top.
    int32_t imageTop = 0;
    // The characters no face has a glyph for, each once, in string order: they are laid out,
    // drawn and traced as the missing-glyph shape of the face asked for.
    std::vector<char32_t> missing;
    int status = 0;     // 0 laid out; 1 failed, glyphs holding what was laid before the failure
    std::string error;  // message for the user when status != 0
    // The failure came from the font (a glyph source or font file), to be shown as a system
    // error; otherwise the text was refused.
    bool sourceError = false;
};

// Lays out a UTF-8 string (up to a NUL, if any) after turning its line breaks and tabs into
// blanks (with plate lines, line breaks into new lines). Control characters, and format characters no
// face has a glyph for, are left out: they neither draw nor advance.
//
// Horizontal: one glyph per character in string order; the first glyph's black-box origin is
// the origin of the whole text and every character moves it on by its whole-pixel cell
// increments. Vertical: shaped as a column (see ShapeVertical), glyph origins rounded to whole
// pixels, the column's centre line half an em right of X = 0.
//
// Text that is not UTF-8 is refused with nothing laid out; a failing glyph source ends the
// layout with what was laid before.
GlyphLayout LayOutText(std::string_view utf8, GlyphSource& source, const LayoutOptions& options = {});

// Characters for a message: "U+20BB7 𠮷, U+1F600 😀".
std::string NameCharacters(const std::vector<char32_t>& codes);

// A walk over native records as a drawing path: each contour starts with MoveTo and ends with
// Close; a spline record becomes its quadratic pieces with the implied midpoints. Pixels, y up.
class OutlineVisitor {
public:
    virtual ~OutlineVisitor() = default;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void QuadTo(double cx, double cy, double x, double y) = 0;
    virtual void Close() = 0;
};
// False when the buffer is damaged (what was walked before stays walked).
bool VisitNativeOutline(const std::vector<uint8_t>& outline, OutlineVisitor& visitor);

// The contours of a glyph's native records that are strokes of a single-stroke font (each runs
// out along a polyline and back along the same points), each from its start to its far end, in
// the records' own pixels; a contour with a curve is none.
std::vector<std::vector<StrokePoint>> StrokesOf(const std::vector<uint8_t>& outline);

// The box of every point of the records (control points included), in 16.16 pixels.
NativeBox NativeOutlineBox(const std::vector<uint8_t>& outline);

// The box of the ink itself: the extremes of the lines and curves, control points aside.
struct InkBox {
    double xMin = HUGE_VAL, yMin = HUGE_VAL, xMax = -HUGE_VAL, yMax = -HUGE_VAL;
    bool Empty() const { return !(xMin <= xMax); }
    void Add(const InkBox& other);
};
// In pixels, around the glyph's origin; the caller moves it by the origin.
InkBox OutlineInkBox(const std::vector<uint8_t>& outline);

// Rewrites every point of the records (in 16.16 pixels) through map, which returns false for a
// point it cannot place. False when the buffer is damaged or map refused a point.
bool MapNativePoints(std::vector<uint8_t>& outline,
                     const std::function<bool(int64_t& x, int64_t& y)>& map);

}  // namespace tracemill
