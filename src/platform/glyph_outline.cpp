#include "platform/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/messages.h"

namespace tracemill {

namespace {

// FreeType's error codes to their texts, from FreeType's own list (FT_Error_String is only
// there when the library was built with error strings).
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
    { 0, nullptr }        \
    }                     \
    ;
const struct {
    int code;
    const char* text;
} kFreeTypeErrors[] =
#include FT_ERRORS_H

    std::string FreeTypeErrorText(FT_Error error) {
    for (const auto& e : kFreeTypeErrors) {
        if (!e.text) break;
        if (e.code == error) return e.text;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "FreeType error 0x%02X", static_cast<unsigned>(error));
    return buf;
}

std::string CodeText(char32_t code) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(code));
    return buf;
}

// A point in 16.16 fixed point (units of 1/65536 pixel), y up.
struct Pt {
    int64_t x;
    int64_t y;
    bool operator==(const Pt&) const = default;
};

// The one place where FreeType's units meet the native ones.
//
// FreeType scales an unhinted outline to the pixel size (asked for as 26.6 of the pixel size at
// 72 dpi) and hands it over in 26.6 fixed point, 1/64 pixel. The native records hold 16.16
// FIXED, 1/65536 pixel. Both systems put the origin at the character's reference point on the
// baseline with y growing upward, so no coordinate is flipped here (the image's downward rows
// are the tracer's concern); the y direction shows only in the metrics, where the black box's
// upper-left corner is its left edge rounded down and its top edge rounded up, both to whole
// pixels. The advance is rounded to the nearest whole pixel; text runs horizontally, so there is
// no y increment.
struct Units {
    // The 26.6 scaling: every FreeType length (points, advance) passes through here. Exact, as
    // 65536 / 64 = 1024, and wide enough for any 32-bit 26.6 value.
    static int64_t From26Dot6(int64_t v26) { return v26 * 1024; }
    static Pt FromFreeType(int32_t x26, int32_t y26) { return {From26Dot6(x26), From26Dot6(y26)}; }
    // The size FreeType is asked for: pixels in 26.6, so fractional sizes keep their fraction.
    static FT_F26Dot6 PixelSizeTo26Dot6(double pixels) {
        return static_cast<FT_F26Dot6>(std::llround(pixels * 64.0));
    }
    // Between 16.16 and real pixels, for the arithmetic on cubic curves.
    static double ToPixels(int64_t v16) { return static_cast<double>(v16) / 65536.0; }
    static Pt FromPixels(double x, double y) {
        return {std::llround(x * 65536.0), std::llround(y * 65536.0)};
    }
    static int64_t FloorPixel(int64_t v16) { return v16 >> 16; }  // arithmetic shift floors
    static int64_t CeilPixel(int64_t v16) { return -((-v16) >> 16); }
    static int64_t RoundPixel(int64_t v16) { return (v16 + 32768) >> 16; }  // halves up
    // False when a whole-pixel value does not fit its native field.
    static bool Metrics(const NativeBox& box, int64_t advance26, GLYPHMETRICS& m) {
        m = GLYPHMETRICS{};
        const int64_t cellInc = RoundPixel(From26Dot6(advance26));
        if (cellInc < INT16_MIN || cellInc > INT16_MAX) return false;
        m.gmCellIncX = static_cast<int16_t>(cellInc);
        m.gmCellIncY = 0;
        if (box.Empty()) return true;  // no outline: no black box, origin at the reference point
        const int64_t left = FloorPixel(box.xMin), right = CeilPixel(box.xMax);
        const int64_t top = CeilPixel(box.yMax), bottom = FloorPixel(box.yMin);
        m.gmptGlyphOrigin.x = static_cast<int32_t>(left);
        m.gmptGlyphOrigin.y = static_cast<int32_t>(top);
        m.gmBlackBoxX = static_cast<uint32_t>(right - left);
        m.gmBlackBoxY = static_cast<uint32_t>(top - bottom);
        return true;
    }
};

Pt Mid(Pt a, Pt b) {
    // Both are multiples of 1/64 px or of 1/65536 px; the half of a sum of 16.16 values is
    // exact for the former and off by at most 1/131072 px for the latter.
    return {(a.x + b.x) >> 1, (a.y + b.y) >> 1};
}

