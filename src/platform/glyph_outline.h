// Native glyph outlines over FreeType: metrics in whole pixels (y up) and the outline as a
// buffer of polygon headers and curve records, little-endian with no gaps, the layout that
// CAD-minded tracing code has always walked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tracemill {

#pragma pack(push, 1)
struct FIXED {
    uint16_t fract;  // units of 1/65536
    int16_t value;   // integer part (floor)
};
struct POINTFX {
    FIXED x;
    FIXED y;
};
struct TTPOLYGONHEADER {
    uint32_t cb;  // bytes of this header and all its curve records
    uint32_t dwType;
    POINTFX pfxStart;
};
struct TTPOLYCURVE {
    uint16_t wType;
    uint16_t cpfx;
    POINTFX apfx[1];
};
struct GLYPHMETRICS {
    uint32_t gmBlackBoxX;
    uint32_t gmBlackBoxY;
    struct {
        int32_t x;
        int32_t y;
    } gmptGlyphOrigin;  // upper-left corner of the black box, y up
    int16_t gmCellIncX;
    int16_t gmCellIncY;
};
#pragma pack(pop)
static_assert(sizeof(TTPOLYGONHEADER) == 16);
static_assert(sizeof(POINTFX) == 8);
static_assert(sizeof(GLYPHMETRICS) == 20);

inline constexpr uint32_t TT_POLYGON_TYPE = 24;
inline constexpr uint16_t TT_PRIM_LINE = 1;
inline constexpr uint16_t TT_PRIM_QSPLINE = 2;
// Cubic Bezier records (three points per curve: two controls and the end), found only in fine
// outlines (see GlyphSource::FineOutline), never in the native ones.
inline constexpr uint16_t TT_PRIM_CSPLINE = 3;
inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

// A font as the user chose it; pixelSize = points * 96 / 72.
struct FontRequest {
    std::string family;
    std::string style;  // fontconfig style name, may be empty
    int weight = 400;   // CSS-like 100..900
    bool italic = false;
    double pixelSize = 12.0;
};

// The font file and face index behind a request.
struct FaceRef {
    std::string file;
    int index = 0;
};

// A glyph of a source: face 0 is the face asked for, 1, 2... the fallback faces in the order
// they were first needed; index is the glyph's number in its face (0, the missing-glyph shape).
struct GlyphId {
    uint16_t face = 0;
    uint32_t index = 0;
    bool operator==(const GlyphId&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const GlyphId& g) {
        return out << g.face << ':' << g.index;
    }
};

// A face behind a source, for shaping and for the line the font image is drawn on.
struct FaceInfo {
    FaceRef file;
    double pixelSize = 0;
    // The face's ascender and descender (negative below the baseline) at the pixel size,
    // unrounded.
    double ascender = 0;
    double descender = 0;
};

// What the tracer needs from a font: a stand-in for the native outline call with the identity
// matrix. Tests give hand-made buffers through this interface.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // With buffer == nullptr (or size 0) only reports the size. Returns the outline's size in
    // bytes (0 for a character without outline) or GDI_ERROR; on GDI_ERROR, LastError() says why.
    virtual uint32_t GetGlyphOutline(char32_t code, GLYPHMETRICS* metrics, uint32_t bufferSize,
                                     void* buffer) = 0;
    virtual std::string LastError() const = 0;

    // The glyph a character is drawn with, fallback faces included; nullopt when no face has
    // one (the character then shows as face 0's missing-glyph shape). The defaults serve
    // sources without font files, whose glyphs are numbered by their characters.
    virtual std::optional<GlyphId> FindGlyph(char32_t code) { return GlyphId{0, code}; }
    // GetGlyphOutline for a glyph rather than a character (a glyph from FindGlyph or from
    // shaping, such as a vertical alternate).
    virtual uint32_t GetGlyphOutlineById(GlyphId glyph, GLYPHMETRICS* metrics, uint32_t bufferSize,
                                         void* buffer) {
        return GetGlyphOutline(glyph.index, metrics, bufferSize, buffer);
    }
    // The font file and metrics of a face; nullopt for a source without font files.
    virtual std::optional<FaceInfo> Face(uint16_t /*face*/) const { return std::nullopt; }
    // The glyph's outline as the font designed it, for tracing within a tolerance: the same
    // records and pixels as GetGlyphOutlineById, but scaled from the font's own units in
    // floating point (to the 1/65536 of the records) and with cubic curves kept as cubic records
    // (TT_PRIM_CSPLINE). False, out left empty, when the source has none better than the native
    // outline.
    virtual bool FineOutline(GlyphId /*glyph*/, std::vector<uint8_t>& out) {
        out.clear();
        return false;
    }
};

