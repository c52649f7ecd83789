#include "platform/hershey_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "nc/toolpath.h"
#include "ops/axis_operation.h"
#include "output/contour_files.h"
#include "platform/messages.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

constexpr const char* kFutural = "/usr/share/hershey-fonts/futural.jhf";

// A blank and two glyphs in the file format: "!" as a bar and a dot, '"' as a bar wrapped onto
// a second line the way the original tapes wrap.
const std::string kSmallFont =
    "12345  1JZ\n"
    "12345  6MWRFRT RRYRZ\n"
    "12345  4JZNF\n"
    "NMVM\n";

// The centreline engraving the program makes of a layout: traced to the coordinate text and
// made from its contours.
Toolpath Engraved(const GlyphLayout& layout, double depth) {
    TraceOptions trace;
    trace.imageHeight = 100;
    const TraceResult traced = TraceLayout(layout, trace);
    EXPECT_EQ(traced.status, 0) << traced.error;
    const ContourReadResult read = ReadContours(traced.text);
    EXPECT_EQ(read.error, "");
    OperationOptions options;
    options.operation = Operation::Centreline;
    options.depth = depth;
    const OperationResult made = MakeAxisOperation(read.contours, options);
    EXPECT_EQ(made.status, 0) << made.error;
    return made.path;
}

TEST(HersheyFont, ReadsGlyphsStrokesAndWrappedLines) {
    HersheyFont font;
    std::string error;
    ASSERT_TRUE(ParseHersheyFont(kSmallFont, font, &error)) << error;
    ASSERT_EQ(font.glyphs.size(), 3u);
    EXPECT_TRUE(font.glyphs[0].strokes.empty());
    EXPECT_EQ(font.glyphs[0].left, -8);
    EXPECT_EQ(font.glyphs[0].right, 8);
    ASSERT_EQ(font.glyphs[1].strokes.size(), 2u);
    EXPECT_EQ(font.glyphs[1].strokes[0], (std::vector<std::pair<int, int>>{{0, -12}, {0, 2}}));
    EXPECT_EQ(font.glyphs[1].strokes[1], (std::vector<std::pair<int, int>>{{0, 7}, {0, 8}}));
    ASSERT_EQ(font.glyphs[2].strokes.size(), 1u);
    EXPECT_EQ(font.glyphs[2].strokes[0],
              (std::vector<std::pair<int, int>>{{-4, -12}, {-4, -5}, {4, -5}}));
}