constexpr uint16_t kMaxPointsPerRecord = 0xFFFF;

// Writes native records: one polygon header per contour, then line and spline records.
class NativeWriter {
public:
    NativeWriter(std::vector<uint8_t>& out, NativeBox& box) : out_(out), box_(box) {}

    bool ok() const { return ok_; }

    void BeginContour(Pt start) {
        header_ = out_.size();
        Put32(0);  // cb, filled in by EndContour
        Put32(TT_POLYGON_TYPE);
        PutPoint(start);
        record_ = kNone;
    }

    // Consecutive on-curve points share one line record.
    void Line(Pt p) {
        if (record_ == kNone || type_ != TT_PRIM_LINE || count_ == kMaxPointsPerRecord) {
            StartRecord(TT_PRIM_LINE);
        }
        PutPoint(p);
        ++count_;
    }

    // Control points c[0..n-1] (n >= 1) and the on-curve end; the on-curve points between two
    // controls stay implied.
    void Spline(const Pt* c, std::size_t n, Pt end) {
        // A record holds at most 65535 points; a longer run is cut at an implied midpoint,
        // which then has to be written out as the end of the first part.
        while (n + 1 > kMaxPointsPerRecord) {
            const std::size_t k = kMaxPointsPerRecord - 1;
            StartRecord(TT_PRIM_QSPLINE);
            for (std::size_t i = 0; i < k; ++i) PutPoint(c[i]);
            PutPoint(Mid(c[k - 1], c[k]));
            count_ = kMaxPointsPerRecord;
            FinishRecord();
            c += k;
            n -= k;
        }
        StartRecord(TT_PRIM_QSPLINE);
        for (std::size_t i = 0; i < n; ++i) PutPoint(c[i]);
        PutPoint(end);
        count_ = static_cast<uint16_t>(n + 1);
        FinishRecord();
    }

    // Consecutive cubic curves share one record, three points each.
    void Cubic(Pt c1, Pt c2, Pt end) {
        if (record_ == kNone || type_ != TT_PRIM_CSPLINE || count_ > kMaxPointsPerRecord - 3) {
            StartRecord(TT_PRIM_CSPLINE);
        }
        PutPoint(c1);
        PutPoint(c2);
        PutPoint(end);
        count_ = static_cast<uint16_t>(count_ + 3);
    }

