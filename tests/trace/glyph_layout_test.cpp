/*
 * Checks the way from a lettering string to placed glyphs: bytes are first normalised and checked
 * as UTF-8, then laid out horizontally or vertically, and a glyph's native outline is walked as
 * path steps. Rules that need exact numbers run on a fake source with hand-set metrics, while
 * placement and vertical forms run on installed fonts, with HarfBuzz reading the font tables as an
 * independent witness. Most cases compare origins or outline boxes instead of traced text. The
 * tests share no state: each one opens or fills its own source.
 */
#include "trace/glyph_layout.h"

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "native_buffer.h"
#include "platform/font_files.h"
#include "platform/messages.h"
#include "platform/vertical_shaping.h"
#include "trace/lettering_text.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

using testing::FakeGlyphSource;
using testing::Metrics;
using testing::NativeBuffer;
using testing::P;

// HarfBuzz opens this path directly, so the expected glyph numbers come from the font's tables and
// not from the code under test.
const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A failed opening is only recorded here, because a function that returns a value cannot use
// ASSERT. Callers therefore have to assert the returned pointer before they dereference it.
std::unique_ptr<GlyphSource> Open(const char* family, double pixelSize) {
    FontRequest request;
    request.family = family;
    request.pixelSize = pixelSize;
    std::string error;
    auto source = OpenGlyphSource(request, /*requireExact=*/true, &error);
    EXPECT_TRUE(source) << error;
    return source;
}

// --- the lettering as given --------------------------------------------------------------------

TEST(NormaliseLettering, LineBreaksAndTabsBecomeOneBlankEach) {
    // CR LF counts as one break only as a pair in that order: "\r\r\n" is a lone CR and then a
    // pair, so two blanks, and "\n\r" is two breaks as well. The control rows split their literals
    // because a hex escape takes in every hex digit after it, and "\x01b" would be the single
    // character 0x1B.
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } rows[] = {
        {"crlf", "a\r\nb", "a b"},
        {"lf", "a\nb", "a b"},
        {"cr", "a\rb", "a b"},
        {"tab", "a\tb", "a b"},
        {"cr cr lf is two breaks", "a\r\r\nb", "a  b"},
        {"lf cr is two breaks", "a\n\rb", "a  b"},
        {"break at both ends", "\r\n東京\n", " 東京 "},
        {"unicode line and paragraph separators", "a\u2028b\u2029c\u0085d", "a b c d"},
        {"other controls stay for the layout",
         "a\x01"
         "b",
         "a\x01"
         "b"},
        {"plain text unchanged", "東京都 No.1", "東京都 No.1"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        std::string error;
        const std::optional<std::string> out = NormaliseLettering(row.in, &error);
        ASSERT_TRUE(out) << row.name << ": " << error;
        EXPECT_EQ(*out, row.out) << row.name;
    }
}

// The third argument keeps the breaks. The pairing rule stays as above, with a line feed in place
// of the blank, so "\r\r\n" gives two line feeds; a tab is no break and still turns into a blank.
TEST(NormaliseLettering, KeptLineBreaksBecomeOneLineFeedEach) {
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } rows[] = {
        {"crlf", "a\r\nb", "a\nb"},
        {"cr", "a\rb", "a\nb"},
        {"cr cr lf is two breaks", "a\r\r\nb", "a\n\nb"},
        {"tab is still a blank", "a\tb", "a b"},
        {"unicode separators", "a\u2028b\u2029c\u0085d", "a\nb\nc\nd"},
    };
    for (const auto& row : rows) {
        const std::optional<std::string> out = NormaliseLettering(row.in, nullptr, true);
        ASSERT_TRUE(out) << row.name;
        EXPECT_EQ(*out, row.out) << row.name;
    }
}