TEST(HersheyFont, RefusesWhatIsNotOne) {
    struct Row {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Row> rows{
        {"letters for a count", "12345 xx JZ\n",
         Message(Msg::StrokeFontLineInvalid, std::filesystem::path(""), 1)},
        {"pairs missing", "12345  1JZ\n12345  9MWRFRT\n",
         Message(Msg::StrokeFontLineInvalid, std::filesystem::path(""), 2)},
        {"nothing in it", "\n\n", Message(Msg::StrokeFontEmpty, std::filesystem::path(""))},
    };
    for (const Row& row : rows) {
        HersheyFont font;
        std::string error;
        EXPECT_FALSE(ParseHersheyFont(row.text, font, &error)) << row.name;
        EXPECT_EQ(error, row.message) << row.name;
    }
    HersheyFont font;
    std::string error;
    EXPECT_FALSE(ReadHersheyFont("/nonexistent/font.jhf", font, &error));
    EXPECT_EQ(error, Message(Msg::FontFileNotOpened, std::filesystem::path("/nonexistent/font.jhf")));
    EXPECT_TRUE(IsHersheyFontFile("/usr/share/hershey-fonts/FUTURAL.JHF"));
    EXPECT_FALSE(IsHersheyFontFile("/usr/share/fonts/a.ttf"));
}

// The strokes go through the layout like any font's outlines, and the operations engrave them
// as they stand: one pass along each stroke at the depth, at the layout's place and the size's
// scale (32 units of the font to the pixel size).
TEST(HersheyFont, StrokesAreEngravedAsTheyStand) {
    HersheyFont font;
    std::string error;
    ASSERT_TRUE(ParseHersheyFont(kSmallFont, font, &error)) << error;
    HersheyGlyphSource source(font, 64);
    const GlyphLayout layout = LayOutText("\" \"", source);
    ASSERT_EQ(layout.status, 0) << layout.error;
    ASSERT_EQ(layout.glyphs.size(), 3u);
    const Toolpath path = Engraved(layout, 0.25);
    // Two glyphs, one stroke each: a plunge at one end and two feeds along it, at the depth.
    std::vector<std::vector<std::pair<double, double>>> passes;
    for (const PathMove& m : path.moves) {
        if (m.kind == PathMoveKind::Plunge) passes.emplace_back();
        if (m.kind == PathMoveKind::Plunge || m.kind == PathMoveKind::Feed) {
            EXPECT_DOUBLE_EQ(m.z, -0.25);
            passes.back().emplace_back(m.x, m.y);
        }
    }
    ASSERT_EQ(passes.size(), 2u);
    // The stroke from (-4, -12) by (-4, -5) to (4, -5), in units from the glyph's left edge
    // (-8) and above its baseline (9, y down), at 64 / 32 pixels to the unit.
    const double s = 64.0 / 32;
    for (std::size_t k = 0; k < 2; ++k) {
        const LaidGlyph& g = layout.glyphs[2 * k];
        std::vector<std::pair<double, double>> stroke{{g.originX + 4 * s, g.originY + 21 * s},
                                                      {g.originX + 4 * s, g.originY + 14 * s},
                                                      {g.originX + 12 * s, g.originY + 14 * s}};
        if (passes[k].front() != stroke.front()) std::reverse(stroke.begin(), stroke.end());
        EXPECT_EQ(passes[k], stroke) << "glyph " << k;
    }
    // The second glyph stands two advances (16 units each) further on.
    EXPECT_NEAR(layout.glyphs[2].originX - layout.glyphs[0].originX, 2 * 16 * s, 1);
    // The coordinate text and the outline image see the same strokes (out and back).
    TraceOptions trace;
    trace.imageHeight = 100;
    const TraceResult traced = TraceLayout(layout, trace);
    EXPECT_EQ(traced.status, 0) << traced.error;
    // Each stroke's contour: out and back (4 points) and the point it closes on, and the line
    // that ends the contour.
    EXPECT_EQ(traced.lineCount, 2u * (4 + 1 + 1));
}

TEST(HersheyFont, CharacterOutsideTheSetIsNamed) {
    HersheyFont font;
    std::string error;
    ASSERT_TRUE(ParseHersheyFont(kSmallFont, font, &error));
    HersheyGlyphSource source(font, 32);
    const GlyphLayout layout = LayOutText("!字", source);
    EXPECT_EQ(layout.status, 1);
    EXPECT_NE(layout.error.find("U+5B57"), std::string::npos) << layout.error;
    EXPECT_NE(layout.error.find(Message(Msg::NotInStrokeFont)), std::string::npos) << layout.error;
}

TEST(HersheyFont, LatinSetOfTheSystemEngravesEveryPrintableCharacter) {
    if (!std::filesystem::exists(kFutural)) GTEST_SKIP() << kFutural << " is not installed";
    HersheyFont font;
    std::string error;
    ASSERT_TRUE(ReadHersheyFont(kFutural, font, &error)) << error;
    ASSERT_GE(font.glyphs.size(), 95u);
    HersheyGlyphSource source(font, 48);
    std::string all;
    for (char c = ' '; c <= '~'; ++c) all += c;
    const GlyphLayout layout = LayOutText(all, source);
    ASSERT_EQ(layout.status, 0) << layout.error;
    const Toolpath path = Engraved(layout, 0.1);
    std::size_t strokes = 0;
    for (std::size_t k = 0; k < all.size(); ++k) strokes += font.glyphs[k].strokes.size();
    std::size_t plunges = 0;
    for (const PathMove& m : path.moves) plunges += m.kind == PathMoveKind::Plunge;
    // One plunge per stroke at most (strokes that meet end to end run on without one).
    EXPECT_LE(plunges, strokes);
    EXPECT_GE(plunges, strokes / 2);
}

}  // namespace
}  // namespace tracemill