    void EndContour() {
        FinishRecord();
        Patch32(header_, static_cast<uint32_t>(out_.size() - header_));
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void StartRecord(uint16_t type) {
        FinishRecord();
        record_ = out_.size();
        type_ = type;
        count_ = 0;
        Put16(type);
        Put16(0);  // cpfx, filled in by FinishRecord
    }
    void FinishRecord() {
        if (record_ == kNone) return;
        out_[record_ + 2] = static_cast<uint8_t>(count_);
        out_[record_ + 3] = static_cast<uint8_t>(count_ >> 8);
        record_ = kNone;
    }

    void Put16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Put32(uint32_t v) {
        Put16(static_cast<uint16_t>(v));
        Put16(static_cast<uint16_t>(v >> 16));
    }
    void Patch32(std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // FIXED: fract (the low 16 bits) first, then the integer part, which is the floor.
    void PutFixed(int64_t v16) {
        const int64_t value = v16 >> 16;
        if (value < INT16_MIN || value > INT16_MAX) ok_ = false;
        Put16(static_cast<uint16_t>(v16 & 0xFFFF));
        Put16(static_cast<uint16_t>(static_cast<int16_t>(value)));
    }
    void PutPoint(Pt p) {
        PutFixed(p.x);
        PutFixed(p.y);
        box_.xMin = std::min(box_.xMin, p.x);
        box_.xMax = std::max(box_.xMax, p.x);
        box_.yMin = std::min(box_.yMin, p.y);
        box_.yMax = std::max(box_.yMax, p.y);
    }

    std::vector<uint8_t>& out_;
    NativeBox& box_;
    std::size_t header_ = 0;
    std::size_t record_ = kNone;
    uint16_t type_ = 0;
    uint16_t count_ = 0;
    bool ok_ = true;
};

void Blossom(const double p[4][2], double u, double v, double w, double out[2]) {
    for (int k = 0; k < 2; ++k) {
        const double a0 = p[0][k] + (p[1][k] - p[0][k]) * u;
        const double a1 = p[1][k] + (p[2][k] - p[1][k]) * u;
        const double a2 = p[2][k] + (p[3][k] - p[2][k]) * u;
        const double b0 = a0 + (a1 - a0) * v;
        const double b1 = a1 + (a2 - a1) * v;
        out[k] = b0 + (b1 - b0) * w;
    }
}

}  // namespace

void ApproximateCubic(const double p0[2], const double p1[2], const double p2[2], const double p3[2],
                      double tolerance, std::vector<QuadPiece>& out) {
    const double p[4][2] = {{p0[0], p0[1]}, {p1[0], p1[1]}, {p2[0], p2[1]}, {p3[0], p3[1]}};
    // The quadratic whose control point is (3(P1 + P2) - P0 - P3) / 4 stays within
    // sqrt(3)/36 * |P3 - 3 P2 + 3 P1 - P0| of the cubic; cutting the cubic into n equal
    // parameter pieces divides that third difference by n^3.
    const double dx = p3[0] - 3 * p2[0] + 3 * p1[0] - p0[0];
    const double dy = p3[1] - 3 * p2[1] + 3 * p1[1] - p0[1];
    const double error = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy);
    int n = 1;
    if (tolerance > 0 && error > tolerance && std::isfinite(error)) {
        n = static_cast<int>(std::ceil(std::cbrt(error / tolerance)));
        n = std::clamp(n, 1, 4096);
    }
    for (int i = 0; i < n; ++i) {
        const double a = static_cast<double>(i) / n;
        const double b = static_cast<double>(i + 1) / n;
        double c0[2], c1[2], c2[2], c3[2];
        if (i == 0) {
            c0[0] = p0[0];
            c0[1] = p0[1];
        } else {
            Blossom(p, a, a, a, c0);
        }
        Blossom(p, a, a, b, c1);
        Blossom(p, a, b, b, c2);
        if (i == n - 1) {
            c3[0] = p3[0];
            c3[1] = p3[1];
        } else {
            Blossom(p, b, b, b, c3);
        }
        out.push_back({(3 * (c1[0] + c2[0]) - c0[0] - c3[0]) / 4,
                       (3 * (c1[1] + c2[1]) - c0[1] - c3[1]) / 4, c3[0], c3[1]});
    }
}

