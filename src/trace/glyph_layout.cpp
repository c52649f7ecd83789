/*
 * Turns lettering text into placed glyph outlines, and reads, measures and transforms those
 * outlines in their native buffer form. LayOutText normalises and decodes the text into lines of
 * characters, lays each one out horizontally or vertically, and hands the lines to SetPlate unless
 * the plate is plain. Failures to lay out travel in the layout's status and error, where a status
 * other than 0 stops the work. The code that reads or changes an outline goes through WalkPoints,
 * which checks the buffer's sizes, so the callers differ only in their callbacks. Buffers hold
 * 16.16 fixed-point coordinates, while glyph origins are whole pixels with Y upwards.
 */
#include "trace/glyph_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "platform/messages.h"
#include "platform/unicode_properties.h"
#include "platform/vertical_shaping.h"
#include "trace/lettering_text.h"
#include "trace/plate_layout.h"

namespace tracemill {

namespace {

// Put together byte by byte, low byte first, so the pointer into the buffer needs no alignment.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(Read16(p)) | (static_cast<uint32_t>(Read16(p + 2)) << 16);
}
// A FIXED as 16.16: fract first, then the integer part.
int64_t ReadFixed16(const uint8_t* p) {
    // The whole part is signed and the fraction is added upwards from it: -0.5 is stored as whole
    // -1 and fract 32768, which gives -65536 + 32768 = -32768.
    return int64_t{static_cast<int16_t>(Read16(p + 2))} * 65536 + Read16(p);
}
bool WriteFixed16(uint8_t* p, int64_t v16) {
    const int64_t value = v16 >> 16;  // arithmetic shift floors
    // Tested before a byte is written, so a coordinate that does not fit leaves its old bytes in
    // place. The range runs from -32768 to just under 32768.
    if (value < INT16_MIN || value > INT16_MAX) return false;
    const auto fract = static_cast<uint16_t>(v16 & 0xFFFF);
    const auto whole = static_cast<uint16_t>(static_cast<int16_t>(value));
    p[0] = static_cast<uint8_t>(fract);
    p[1] = static_cast<uint8_t>(fract >> 8);
    p[2] = static_cast<uint8_t>(whole);
    p[3] = static_cast<uint8_t>(whole >> 8);
    return true;
}

// Every point of the records in order, as the tracer reads them: contours while a whole header
// of the polygon type is left, records while the contour's bytes last. point(p, startOfContour)
// gets a pointer to the point's 8 bytes; record(type, count) comes before a record's points and
// endContour() after a contour. False when the buffer is damaged.
template <class OnPoint, class OnRecord, class OnEnd>
bool WalkPoints(const uint8_t* data, std::size_t size, OnPoint point, OnRecord record,
                OnEnd endContour) {
    std::size_t pos = 0;
    // pos never passes size, because cb is held to what is left, so the unsigned subtraction
    // cannot wrap. A tail shorter than a header is ignored and still counts as a good end.
    while (size - pos >= sizeof(TTPOLYGONHEADER)) {
        const uint32_t cb = Read32(data + pos);
        if (Read32(data + pos + 4) != TT_POLYGON_TYPE) break;
        // A length below the header's would let pos stand still or land inside the header (0 would
        // loop for ever), and one above the rest would read past the buffer.
        if (cb < sizeof(TTPOLYGONHEADER) || cb > size - pos) return false;
        point(data + pos + 8, true);
        std::size_t rec = pos + sizeof(TTPOLYGONHEADER);
        const std::size_t end = pos + cb;
        while (rec < end) {
            if (end - rec < 4) return false;
            const uint16_t type = Read16(data + rec);
            const uint16_t count = Read16(data + rec + 2);
            // Four bytes of type and count, then 8 bytes a point: 3 points make 28 bytes. Computed
            // as size_t, so the largest 16-bit count does not overflow.
            const std::size_t recordSize = 4 + std::size_t{8} * count;
            if (recordSize > end - rec) return false;
            // A refused record ends the walk before its points are passed on; what the callbacks
            // got earlier stands, and endContour() is not called for the broken contour.
            if (!record(type, count)) return false;
            for (uint16_t i = 0; i < count; ++i) point(data + rec + 4 + 8 * i, false);
            rec += recordSize;
        }
        endContour();
        pos = end;
    }
    return true;
}

// Summed in 64 bits because overflow of a signed 32-bit sum is undefined; a result out of range
// sticks at the limit instead of wrapping to the other side.
int32_t AddClamped(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// 1/64 pixel to the nearest whole pixel, halves up, held to the 32-bit range.
int32_t RoundPixel(int64_t v26) {
    // 95 gives 127 >> 6 = 1 and 96 gives 128 >> 6 = 2; below zero, -32 gives 0 and -33 gives -1.
    return static_cast<int32_t>(std::clamp<int64_t>((v26 + 32) >> 6, INT32_MIN, INT32_MAX));
}

// A character to lay out, after the ones that are no glyphs have been left out.
struct Character {
    // Byte position in the normalised text, not a count of characters.
    std::size_t offset;
    char32_t code;
    GlyphId glyph;
};

// The outline of a glyph through one of the source's two calls (by character or by glyph), or
// false with the source's error in the layout.
template <class Call>
bool FetchOutline(GlyphSource& source, Call call, GLYPHMETRICS& metrics, std::vector<uint8_t>& outline,
                  GlyphLayout& layout) {
    metrics = GLYPHMETRICS{};
    // The first call has no buffer and asks for the size, the second fetches that many bytes. A
    // size of 0 is no failure: the glyph has nothing to draw, its outline stays empty and its
    // metrics still count for the advance.
    uint32_t size = call(&metrics, 0, nullptr);
    outline.clear();
    if (size != GDI_ERROR && size > 0) {
        outline.assign(size, 0);
        size = call(&metrics, size, outline.data());
    }
    if (size == GDI_ERROR) {
        layout.status = 1;
        layout.error = source.LastError();
        layout.sourceError = true;
        return false;
    }
    // The second call's own count rules, so bytes it did not fill are cut off and not walked as
    // points.
    outline.resize(size);
    return true;
}

void LayOutHorizontally(const std::vector<Character>& chars, GlyphSource& source, bool fine,
                        GlyphLayout& layout) {
    int32_t originX = 0;
    int32_t originY = 0;
    for (const Character& c : chars) {
        LaidGlyph laid;
        laid.offset = c.offset;
        laid.glyph = c.glyph;
        GLYPHMETRICS metrics;
        // Asked for by character, as the placement rule has it (and as its messages name it).
        const auto byCharacter = [&](GLYPHMETRICS* m, uint32_t size, void* buffer) {
            return source.GetGlyphOutline(c.code, m, size, buffer);
        };
        // Leaves the loop, not the function, so that the end position and the image top below
        // still describe the glyphs laid before the failure.
        if (!FetchOutline(source, byCharacter, metrics, laid.outline, layout)) break;
        if (fine) source.FineOutline(c.glyph, laid.fine);
        // Only the first glyph's own origin sets the pen; from there it moves by cell increments
        // alone. The test must come before the push_back, which makes the list non-empty.
        if (layout.glyphs.empty()) {
            originX = metrics.gmptGlyphOrigin.x;
            originY = metrics.gmptGlyphOrigin.y;
        }
        laid.originX = originX;
        laid.originY = originY;
        layout.glyphs.push_back(std::move(laid));
        originX = AddClamped(originX, metrics.gmCellIncX);
        originY = AddClamped(originY, metrics.gmCellIncY);
    }
    layout.endX = originX;
    layout.endY = originY;
    // Without a glyph there is no front() to take the top from, so imageTop keeps its initial
    // value.
    if (layout.glyphs.empty()) return;
    // The line's top is the highest ascender of the faces on it, as a text line has it.
    double ascender = 0;
    bool known = false;
    for (const LaidGlyph& g : layout.glyphs) {
        if (std::optional<FaceInfo> face = source.Face(g.glyph.face)) {
            // The first face found replaces the starting 0 instead of competing with it, so a line
            // whose faces all have negative ascenders keeps the highest of them.
            ascender = known ? std::max(ascender, face->ascender) : face->ascender;
            known = true;
        }
    }
    // lround has no defined result for NaN or a value beyond its type, so an unusable ascender
    // counts as 0 before it gets there.
    if (!std::isfinite(ascender) || std::abs(ascender) > 1e6) ascender = 0;
    layout.imageTop =
        AddClamped(layout.glyphs.front().originY, static_cast<int32_t>(std::lround(ascender)));
}

// Turns an outline 90° clockwise about its origin: (x, y) becomes (y, -x).
bool TurnClockwise(std::vector<uint8_t>& outline) {
    bool fits = true;
    const bool whole = WalkPoints(
        outline.data(), outline.size(),
        [&](const uint8_t* p, bool) {
            // The walk hands out const pointers, but the vector itself is not const, so writing
            // through them is allowed.
            auto* q = const_cast<uint8_t*>(p);
            const int64_t x = ReadFixed16(q);
            const int64_t y = ReadFixed16(q + 4);
            // Both coordinates were read before either is written, since each goes into the
            // other's place: (2, 5) becomes (5, -2). An x of exactly -32768 does not fit once
            // negated. On false the outline may be partly turned, so the callers drop it.
            fits = WriteFixed16(q, y) && WriteFixed16(q + 4, -x) && fits;
        },
        [](uint16_t, uint16_t) { return true; }, [] {});
    return whole && fits;
}

void LayOutVertically(const std::vector<Character>& chars, GlyphSource& source,
                      const LayoutOptions& options, GlyphLayout& layout) {
    // Set ahead of the early returns, so that an empty column also starts and ends at the
    // requested top.
    layout.imageTop = options.top;
    layout.endY = options.top;
    if (chars.empty()) return;
    // Face 0 sets the width of the column, so without its data no character is laid, even if other
    // faces could supply the glyphs.
    const std::optional<FaceInfo> main = source.Face(0);
    if (!main) {
        layout.status = 1;
        layout.error = Message(Msg::VerticalNeedsFontFile);
        return;
    }
    std::vector<VerticalChar> line;
    line.reserve(chars.size());
    for (const Character& c : chars) line.push_back({c.code, c.glyph.face});
    const VerticalLine shaped = ShapeVertical(line, [&](uint16_t face) { return source.Face(face); });
    if (!shaped.error.empty()) {
        layout.status = 1;
        layout.error = shaped.error;
        layout.sourceError = true;
        return;
    }
    // The column is one em wide, from X = 0.
    const int64_t centre = std::llround(main->pixelSize * 32.0);
    // Like centre, in 1/64 pixel. The centre is half the em, so pixelSize * 64 / 2: a size of 100
    // gives 3200, which is 50 pixels. Widened first, as top * 64 could overflow 32 bits.
    const int64_t top = int64_t{options.top} * 64;
    for (const ShapedGlyph& g : shaped.glyphs) {
        LaidGlyph laid;
        // The shaped glyph names its character by index, so nothing here relies on there being one
        // glyph per character.
        laid.offset = chars[g.character].offset;
        laid.glyph = g.glyph;
        laid.sideways = g.sideways;
        GLYPHMETRICS metrics;
        const auto byGlyph = [&](GLYPHMETRICS* m, uint32_t size, void* buffer) {
            return source.GetGlyphOutlineById(g.glyph, m, size, buffer);
        };
        if (!FetchOutline(source, byGlyph, metrics, laid.outline, layout)) return;
        if (options.fine) source.FineOutline(g.glyph, laid.fine);
        // A fine outline that cannot be turned is left out: the native one serves.
        if (g.sideways && !laid.fine.empty() && !TurnClockwise(laid.fine)) laid.fine.clear();
        // The native outline has nothing to fall back on, unlike the fine one, so here a failed
        // turn ends the layout.
        if (g.sideways && !TurnClockwise(laid.outline)) {
            layout.status = 1;
            layout.error = Message(Msg::OutlineTooLarge);
            layout.sourceError = true;
            return;
        }
        // Rounded once, on the full sum in 1/64 pixel, so rounding errors do not add up down the
        // column.
        laid.originX = RoundPixel(centre + g.x);
        laid.originY = RoundPixel(top + g.y);
        layout.glyphs.push_back(std::move(laid));
    }
    layout.endX = RoundPixel(centre);
    // The advance is subtracted because the column runs down while Y grows upwards.
    layout.endY = RoundPixel(top - shaped.advance);
}

}  // namespace

GlyphLayout LayOutText(std::string_view utf8, GlyphSource& source, const LayoutOptions& options) {
    GlyphLayout layout;
    // The string ends at a NUL, as a C string would.
    if (std::size_t nul = utf8.find('\0'); nul != std::string_view::npos) utf8 = utf8.substr(0, nul);
    std::string error;
    const std::optional<std::string> text = NormaliseLettering(utf8, &error, options.plate.lines);
    if (!text) {
        layout.status = 1;
        layout.error = std::move(error);
        return layout;
    }
    // Counted before anything is looked up or drawn: the bound is on what the run may take.
    std::size_t characters = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one per character: é is
    // C3 A9 and counts once. Line feeds and characters dropped later are counted too.
    for (const char c : *text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > kMostLetteringCharacters) {
        layout.status = 1;
        layout.error = Message(Msg::LetteringTooLong, kMostLetteringCharacters);
        return layout;
    }
    try {
        const bool lines = options.plate.lines;
        // Starts with one empty line, so chars.front() exists even for an empty text; each line
        // feed opens another when lines are on.
        std::vector<std::vector<Character>> chars(1);
        std::vector<char32_t> missing;
        for (std::size_t pos = 0; pos < text->size();) {
            // Kept before DecodeUtf8 moves pos on to the next character.
            const std::size_t at = pos;
            char32_t code;
            DecodeUtf8(*text, pos, code);
            // Must come before the control-character test, or the line break could be skipped as a
            // control character.
            if (lines && code == U'\n') {
                chars.emplace_back();
                continue;
            }
            if (IsControlCharacter(code)) continue;
            const std::optional<GlyphId> glyph = source.FindGlyph(code);
            // A format character is left out only when no face has a glyph for it; it then does
            // not count as missing either.
            if (!glyph && IsFormatCharacter(code)) continue;
            // A character no face has shows as the missing-glyph shape of the face asked for.
            if (!glyph && std::find(missing.begin(), missing.end(), code) == missing.end())
                missing.push_back(code);
            // A missing character stays in the line with a default GlyphId, so it still takes its
            // place in the layout.
            chars.back().push_back({at, code, glyph.value_or(GlyphId{})});
        }
        const auto layOut = [&](const std::vector<Character>& line, GlyphLayout& into) {
            if (options.mode == WritingMode::Vertical)
                LayOutVertically(line, source, options, into);
            else
                LayOutHorizontally(line, source, options.fine, into);
        };
        if (options.plate.Plain()) {
            layOut(chars.front(), layout);
        } else {
            std::vector<PlateLine> plate(chars.size());
            for (std::size_t k = 0; k < chars.size(); ++k) {
                layOut(chars[k], plate[k].layout);
                for (const Character& c : chars[k]) plate[k].chars.push_back({c.code, c.glyph.face});
                if (plate[k].layout.status != 0) {
                    // Drops the lines that were not laid out. The failed one stays last, so its
                    // status and error reach SetPlate.
                    plate.resize(k + 1);
                    break;
                }
            }
            layout = SetPlate(plate, source, options);
        }
        // Set after both branches, because SetPlate's result replaces the whole layout and would
        // wipe out an earlier assignment.
        layout.missing = std::move(missing);
    } catch (const std::bad_alloc&) {
        layout.status = 1;
        layout.error = Message(Msg::OutOfMemory);
        layout.sourceError = true;
    }
    return layout;
}

// Gives a list such as "U+00E9 é, U+4E2D 中" for use in a message; an empty input gives an empty
// string.
std::string NameCharacters(const std::vector<char32_t>& codes) {
    std::string names;
    for (char32_t code : codes) {
        if (!names.empty()) names += ", ";
        // Enough for "U+", up to eight hex digits, the space and the closing NUL: 12 bytes.
        char number[16];
        std::snprintf(number, sizeof number, "U+%04X ", static_cast<unsigned>(code));
        names += number;
        // The character itself, as UTF-8.
        if (code < 0x80) {
            names += static_cast<char>(code);
        } else if (code < 0x800) {
            // U+00E9 shifted right by 6 is 3, giving C3, and its low six bits are 29 hex, giving
            // A9.
            names += static_cast<char>(0xC0 | (code >> 6));
            names += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            names += static_cast<char>(0xE0 | (code >> 12));
            names += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            names += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            names += static_cast<char>(0xF0 | (code >> 18));
            names += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            names += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            names += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return names;
}

// The visitor is called while the buffer is being checked, so on false it may already have
// received part of the outline.
bool VisitNativeOutline(const std::vector<uint8_t>& outline, OutlineVisitor& visitor) {
    constexpr double k = 1.0 / 65536.0;
    auto at = [&](const uint8_t* p) { return std::pair{ReadFixed16(p) * k, ReadFixed16(p + 4) * k}; };
    // A spline record's points come one by one: each control point ends a piece at its
    // midpoint with the next, the last point ends the record.
    uint16_t type = 0;
    uint16_t left = 0;  // points of the record still to come
    bool haveControl = false;
    double cx = 0, cy = 0;
    return WalkPoints(
        outline.data(), outline.size(),
        [&](const uint8_t* p, bool start) {
            const auto [x, y] = at(p);
            if (start) {
                visitor.MoveTo(x, y);
                return;
            }
            // Counted down before the tests, so that 0 marks the record's last point, which lies
            // on the curve.
            --left;
            if (type == TT_PRIM_LINE) {
                visitor.LineTo(x, y);
            } else if (left == 0) {
                if (haveControl)
                    visitor.QuadTo(cx, cy, x, y);
                else  // a spline record of its end point alone is a straight step
                    visitor.LineTo(x, y);
                haveControl = false;
            } else {
                // From (0, 0), the points (0, 10), (10, 10), (10, 0) give two curves: control (0,
                // 10) to the midpoint (5, 10), then control (10, 10) to (10, 0). The first point
                // draws nothing, as it has no control before it.
                if (haveControl) visitor.QuadTo(cx, cy, (cx + x) / 2, (cy + y) / 2);
                cx = x, cy = y;
                haveControl = true;
            }
        },
        [&](uint16_t recordType, uint16_t count) {
            // Only lines and quadratic splines can be drawn here; the points of another record
            // type would be misread, so it fails the walk.
            if (recordType != TT_PRIM_LINE && recordType != TT_PRIM_QSPLINE) return false;
            type = recordType;
            left = count;
            haveControl = false;
            return true;
        },
        [&] { visitor.Close(); });
}

namespace {

// Gathers each contour's points and keeps what OpenStrokeOf makes of them. One curve anywhere in a
// contour rules the whole contour out.
class StrokeCollector final : public OutlineVisitor {
public:
    void MoveTo(double x, double y) override {
        Flush();
        contour_.push_back({x, y});
    }
    void LineTo(double x, double y) override { contour_.push_back({x, y}); }
    void QuadTo(double, double, double x, double y) override {
        curved_ = true;
        LineTo(x, y);
    }
    void Close() override { Flush(); }
    std::vector<std::vector<StrokePoint>> strokes;

private:
    void Flush() {
        if (!curved_ && !contour_.empty())
            if (auto s = OpenStrokeOf(contour_)) strokes.push_back(std::move(*s));
        // Both are reset whether or not a stroke was kept, or a curve would rule out the next
        // contour as well.
        contour_.clear();
        curved_ = false;
    }
    std::vector<StrokePoint> contour_;
    bool curved_ = false;
};

}  // namespace

std::vector<std::vector<StrokePoint>> StrokesOf(const std::vector<uint8_t>& outline) {
    StrokeCollector collector;
    // A damaged contour is never closed, so it is not flushed and only the strokes of the contours
    // before it are returned.
    VisitNativeOutline(outline, collector);
    return std::move(collector.strokes);
}

// Measures every point in 16.16 units, control points included, so the box can be larger than the
// drawn shape: a curve between ends at height 0 with its control at 10 counts as 10 here but
// reaches only 5 in OutlineInkBox.
NativeBox NativeOutlineBox(const std::vector<uint8_t>& outline) {
    NativeBox box;
    WalkPoints(
        outline.data(), outline.size(),
        [&](const uint8_t* p, bool) {
            const int64_t x = ReadFixed16(p), y = ReadFixed16(p + 4);
            box.xMin = std::min(box.xMin, x);
            box.xMax = std::max(box.xMax, x);
            box.yMin = std::min(box.yMin, y);
            box.yMax = std::max(box.yMax, y);
        },
        [](uint16_t, uint16_t) { return true; }, [] {});
    return box;
}

void InkBox::Add(const InkBox& other) {
    xMin = std::min(xMin, other.xMin);
    yMin = std::min(yMin, other.yMin);
    xMax = std::max(xMax, other.xMax);
    yMax = std::max(yMax, other.yMax);
}

namespace {

// The extremes of the drawn path: the ends of every piece and a quadratic's turning points.
class InkVisitor final : public OutlineVisitor {
public:
    InkBox box;
    void MoveTo(double x, double y) override { At(x, y); }
    void LineTo(double x, double y) override { At(x, y); }
    void QuadTo(double cx, double cy, double x, double y) override {
        // Both calls must come before At(x, y), while lastX_ and lastY_ still hold the start of
        // this piece.
        Turning(lastX_, cx, x, lastY_, cy, y);
        Turning(lastY_, cy, y, lastX_, cx, x, true);
        At(x, y);
    }
    // The closing line joins two points already counted, so it cannot widen the box.
    void Close() override {}

private:
    void At(double x, double y) {
        box.xMin = std::min(box.xMin, x), box.xMax = std::max(box.xMax, x);
        box.yMin = std::min(box.yMin, y), box.yMax = std::max(box.yMax, y);
        lastX_ = x, lastY_ = y;
    }
    // Where a, b, c (one coordinate of the quadratic) turns, with the other coordinate there.
    void Turning(double a, double b, double c, double p, double q, double r, bool swapped = false) {
        // The coordinate's slope is zero at t = (a - b) / (a - 2b + c). For 0, 10, 0 that is 10 /
        // 20 = 0.5, where the value is 5. With d at 0 the coordinate runs evenly in t and has no
        // turning point.
        const double d = a - 2 * b + c;
        if (d == 0) return;
        const double t = (a - b) / d;
        // Turning points outside the piece are not drawn, and the ends are counted by At.
        if (!(t > 0 && t < 1)) return;
        const double u = 1 - t;
        const double v = u * u * a + 2 * u * t * b + t * t * c;
        const double w = u * u * p + 2 * u * t * q + t * t * r;
        // At moves the last point, so it is put back: the second Turning call still needs the
        // start of the piece.
        const double keepX = lastX_, keepY = lastY_;
        if (swapped)
            At(w, v);
        else
            At(v, w);
        lastX_ = keepX, lastY_ = keepY;
    }
    double lastX_ = 0, lastY_ = 0;
};

}  // namespace

InkBox OutlineInkBox(const std::vector<uint8_t>& outline) {
    InkVisitor visitor;
    VisitNativeOutline(outline, visitor);
    return visitor.box;
}

bool MapNativePoints(std::vector<uint8_t>& outline,
                     const std::function<bool(int64_t& x, int64_t& y)>& map) {
    bool fits = true;
    const bool whole = WalkPoints(
        outline.data(), outline.size(),
        [&](const uint8_t* p, bool) {
            // A point callback cannot stop the walk, so after the first failure the remaining
            // points are passed over. The points before it stay mapped, so on false the outline is
            // a mixture and must not be used.
            if (!fits) return;
            auto* q = const_cast<uint8_t*>(p);
            int64_t x = ReadFixed16(q);
            int64_t y = ReadFixed16(q + 4);
            // map changes x and y in place, in 16.16 units, and may refuse a point by returning
            // false, which leaves that point unwritten.
            fits = map(x, y) && WriteFixed16(q, x) && WriteFixed16(q + 4, y);
        },
        [](uint16_t, uint16_t) { return true; }, [] {});
    return whole && fits;
}

}  // namespace tracemill