// Positions are counted in bytes from 1 and name the first byte of the bad sequence, not the byte
// that proves it bad. In "a\xED\xA0\x80" the surrogate shows only at the third byte, yet the
// position is 2, where the sequence starts.
TEST(NormaliseLettering, RefusesBytesThatAreNotUtf8WithTheirPosition) {
    const struct {
        const char* name;
        std::string in;
        std::size_t position;
    } rows[] = {
        {"cut short", "ab\xC3", 3},         {"overlong", "\xC0\x80", 1},
        {"surrogate", "a\xED\xA0\x80", 2},  {"beyond U+10FFFF", "\xF4\x90\x80\x80", 1},
        {"stray continuation", "a\x80", 2}, {"Shift_JIS bytes", "\x93\x8C\x8B\x9E", 1},
    };
    for (const auto& row : rows) {
        std::string error;
        EXPECT_FALSE(NormaliseLettering(row.in, &error)) << row.name;
        // The expected text is built from the same message table, so rewording the message does
        // not break the rows; the position within it still has to match.
        EXPECT_EQ(error, Message(Msg::InvalidUtf8, row.position)) << row.name;
    }
}

// --- characters that are no glyphs --------------------------------------------------------------

std::vector<uint8_t> UnitSquare() {
    // A closed contour through (0,0), (1,0) and (1,1). The layout tests using it look at origins,
    // offsets and status, so its shape does not matter there.
    return NativeBuffer().Contour(P(0, 0)).Line({P(1, 0), P(1, 1), P(0, 0)}).Take();
}

// A source whose faces lack some characters altogether.
class PartialSource : public FakeGlyphSource {
public:
    // The two characters refused here stand for format characters without a glyph. U+200D is not
    // among them: the test below gives it a glyph of zero advance, to show that having a glyph is
    // what decides.
    std::optional<GlyphId> FindGlyph(char32_t code) override {
        if (code == U'\u2066' || code == U'\uFEFF') return std::nullopt;
        return FakeGlyphSource::FindGlyph(code);
    }
};

// Reduces a layout to its origins, so two strings can be compared by placement alone, whatever
// their offsets in the text.
std::vector<std::pair<int32_t, int32_t>> Origins(const GlyphLayout& layout) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const LaidGlyph& g : layout.glyphs) out.emplace_back(g.originX, g.originY);
    return out;
}

TEST(LayOutText, ControlAndFormatCharactersWithoutGlyphNeitherDrawNorAdvance) {
    // The first glyph laid sets the origin of the line and advances add up from there: 'a' has
    // origin 3 and advance 10, so 'b' lands at 13 although its own origin is 0. A blank of advance
    // 5 between them puts 'b' at 18. Offsets count UTF-8 bytes after normalising: U+2066 takes
    // three bytes, which moves 'b' to offset 4, while CR LF has already shrunk to one blank and
    // leaves it at 2.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::size_t> offsets;  // of the glyphs laid, in the text after normalising
        std::vector<int32_t> originX;
    } rows[] = {
        {"control",
         "a\x01"
         "b",
         {0, 2},
         {3, 13}},
        {"delete and C1 controls",
         "a\x7F\xC2\x9B"
         "b",
         {0, 4},
         {3, 13}},
        {"control first sets no origin",
         "\x1B"
         "ab",
         {1, 2},
         {3, 13}},
        {"format character no face has", "a\u2066b", {0, 4}, {3, 13}},
        {"byte order mark at the start", "\uFEFFab", {3, 4}, {3, 13}},
        {"format character a face has is a glyph", "a\u200Db", {0, 1, 4}, {3, 13, 13}},
        {"tab is a blank", "a\tb", {0, 1, 2}, {3, 13, 18}},
        {"crlf is one blank", "a\r\nb", {0, 1, 2}, {3, 13, 18}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new source for each row, since its record of calls is checked at the end and must hold
        // this row's calls only.
        PartialSource source;
        source.Add(U'a', Metrics(3, 20, 10), UnitSquare());
        source.Add(U'b', Metrics(0, 0, 12), UnitSquare());
        source.Add(U' ', Metrics(0, 0, 5));
        source.Add(U'\u200D', Metrics(0, 0, 0));
        const GlyphLayout layout = LayOutText(row.text, source);
        ASSERT_EQ(layout.status, 0) << layout.error;
        std::vector<std::size_t> offsets;
        std::vector<int32_t> originX;
        for (const LaidGlyph& g : layout.glyphs) {
            offsets.push_back(g.offset);
            originX.push_back(g.originX);
            // The 20 comes from 'a', the first glyph; 'b' and the blank have 0 in their own
            // metrics and still sit on the same line.
            EXPECT_EQ(g.originY, 20);
        }
        EXPECT_EQ(offsets, row.offsets);
        EXPECT_EQ(originX, row.originX);
        // Nothing is asked of the source for the characters left out.
        for (const auto& call : source.calls) {
            EXPECT_TRUE(call.code == U'a' || call.code == U'b' || call.code == U' ' ||
                        call.code == U'\u200D')
                << static_cast<uint32_t>(call.code);
        }
    }
}