namespace {

// fine: the points are 16.16 already and cubics stay cubic.
bool AppendOutline(const std::vector<OutlinePoint>& points, const std::vector<int>& contourEnds,
                   std::vector<uint8_t>& out, NativeBox& box, std::string* error, bool fine) {
    auto fail = [&](Msg why) {
        if (error) *error = Message(why);
        return false;
    };
    NativeWriter writer(out, box);
    std::vector<Pt> controls;
    std::vector<QuadPiece> pieces;
    int first = 0;
    for (int end : contourEnds) {
        if (end < first - 1 || end >= static_cast<int>(points.size())) {
            return fail(Msg::ContourEndInvalid);
        }
        const int n = end - first + 1;
        const int base = first;
        first = end + 1;
        if (n < 2) continue;  // a lone point encloses nothing and would only add an empty contour

        auto kind = [&](int i) { return points[base + i].kind; };
        auto pt = [&](int i) {
            const OutlinePoint& p = points[base + i];
            return fine ? Pt{p.x, p.y} : Units::FromFreeType(p.x, p.y);
        };

        // The contour starts on the curve: at its first point, else at its last point, else
        // (both are quadratic controls) at the implied midpoint between them.
        int seqStart = 0;  // first point after the start, walking on
        int seqCount = 0;  // points after the start up to the end of the contour
        Pt start{};
        if (kind(0) == OutlinePointKind::On) {
            start = pt(0), seqStart = 1, seqCount = n - 1;
        } else if (kind(n - 1) == OutlinePointKind::On) {
            start = pt(n - 1), seqStart = 0, seqCount = n - 1;
        } else if (kind(0) == OutlinePointKind::Conic && kind(n - 1) == OutlinePointKind::Conic) {
            start = Mid(pt(n - 1), pt(0)), seqStart = 0, seqCount = n;
        } else {
            int k = 0;
            while (k < n && kind(k) != OutlinePointKind::On) ++k;
            if (k == n) return fail(Msg::ContourWithoutOnPoint);
            start = pt(k), seqStart = k + 1, seqCount = n - 1;
        }
        auto at = [&](int i) { return (seqStart + i) % n; };

        writer.BeginContour(start);
        Pt current = start;
        int i = 0;
        while (i < seqCount) {
            const int q = at(i);
            switch (kind(q)) {
            case OutlinePointKind::On:
                current = pt(q);
                writer.Line(current);
                ++i;
                break;
            case OutlinePointKind::Conic: {
                controls.clear();
                int j = i;
                while (j < seqCount && kind(at(j)) == OutlinePointKind::Conic) {
                    controls.push_back(pt(at(j)));
                    ++j;
                }
                Pt endPoint = start;  // a run at the end of the contour closes on the start
                if (j < seqCount) {
                    if (kind(at(j)) != OutlinePointKind::On) {
                        return fail(Msg::MixedControlPoints);
                    }
                    endPoint = pt(at(j));
                    ++j;
                }
                writer.Spline(controls.data(), controls.size(), endPoint);
                current = endPoint;
                i = j;
                break;
            }
            case OutlinePointKind::Cubic: {
                if (i + 1 >= seqCount || kind(at(i + 1)) != OutlinePointKind::Cubic) {
                    return fail(Msg::CubicControlsIncomplete);
                }
                Pt endPoint = start;
                if (i + 2 < seqCount) {
                    if (kind(at(i + 2)) != OutlinePointKind::On) {
                        return fail(Msg::CubicControlsIncomplete);
                    }
                    endPoint = pt(at(i + 2));
                }
                const Pt c1 = pt(at(i)), c2 = pt(at(i + 1));
                const Pt from = current;
                current = endPoint;
                i = std::min(i + 3, seqCount);
                if (fine) {
                    writer.Cubic(c1, c2, endPoint);
                    break;
                }
                const double a0[2] = {Units::ToPixels(from.x), Units::ToPixels(from.y)};
                const double a1[2] = {Units::ToPixels(c1.x), Units::ToPixels(c1.y)};
                const double a2[2] = {Units::ToPixels(c2.x), Units::ToPixels(c2.y)};
                const double a3[2] = {Units::ToPixels(endPoint.x), Units::ToPixels(endPoint.y)};
                pieces.clear();
                ApproximateCubic(a0, a1, a2, a3, 1.0 / 64.0, pieces);
                for (std::size_t p = 0; p < pieces.size(); ++p) {
                    const Pt control = Units::FromPixels(pieces[p].cx, pieces[p].cy);
                    const Pt pieceEnd = p + 1 == pieces.size()
                                            ? endPoint
                                            : Units::FromPixels(pieces[p].ex, pieces[p].ey);
                    writer.Spline(&control, 1, pieceEnd);
                }
                break;
            }
            }
        }
        // The way back to the start stays implied, as in the native layout: whoever walks the
        // records closes the contour with a line of its own. A record written here for it would
        // be walked as one more record and repeat the last point.
        writer.EndContour();
        if (!writer.ok()) return fail(Msg::OutlineTooLarge);
    }
    return true;
}

}  // namespace

bool AppendNativeOutline(const std::vector<OutlinePoint>& points, const std::vector<int>& contourEnds,
                         std::vector<uint8_t>& out, NativeBox& box, std::string* error) {
    return AppendOutline(points, contourEnds, out, box, error, false);
}

bool AppendFineOutline(const std::vector<OutlinePoint>& points, const std::vector<int>& contourEnds,
                       std::vector<uint8_t>& out, NativeBox& box, std::string* error) {
    return AppendOutline(points, contourEnds, out, box, error, true);
}

// ---------------------------------------------------------------------------------------------

