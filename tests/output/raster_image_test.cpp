#include "output/raster_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../trace/native_buffer.h"

namespace tracemill {
namespace {

using testing::NativeBuffer;
using testing::P;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

uint32_t Le(const std::string& bytes, std::size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// A 3 x 2 picture: the rows are written bottom first, three bytes a pixel in blue, green, red
// order, each row padded to four bytes, and the header says 96 dots per inch.
TEST(BmpBytes, RowsBottomFirstPaddedWithTheResolutionOf96Dpi) {
    RgbImage image(3, 2);
    image.View().Row(0)[0] = PixelOf(0x0000FF);  // red, top left
    image.View().Row(1)[2] = PixelOf(0xFF0000);  // blue, bottom right
    const std::string bytes = BmpBytes(image);
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Le(bytes, 2, 4), bytes.size());
    EXPECT_EQ(Le(bytes, 10, 4), 54u);
    EXPECT_EQ(Le(bytes, 18, 4), 3u);
    EXPECT_EQ(Le(bytes, 22, 4), 2u);
    EXPECT_EQ(Le(bytes, 28, 2), 24u);
    EXPECT_EQ(Le(bytes, 34, 4), 24u);
    EXPECT_EQ(Le(bytes, 38, 4), 3780u);
    const std::string bottom = bytes.substr(54, 12);
    const std::string top = bytes.substr(66, 12);
    EXPECT_EQ(bottom, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(top, std::string("\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00", 12));
}

// A glyph of two nested squares wound alike, and one of a square with its hole wound against it:
// nonzero filling inks the whole of the first and leaves the second's hole blank. The glyph
// stands where the coordinate text puts it: image row = imageTop - Y.
TEST(DrawLayout, FillsEachGlyphNonzeroWhereTheTraceFindsIt) {
    const auto square = [](NativeBuffer& b, double x0, double y0, double side, bool clockwise) {
        if (clockwise)
            b.Contour(P(x0, y0)).Line({P(x0, y0 + side), P(x0 + side, y0 + side), P(x0 + side, y0)});
        else
            b.Contour(P(x0, y0)).Line({P(x0 + side, y0), P(x0 + side, y0 + side), P(x0, y0 + side)});
    };
    NativeBuffer nested, holed;
    square(nested, 0, 0, 20, true);
    square(nested, 5, 5, 10, true);
    square(holed, 0, 0, 20, true);
    square(holed, 5, 5, 10, false);
    GlyphLayout layout;
    layout.imageTop = 30;
    for (auto [outline, x] : {std::pair{nested.Take(), 2}, std::pair{holed.Take(), 30}}) {
        LaidGlyph& glyph = layout.glyphs.emplace_back();
        glyph.outline = outline;
        glyph.originX = x;
        glyph.originY = 4;
    }
    RgbImage image(60, 40);
    DrawLayout(image.View(), layout, 0x000000, 0xFFFFFF);
    // First glyph: x 2..22, image rows 30-24 = 6 .. 26.
    EXPECT_EQ(image.Row(16)[12], kBlack);
    EXPECT_EQ(image.Row(7)[3], kBlack);
    EXPECT_EQ(image.Row(5)[12], kWhite);
    EXPECT_EQ(image.Row(16)[1], kWhite);
    EXPECT_EQ(image.Row(27)[12], kWhite);
    // Second glyph: its hole (x 35..45, rows 11..21) stays blank, its rim is inked.
    EXPECT_EQ(image.Row(16)[40], kWhite);
    EXPECT_EQ(image.Row(16)[32], kBlack);
    EXPECT_EQ(image.Row(16)[23], kWhite);
}

// A single-stroke font's glyph (each contour out along a stroke and back) has no area to fill:
// it is drawn as lines two pixels wide along its strokes, where the trace finds them.
TEST(DrawLayout, DrawsASingleStrokeGlyphAlongItsStrokes) {
    NativeBuffer strokes;
    strokes.Contour(P(0, 20)).Line({P(0, 0), P(10, 0), P(0, 0)});  // an L, out and back
    GlyphLayout layout;
    layout.imageTop = 30;
    LaidGlyph& glyph = layout.glyphs.emplace_back();
    glyph.outline = strokes.Take();
    glyph.originX = 5;
    glyph.originY = 4;
    RgbImage image(40, 40);
    DrawLayout(image.View(), layout, 0x000000, 0xFFFFFF);
    // The upright: x 5, rows 30-24 = 6 .. 26; the foot: row 26, x 5 .. 15.
    int inked = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            if (image.Row(y)[x] != kBlack) continue;
            ++inked;
            const bool nearUpright = std::abs(x - 5) <= 1 && y >= 5 && y <= 27;
            const bool nearFoot = std::abs(y - 26) <= 1 && x >= 4 && x <= 16;
            EXPECT_TRUE(nearUpright || nearFoot) << x << "," << y;
        }
    EXPECT_EQ(image.Row(16)[5], kBlack);
    EXPECT_EQ(image.Row(26)[10], kBlack);
    EXPECT_GE(inked, 2 * (20 + 10));
}

// Steps far beyond every edge draw only what falls within the image, and a thin line has both
// of its ends; the wide pen's round ends reach half its width beyond them.
TEST(DrawPenLines, DrawsTheVisiblePartOfLinesFarOutside) {
    struct Case {
        const char* name;
        int width;
        std::vector<PenStep> steps;
        std::vector<std::pair<int, int>> inked;
        std::vector<std::pair<int, int>> blank;
    };
    const std::vector<Case> cases = {
        {"thin, both ends", 1, {{2, 3, false}, {8, 3, true}}, {{2, 3}, {8, 3}}, {{1, 3}, {9, 3}}},
        {"thin, across from far away",
         0,
         {{-2000000000, 5, false}, {2000000000, 5, true}},
         {{0, 5}, {19, 5}},
         {{0, 4}, {0, 6}}},
        {"thin, far outside", 1, {{-500, -500, false}, {-100, -400, true}}, {}, {{0, 0}}},
        {"wide, round ends",
         4,
         {{5, 5, false}, {12, 5, true}},
         {{3, 5}, {13, 4}, {8, 3}},
         {{2, 5}, {8, 1}}},
        {"wide, from far away",
         6,
         {{-100000000, 10, false}, {100000000, 10, true}},
         {{0, 7}, {19, 12}},
         {{0, 6}, {19, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage image(20, 15);
        DrawPenLines(image.View(), c.steps, 0x000000, c.width);
        for (auto [x, y] : c.inked) EXPECT_EQ(image.Row(y)[x], kBlack) << x << "," << y;
        for (auto [x, y] : c.blank) EXPECT_EQ(image.Row(y)[x], kWhite) << x << "," << y;
    }
}

}  // namespace
}  // namespace tracemill