TEST(LayOutText, InRealFontsBlanksAdvanceAndControlsVanish) {
    auto source = Open("DejaVu Sans", 15);
    ASSERT_TRUE(source);
    const GlyphLayout plain = LayOutText("a b", *source);
    ASSERT_EQ(plain.glyphs.size(), 3u);
    for (const char* same : {"a\tb", "a\r\nb", "a\nb", "a\rb"}) {
        EXPECT_EQ(Origins(LayOutText(same, *source)), Origins(plain)) << same;
    }
    const GlyphLayout joined = LayOutText("ab", *source);
    for (const char* same : {"a\x01"
                             "b",
                             "\x02"
                             "a\x7F"
                             "b\x03"}) {
        const GlyphLayout layout = LayOutText(same, *source);
        EXPECT_EQ(Origins(layout), Origins(joined)) << same;
        // The origins cannot show whether the trailing \x03 advanced, as no glyph follows it; only
        // the end of the line can.
        EXPECT_EQ(layout.endX, joined.endX) << same;
    }
    // A tab traced gives the text of a blank: nothing.
    TraceOptions options;
    EXPECT_EQ(TraceString("a\tb", *source, options).text, TraceString("a b", *source, options).text);
}

// --- horizontal placement -----------------------------------------------------------------------

TEST(LayOutText, HorizontalKeepsWholePixelCellIncrements) {
    // 40 × H at 15 px: the first glyph's black-box origin, then 40 whole-pixel advances.
    auto source = Open("IPAGothic", 15);
    ASSERT_TRUE(source);
    GLYPHMETRICS m{};
    ASSERT_NE(source->GetGlyphOutline(U'H', &m, 0, nullptr), GDI_ERROR);
    const GlyphLayout layout = LayOutText(std::string(40, 'H'), *source);
    ASSERT_EQ(layout.glyphs.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        // The origin offset of the first glyph is counted once and not per glyph. Glyph 39 stands
        // 39 cell increments to the right of it, and the end of the line is one increment further.
        EXPECT_EQ(layout.glyphs[i].originX, m.gmptGlyphOrigin.x + static_cast<int>(i) * m.gmCellIncX);
        EXPECT_EQ(layout.glyphs[i].originY, m.gmptGlyphOrigin.y);
        EXPECT_FALSE(layout.glyphs[i].sideways);
    }
    EXPECT_EQ(layout.endX, m.gmptGlyphOrigin.x + 40 * m.gmCellIncX);
    // The font image's top row is the line's top, the ascender above the baseline.
    EXPECT_EQ(layout.imageTop, m.gmptGlyphOrigin.y + 13);
}

TEST(LayOutText, GlyphsOfFallbackFacesNameTheirFace) {
    auto source = Open("DejaVu Sans", 20);
    ASSERT_TRUE(source);
    const GlyphLayout layout = LayOutText("A漢", *source);
    ASSERT_EQ(layout.glyphs.size(), 2u);
    EXPECT_EQ(layout.glyphs[0].glyph.face, 0);
    EXPECT_NE(layout.glyphs[1].glyph.face, 0);
    const std::optional<FaceInfo> face = source->Face(layout.glyphs[1].glyph.face);
    ASSERT_TRUE(face);
    // Matches both .ttf and .ttc, because which installed font supplies the character depends on
    // the machine.
    EXPECT_NE(face->file.file.find(".tt"), std::string::npos) << face->file.file;
    EXPECT_DOUBLE_EQ(face->pixelSize, 20);
}