struct FreeTypeGlyphSource::Impl {
    FT_Library library = nullptr;
    double pixelSize = 0;
    StyleRequest style;
    FallbackLookup fallback;
    // faces[0] is the face asked for; fallback faces follow in the order first needed.
    struct Slot {
        FaceRef ref;
        FT_Face face = nullptr;
    };
    std::vector<Slot> faces;
    // Fallback faces tried so far by file and face index: their slot, or -1 when they did not
    // open.
    std::map<std::pair<std::string, int>, int> fallbackSlots;
    // Characters resolved so far: a lookup asks fontconfig, and the size query and the buffer
    // call come in pairs.
    std::map<char32_t, std::optional<GlyphId>> resolved;
    std::string openError;
    std::string lastError;

    // Every glyph loaded so far: a layout asks for each glyph twice (its size, then its
    // records), a text repeats its characters, and a source kept for the next run of the same
    // font serves the glyphs it has already loaded without FreeType.
    struct Loaded {
        GLYPHMETRICS metrics{};
        std::vector<uint8_t> native;
    };
    std::unordered_map<uint64_t, Loaded> loaded;
    static constexpr std::size_t kMaxLoaded = 1 << 16;  // more than any one font has glyphs

    // Reused between glyphs.
    std::vector<OutlinePoint> points;
    std::vector<int> ends;

    ~Impl() {
        for (Slot& s : faces) {
            if (s.face) FT_Done_Face(s.face);
        }
        if (library) FT_Done_FreeType(library);
    }

    // Opens a face at the pixel size; on failure returns nullptr and says why.
    FT_Face Open(const FaceRef& ref, std::string& why) {
        FT_Face f = nullptr;
        FT_Error err = FT_New_Face(library, ref.file.c_str(), ref.index, &f);
        if (err) {
            // The face index matters only in a collection of several faces.
            const std::string shown =
                ref.index == 0 ? ref.file : ref.file + " (" + std::to_string(ref.index) + ")";
            why = WithReason(Message(Msg::FontFileNotOpened, shown), FreeTypeErrorText(err));
            return nullptr;
        }
        if (!FT_IS_SCALABLE(f)) {
            FT_Done_Face(f);
            why = Message(Msg::FontHasNoOutlines, ref.file);
            return nullptr;
        }
        // At 72 dpi one point is one pixel.
        err = FT_Set_Char_Size(f, 0, Units::PixelSizeTo26Dot6(pixelSize), 72, 72);
        if (err) {
            FT_Done_Face(f);
            why = WithReason(Message(Msg::FontSizeNotSet), FreeTypeErrorText(err));
            return nullptr;
        }
        return f;
    }

    // The toolkit's rules for faking a style the face lacks.
    bool Slanted(FT_Face f) const { return style.italic && !(f->style_flags & FT_STYLE_FLAG_ITALIC); }
    bool Emboldened(FT_Face f) const {
        if (style.weight < 700 || (f->style_flags & FT_STYLE_FLAG_BOLD) || FT_IS_FIXED_WIDTH(f)) {
            return false;
        }
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        return os2 && os2->usWeightClass < 700 && std::llround(pixelSize) < 64;
    }

    // The slot of a fallback face, opening it the first time; -1 when it does not open.
    int FallbackSlot(const FaceRef& ref) {
        auto key = std::make_pair(ref.file, ref.index);
        auto it = fallbackSlots.find(key);
        if (it != fallbackSlots.end()) return it->second;
        std::string why;
        int slot = -1;
        // The slot number has to fit GlyphId::face.
        if (faces.size() <= UINT16_MAX) {
            if (FT_Face f = Open(ref, why)) {
                slot = static_cast<int>(faces.size());
                faces.push_back({ref, f});
            }
        }
        fallbackSlots.emplace(std::move(key), slot);
        return slot;
    }

    std::optional<GlyphId> Resolve(char32_t code) {
        if (faces.empty()) return std::nullopt;
        auto it = resolved.find(code);
        if (it != resolved.end()) return it->second;
        std::optional<GlyphId> found;
        if (FT_UInt index = FT_Get_Char_Index(faces[0].face, code)) {
            found = GlyphId{0, index};
        } else if (fallback) {
            if (std::optional<FaceRef> ref = fallback(code)) {
                const int slot = FallbackSlot(*ref);
                if (slot >= 0) {
                    if (FT_UInt i = FT_Get_Char_Index(faces[slot].face, code)) {
                        found = GlyphId{static_cast<uint16_t>(slot), i};
                    }
                }
            }
        }
        resolved.emplace(code, found);
        return found;
    }