// A face lacks a character: the face to take it from instead, or nullopt for none.
using FallbackLookup = std::function<std::optional<FaceRef>(char32_t code)>;

// The weight and slant the user asked for. A face that lacks them is slanted or emboldened the
// way the window toolkit does when it draws such a face (oblique for italic on an upright face;
// bold for weight 700 and up on a proportional face lighter than 700, below 64 pixels), so that
// the outlines are those of the drawn letters.
struct StyleRequest {
    int weight = 400;
    bool italic = false;
};

// The native outline call over FreeType. Outlines are unhinted and scaled to the pixel size, so
// the cutter follows the designed shape; a character the face lacks comes from the fallback
// face (or, failing that, is the face's missing-glyph shape). Errors never throw: they come back
// as GDI_ERROR with LastError() in the user's language.
class FreeTypeGlyphSource final : public GlyphSource {
public:
    FreeTypeGlyphSource(FaceRef face, double pixelSize, FallbackLookup fallback = {},
                        StyleRequest style = {});
    ~FreeTypeGlyphSource() override;
    FreeTypeGlyphSource(const FreeTypeGlyphSource&) = delete;
    FreeTypeGlyphSource& operator=(const FreeTypeGlyphSource&) = delete;

    uint32_t GetGlyphOutline(char32_t code, GLYPHMETRICS* metrics, uint32_t bufferSize,
                             void* buffer) override;
    std::string LastError() const override;
    std::optional<GlyphId> FindGlyph(char32_t code) override;
    uint32_t GetGlyphOutlineById(GlyphId glyph, GLYPHMETRICS* metrics, uint32_t bufferSize,
                                 void* buffer) override;
    std::optional<FaceInfo> Face(uint16_t face) const override;
    // Unscaled font units times the pixel size over the units per em; a glyph that is emboldened
    // to fake a weight has none (the widening is FreeType's, made on the scaled outline).
    bool FineOutline(GlyphId glyph, std::vector<uint8_t>& out) override;

    // Empty when the face opened at the pixel size; otherwise why it did not (every outline
    // call then fails with this text).
    const std::string& OpenError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An outline as a font gives it, before it becomes native records: coordinates in 1/64 pixel
// (26.6) with y up, each point on the curve, a quadratic control point or a cubic control point.
enum class OutlinePointKind : uint8_t { On, Conic, Cubic };
struct OutlinePoint {
    int32_t x;
    int32_t y;
    OutlinePointKind kind;
};

// Appends the native records of an outline (contourEnds: index of each contour's last point,
// ascending) to out, extending box (16.16 units: xMin, yMin, xMax, yMax) by every point written.
// Contours of fewer than two points are left out. As in the native layout, the edge from a
// contour's last point back to its start is implied: no record is written for it (a contour
// whose last point is its start, because the font has it so or a curve ends there, has none).
// False with *error when the outline is malformed or a coordinate does not fit the 16-bit
// integer part of FIXED.
struct NativeBox {
    int64_t xMin = INT64_MAX, yMin = INT64_MAX, xMax = INT64_MIN, yMax = INT64_MIN;
    bool Empty() const { return xMin > xMax; }
};
bool AppendNativeOutline(const std::vector<OutlinePoint>& points, const std::vector<int>& contourEnds,
                         std::vector<uint8_t>& out, NativeBox& box, std::string* error);
// The same for a fine outline: coordinates already in 16.16 pixels, cubic curves written as
// TT_PRIM_CSPLINE records rather than approximated by quadratic ones.
bool AppendFineOutline(const std::vector<OutlinePoint>& points, const std::vector<int>& contourEnds,
                       std::vector<uint8_t>& out, NativeBox& box, std::string* error);

// One quadratic piece standing in for part of a cubic: control point and end point, in pixels.
struct QuadPiece {
    double cx, cy, ex, ey;
};
// Splits the cubic p0..p3 (pixels) into equal parameter pieces, each close enough to a single
// quadratic that the quadratic stays within tolerance of the cubic; the last end is p3 exactly.
void ApproximateCubic(const double p0[2], const double p1[2], const double p2[2], const double p3[2],
                      double tolerance, std::vector<QuadPiece>& out);

}  // namespace tracemill