// --- vertical lettering -------------------------------------------------------------------------

// The glyph the font's vert feature puts in place of a glyph (itself when it has none), read
// from the substitution table rather than by shaping: the closure of the glyph under a single
// substitution holds the glyph and its substitute.
uint32_t VertForm(hb_face_t* face, uint32_t glyph) {
    hb_set_t* lookups = hb_set_create();
    // HarfBuzz reads the feature list up to HB_TAG_NONE, so the terminator has to stay. The null
    // script and language lists passed below mean every script and language.
    const hb_tag_t features[] = {HB_TAG('v', 'e', 'r', 't'), HB_TAG_NONE};
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, features, lookups);
    uint32_t result = glyph;
    hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
    // Starting from HB_SET_VALUE_INVALID makes hb_set_next return the first member of the set.
    while (hb_set_next(lookups, &lookup)) {
        hb_set_t* closure = hb_set_create();
        hb_set_add(closure, glyph);
        hb_ot_layout_lookup_substitute_closure(face, lookup, closure);
        // With the glyph itself taken out, one remaining member is its substitute. An empty set
        // means the lookup does not cover the glyph, and the result stays as it was.
        hb_set_del(closure, glyph);
        if (hb_set_get_population(closure) == 1) result = hb_set_get_min(closure);
        hb_set_destroy(closure);
    }
    hb_set_destroy(lookups);
    return result;
}

struct Box {
    double left, bottom, right, top;  // pixels, y up
};
Box BoxOf(const LaidGlyph& g) {
    const NativeBox b = NativeOutlineBox(g.outline);
    return {g.originX + b.xMin / 65536.0, g.originY + b.yMin / 65536.0, g.originX + b.xMax / 65536.0,
            g.originY + b.yMax / 65536.0};
}

TEST(LayOutText, VerticalTakesTheFontsVerticalFormsAndStacksDown) {
    if (!std::filesystem::exists(kIpaGothic)) GTEST_SKIP() << "IPAGothic is not installed";
    auto source = Open("IPAGothic", 64);
    ASSERT_TRUE(source);
    // The same string as the UTF-8 literal below, one element per character, so that index i names
    // both a character and its glyph. The two have to be changed together.
    const std::u32string text = U"東京都（港区）ー１";
    const GlyphLayout layout =
        LayOutText("東京都（港区）ー１", *source, {WritingMode::Vertical, 600, {}});
    ASSERT_EQ(layout.status, 0) << layout.error;
    ASSERT_EQ(layout.glyphs.size(), text.size());

    hb_blob_t* blob = hb_blob_create_from_file(kIpaGothic);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    int turned = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        const LaidGlyph& g = layout.glyphs[i];
        hb_codepoint_t nominal = 0;
        ASSERT_TRUE(hb_font_get_nominal_glyph(font, text[i], &nominal));
        EXPECT_EQ(g.glyph, (GlyphId{0, VertForm(face, nominal)}));
        turned += VertForm(face, nominal) != nominal;
        EXPECT_FALSE(g.sideways);  // all of them stand upright in Japanese
    }
    // The brackets and the long vowel mark do have vertical forms in this font.
    EXPECT_EQ(turned, 3);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);

    // One em each, top to bottom from the top, in a column one em wide from X = 0.
    for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        // Cell i spans 600 - 64i down to 600 - 64(i + 1): the first glyph keeps between 600 and
        // 536, the ninth between 88 and 24, and 24 is also the end of the column.
        const Box b = BoxOf(layout.glyphs[i]);
        EXPECT_GE(b.left, 0);
        EXPECT_LE(b.right, 64);
        EXPECT_LE(b.top, 600 - 64.0 * static_cast<double>(i));
        EXPECT_GE(b.bottom, 600 - 64.0 * static_cast<double>(i + 1));
        if (i > 0) {
            EXPECT_LE(b.top, BoxOf(layout.glyphs[i - 1]).bottom);
        }
    }
    EXPECT_EQ(layout.imageTop, 600);
    EXPECT_EQ(layout.endY, 600 - 64 * static_cast<int>(text.size()));
}