    // A glyph asked for by character (named by its code, "U+3042") or by glyph ("0:1234"), for
    // the messages; the text is made only for a message.
    struct Name {
        bool byCharacter;
        char32_t code;
        GlyphId glyph;
        std::string Text() const {
            return byCharacter ? CodeText(code)
                               : std::to_string(glyph.face) + ":" + std::to_string(glyph.index);
        }
    };

    static uint64_t Key(GlyphId glyph) { return uint64_t{glyph.face} << 32 | glyph.index; }

    // Loads a glyph into the table; nullptr with lastError set when it cannot be.
    const Loaded* Load(GlyphId glyph, const Name& name) {
        if (faces.empty()) {
            lastError = openError;
            return nullptr;
        }
        auto what = [&] {
            return Message(name.byCharacter ? Msg::GlyphNotLoaded : Msg::GlyphIdNotLoaded, name.Text());
        };
        if (glyph.face >= faces.size()) {
            lastError = WithReason(what(), Message(Msg::GlyphFaceUnknown));
            return nullptr;
        }
        FT_Face use = faces[glyph.face].face;
        FT_Error err = FT_Load_Glyph(use, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        if (err) {
            lastError = WithReason(what(), FreeTypeErrorText(err));
            return nullptr;
        }
        FT_GlyphSlot slot = use->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
            lastError = WithReason(what(), Message(Msg::GlyphNotOutline));
            return nullptr;
        }
        // Bold widens the outline and its advance; the slant leaves the advance alone.
        if (Emboldened(use)) FT_GlyphSlot_Embolden(slot);
        if (Slanted(use)) FT_GlyphSlot_Oblique(slot);
        const FT_Outline& o = slot->outline;
        points.clear();
        ends.clear();
        for (int i = 0; i < o.n_points; ++i) {
            const char tag = FT_CURVE_TAG(o.tags[i]);
            const OutlinePointKind k = tag == FT_CURVE_TAG_ON      ? OutlinePointKind::On
                                       : tag == FT_CURVE_TAG_CUBIC ? OutlinePointKind::Cubic
                                                                   : OutlinePointKind::Conic;
            points.push_back(
                {static_cast<int32_t>(o.points[i].x), static_cast<int32_t>(o.points[i].y), k});
        }
        for (int c = 0; c < o.n_contours; ++c) ends.push_back(o.contours[c]);
        Loaded glyphLoaded;
        NativeBox box;
        std::string why;
        if (!AppendNativeOutline(points, ends, glyphLoaded.native, box, &why)) {
            lastError = WithReason(what(), why);
            return nullptr;
        }
        if (!Units::Metrics(box, slot->advance.x, glyphLoaded.metrics)) {
            lastError = WithReason(what(), Message(Msg::AdvanceTooLarge));
            return nullptr;
        }
        if (loaded.size() >= kMaxLoaded) loaded.clear();
        return &loaded.insert_or_assign(Key(glyph), std::move(glyphLoaded)).first->second;
    }

    // The call itself, once the glyph is known.
    uint32_t Serve(GlyphId glyph, const Name& name, GLYPHMETRICS* out, uint32_t bufferSize,
                   void* buffer) {
        const Loaded* glyphLoaded = nullptr;
        if (auto it = loaded.find(Key(glyph)); it != loaded.end())
            glyphLoaded = &it->second;
        else if (!(glyphLoaded = Load(glyph, name)))
            return GDI_ERROR;
        if (out) *out = glyphLoaded->metrics;
        const auto size = static_cast<uint32_t>(glyphLoaded->native.size());
        if (!buffer || bufferSize == 0) return size;
        if (bufferSize < size) {
            lastError = Message(name.byCharacter ? Msg::GlyphBufferTooSmall : Msg::GlyphIdBufferTooSmall,
                                name.Text(), size, bufferSize);
            return GDI_ERROR;
        }
        if (size) std::memcpy(buffer, glyphLoaded->native.data(), size);
        return size;
    }
};

