// Native glyph outlines over FreeType: metrics in whole pixels (y up) and the outline as a
// buffer of polygon headers and curve records, little-endian with no gaps, the layout that
// CAD-minded tracing code has always walked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

// A font as the user chose it; pixelSize = points * 96 / 72.
struct FontRequest {
    std::string family;
    std::string style;   // fontconfig style name, may be empty
    int weight = 400;    // CSS-like 100..900
    bool italic = false;
    double pixelSize = 12.0;
};

// The font file and face index behind a request.
struct FaceRef {
    std::string file;
    int index = 0;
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
};

}  // namespace tracemill