TEST(LayOutText, VerticalTurnsLatinSidewaysAndKeepsItInTheColumn) {
    auto source = Open("IPAGothic", 64);
    ASSERT_TRUE(source);
    const GlyphLayout vertical = LayOutText("東Ay1", *source, {WritingMode::Vertical, 400, {}});
    // The same string at the same size laid horizontally supplies the upright boxes to compare
    // with, index by index.
    const GlyphLayout horizontal = LayOutText("東Ay1", *source);
    ASSERT_EQ(vertical.status, 0) << vertical.error;
    ASSERT_EQ(vertical.glyphs.size(), 4u);
    EXPECT_FALSE(vertical.glyphs[0].sideways);
    double previousBottom = BoxOf(vertical.glyphs[0]).bottom;
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        const LaidGlyph& g = vertical.glyphs[i];
        EXPECT_TRUE(g.sideways);
        // Turned clockwise: the width of the upright letter is now its height, and its top
        // faces right.
        const Box turned = BoxOf(g);
        const Box upright = BoxOf(horizontal.glyphs[i]);
        EXPECT_NEAR(turned.top - turned.bottom, upright.right - upright.left, 1e-6);
        EXPECT_NEAR(turned.right - turned.left, upright.top - upright.bottom, 1e-6);
        EXPECT_GE(turned.left, 0);
        EXPECT_LE(turned.right, 64);
        EXPECT_LE(turned.top, previousBottom + 1);  // whole-pixel origins may touch
        previousBottom = turned.bottom;
    }
    // 'y' reaches below the baseline: turned, its descender points left of the baseline.
    const Box y = BoxOf(vertical.glyphs[2]);
    EXPECT_LT(y.left, vertical.glyphs[2].originX);
}

TEST(LayOutText, VerticalWithoutVerticalMetricsUsesTheEmBox) {
    // DejaVu Sans has no vhea/vmtx: an upright glyph advances one em.
    auto source = Open("DejaVu Sans", 64);
    ASSERT_TRUE(source);
    // A precondition of the test: a character that is turned sideways would not exercise the
    // upright advance at all.
    ASSERT_EQ(OrientationOf(U'©'), VerticalOrientation::Upright);
    const GlyphLayout layout = LayOutText("©©©", *source, {WritingMode::Vertical, 300, {}});
    ASSERT_EQ(layout.status, 0) << layout.error;
    ASSERT_EQ(layout.glyphs.size(), 3u);
    // Face 0 is the requested font. A glyph from a fallback face could bring vertical metrics of
    // its own and hide the em-box rule.
    EXPECT_EQ(layout.glyphs[0].glyph.face, 0);
    EXPECT_EQ(layout.glyphs[1].originY - layout.glyphs[2].originY, 64);
    EXPECT_EQ(layout.glyphs[0].originY - layout.glyphs[1].originY, 64);
    EXPECT_EQ(layout.endY, 300 - 3 * 64);
    // The glyph is centred on the column's centre line.
    const Box b = BoxOf(layout.glyphs[0]);
    // The column is one em wide, so its centre is at 64 / 2 = 32; the tolerance of a pixel leaves
    // room for whole-pixel origins.
    EXPECT_NEAR((b.left + b.right) / 2, 32, 1.0);
}

TEST(LayOutText, VerticalOffIsTheHorizontalPlacement) {
    auto source = Open("IPAGothic", 20);
    ASSERT_TRUE(source);
    const char* text = "東京都（港区）ー１ No.1";
    // The 500 is a column top and must have no effect in horizontal mode.
    EXPECT_EQ(Origins(LayOutText(text, *source, {WritingMode::Horizontal, 500, {}})),
              Origins(LayOutText(text, *source)));
}

TEST(LayOutText, VerticalNeedsFontFiles) {
    FakeGlyphSource source;
    // The source does have the glyph, so the refusal below can only come from the writing mode.
    source.Add(U'a', Metrics(0, 0, 1), UnitSquare());
    const GlyphLayout layout = LayOutText("a", source, {WritingMode::Vertical, 100, {}});
    EXPECT_EQ(layout.status, 1);
    EXPECT_FALSE(layout.error.empty());
    EXPECT_TRUE(layout.glyphs.empty());
}