FreeTypeGlyphSource::FreeTypeGlyphSource(FaceRef face, double pixelSize, FallbackLookup fallback,
                                         StyleRequest style)
    : impl_(std::make_unique<Impl>()) {
    impl_->pixelSize = pixelSize;
    impl_->style = style;
    impl_->fallback = std::move(fallback);
    // A 26.6 size needs at least 1/64 pixel, and FreeType keeps pixels per em in 16 bits.
    // Outlines too large for the 16-bit pixels of the records are refused glyph by glyph.
    if (!std::isfinite(pixelSize) || pixelSize < 1.0 / 64 || pixelSize > 65535) {
        impl_->openError = Message(Msg::FontSizeOutOfRange, std::to_string(pixelSize));
        return;
    }
    FT_Error err = FT_Init_FreeType(&impl_->library);
    if (err) {
        impl_->library = nullptr;
        impl_->openError = WithReason(Message(Msg::FreeTypeNotStarted), FreeTypeErrorText(err));
        return;
    }
    if (FT_Face f = impl_->Open(face, impl_->openError)) impl_->faces.push_back({face, f});
}

FreeTypeGlyphSource::~FreeTypeGlyphSource() = default;

uint32_t FreeTypeGlyphSource::GetGlyphOutline(char32_t code, GLYPHMETRICS* metrics, uint32_t bufferSize,
                                              void* buffer) {
    // No face has the character: the face's missing-glyph shape stands in, as drawn.
    const GlyphId glyph = impl_->Resolve(code).value_or(GlyphId{});
    return impl_->Serve(glyph, {true, code, glyph}, metrics, bufferSize, buffer);
}

uint32_t FreeTypeGlyphSource::GetGlyphOutlineById(GlyphId glyph, GLYPHMETRICS* metrics,
                                                  uint32_t bufferSize, void* buffer) {
    return impl_->Serve(glyph, {false, 0, glyph}, metrics, bufferSize, buffer);
}

std::optional<GlyphId> FreeTypeGlyphSource::FindGlyph(char32_t code) { return impl_->Resolve(code); }

std::optional<FaceInfo> FreeTypeGlyphSource::Face(uint16_t face) const {
    if (face >= impl_->faces.size()) return std::nullopt;
    const Impl::Slot& slot = impl_->faces[face];
    FaceInfo info;
    info.file = slot.ref;
    info.pixelSize = impl_->pixelSize;
    const double scale = impl_->pixelSize / slot.face->units_per_EM;
    info.ascender = slot.face->ascender * scale;
    info.descender = slot.face->descender * scale;
    return info;
}

bool FreeTypeGlyphSource::FineOutline(GlyphId glyph, std::vector<uint8_t>& out) {
    out.clear();
    if (glyph.face >= impl_->faces.size()) return false;
    FT_Face use = impl_->faces[glyph.face].face;
    if (impl_->Emboldened(use) || use->units_per_EM == 0) return false;
    if (FT_Load_Glyph(use, glyph.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        use->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Outline& o = use->glyph->outline;
    // The same slant as the scaled glyph gets, applied to the font units.
    if (impl_->Slanted(use)) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&o, &shear);
    }
    const double scale = impl_->pixelSize / use->units_per_EM * 65536.0;
    std::vector<OutlinePoint> points;
    std::vector<int> ends;
    points.reserve(static_cast<std::size_t>(o.n_points));
    constexpr double kLimit = 32767.0 * 65536.0;
    for (int i = 0; i < o.n_points; ++i) {
        const double x = std::round(static_cast<double>(o.points[i].x) * scale);
        const double y = std::round(static_cast<double>(o.points[i].y) * scale);
        if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) return false;
        const char tag = FT_CURVE_TAG(o.tags[i]);
        const OutlinePointKind k = tag == FT_CURVE_TAG_ON      ? OutlinePointKind::On
                                   : tag == FT_CURVE_TAG_CUBIC ? OutlinePointKind::Cubic
                                                               : OutlinePointKind::Conic;
        points.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y), k});
    }
    for (int c = 0; c < o.n_contours; ++c) ends.push_back(o.contours[c]);
    NativeBox box;
    if (!AppendFineOutline(points, ends, out, box, nullptr)) {
        out.clear();
        return false;
    }
    return true;
}

std::string FreeTypeGlyphSource::LastError() const { return impl_->lastError; }

const std::string& FreeTypeGlyphSource::OpenError() const { return impl_->openError; }

}  // namespace tracemill