// The bound on a run's work: characters are counted (not bytes), and a string beyond the
// bound is refused before a single glyph is looked up.
TEST(LayOutText, StringBeyondTheBoundIsRefusedBeforeAnyLookUp) {
    FakeGlyphSource source;
    source.Add(U'a', Metrics(0, 0, 1), UnitSquare());
    source.Add(U'あ', Metrics(0, 0, 1), UnitSquare());
    // One short of the bound, so that the last character reaches it exactly. At 20000 characters
    // the string is 19999 + 3 = 20002 bytes, and a count of bytes would refuse it.
    std::string most(kMostLetteringCharacters - 1, 'a');
    most += "あ";  // three bytes, one character
    const GlyphLayout laid = LayOutText(most, source);
    EXPECT_EQ(laid.status, 0) << laid.error;
    EXPECT_EQ(laid.glyphs.size(), kMostLetteringCharacters);

    struct CountingSource : FakeGlyphSource {
        std::optional<GlyphId> FindGlyph(char32_t code) override {
            ++lookUps;
            return FakeGlyphSource::FindGlyph(code);
        }
        int lookUps = 0;
    } counting;
    const GlyphLayout refused = LayOutText(most + "a", counting);
    EXPECT_EQ(refused.status, 1);
    // Spelled out, unlike the UTF-8 messages above, so a change of the bound or of the wording has
    // to be made here too.
    EXPECT_EQ(refused.error, "文字列が長すぎます (20000 文字まで)");
    EXPECT_TRUE(refused.glyphs.empty());
    EXPECT_EQ(counting.lookUps, 0);
}

// --- the outline as a path ----------------------------------------------------------------------

class Recorder final : public OutlineVisitor {
public:
    void MoveTo(double x, double y) override { Add("M", x, y); }
    void LineTo(double x, double y) override { Add("L", x, y); }
    // The empty letter makes the end point follow its control point in one step, as in " Q2,2
    // 3,2".
    void QuadTo(double cx, double cy, double x, double y) override {
        Add("Q", cx, cy);
        Add("", x, y);
    }
    void Close() override { steps += " Z"; }
    std::string steps;

private:
    void Add(const char* what, double x, double y) {
        char buf[64];
        // %g drops trailing zeros, so whole coordinates read as plain integers in the expected
        // strings.
        std::snprintf(buf, sizeof buf, " %s%g,%g", what, x, y);
        steps += buf;
    }
};

TEST(VisitNativeOutline, SplinesBecomeQuadraticPiecesWithImpliedMidpoints) {
    // Between the controls (2,2) and (4,2) lies the implied point (3,2), so the first spline
    // becomes two quadratics, the second ending at (6,0). A spline of a single point has no
    // control point and comes out as a line to (3,-1).
    const std::vector<uint8_t> outline = NativeBuffer()
                                             .Contour(P(0, 0))
                                             .Line({P(0, 2)})
                                             .Spline({P(2, 2), P(4, 2), P(6, 0)})
                                             .Spline({P(3, -1)})
                                             .Contour(P(10, 10))
                                             .Line({P(11, 10), P(11, 11)})
                                             .Take();
    Recorder r;
    EXPECT_TRUE(VisitNativeOutline(outline, r));
    EXPECT_EQ(r.steps,
              " M0,0 L0,2 Q2,2 3,2 Q4,2 6,0 L3,-1 Z"
              " M10,10 L11,10 L11,11 Z");
    // A damaged buffer stops the walk and says so.
    std::vector<uint8_t> cut(outline.begin(), outline.begin() + 30);
    // The front of the buffer now claims the size of the whole outline while only 30 bytes are
    // there, so the walk has to notice that the claimed length runs past the end.
    cut[0] = static_cast<uint8_t>(outline.size());
    Recorder damaged;
    EXPECT_FALSE(VisitNativeOutline(cut, damaged));
}

}  // namespace
}  // namespace tracemill
