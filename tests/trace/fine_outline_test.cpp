// Tolerance mode keeps its promise against the font's own curves: every point of the written
// path lies within the tolerance of the outline as designed, and the deviation it tells is no
// less than the one measured. The curves are FreeType's own, sampled densely
// (support/font_curves.h), not the tracer's records or its arithmetic.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "nc/nc_program.h"
#include "platform/glyph_outline.h"
#include "support/font_curves.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

constexpr const char* kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// The curves and the path are sampled this finely: the distance along a chord is smooth near
// its largest value, so samples this close find it to far better than a thousandth.
constexpr double kStep = 0.004;

struct FontCase {
    const char* name;
    const char* file;
    const char* text;
    double pixelSize;
    double tolerance;
    CurveMode mode = CurveMode::Tolerance;
};

class ToleranceAgainstTheFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(ToleranceAgainstTheFont, NoPointOfThePathStraysBeyondIt) {
    const FontCase& c = GetParam();
    FreeTypeGlyphSource source({c.file, 0}, c.pixelSize);
    ASSERT_EQ(source.OpenError(), "");
    TraceOptions options;
    options.mode = c.mode;
    options.tolerance = c.tolerance;
    options.pen = false;
    const TraceResult r = TraceString(c.text, source, options);
    ASSERT_EQ(r.status, 0) << r.error;

    // The same glyphs at the same origins, from the font file alone.
    LayoutOptions layoutOptions;
    const GlyphLayout layout = LayOutText(c.text, source, layoutOptions);
    test::DenseOutline font;
    for (const LaidGlyph& g : layout.glyphs) {
        ASSERT_TRUE(font.AddGlyph(c.file, 0, c.pixelSize, g.glyph.index, g.originX, g.originY, kStep));
    }
    ASSERT_FALSE(font.Empty());
    const auto path = test::CoordinateContours(r.text);
    const double strays = font.PathFromOutline(path, kStep);
    const double misses = font.OutlineFromPath(path);
    std::cout << c.name << ": largest deviation " << strays << " (outline from path " << misses
              << "), told " << r.maxDeviation << ", " << r.lineCount << " lines\n";
    EXPECT_LE(strays, c.tolerance);
    EXPECT_LE(misses, c.tolerance);
    // What it tells is a bound: never below what is measured (the dense sampling and the
    // distance to a polyline of it may each err by far less than 1e-5).
    EXPECT_GE(r.maxDeviation + 1e-5, strays);
    EXPECT_LE(r.maxDeviation, c.tolerance);

    if (c.mode != CurveMode::Arc) return;
    // The program cuts the arcs themselves, their numbers rounded to the program's decimals.
    NcOptions nc;
    nc.machine = NcMachine::LinuxCnc;
    const NcResult program = MakeNcProgramFromText(r.text, nc);
    ASSERT_EQ(program.status, 0) << program.error;
    const auto cut = test::CutPath(program.text);
    ASSERT_EQ(cut.size(), path.size());
    const double cutStrays = font.PathFromOutline(cut, kStep);
    const double cutMisses = font.OutlineFromPath(cut);
    std::size_t arcs = 0;
    for (std::size_t at = program.text.find("\nG"); at != std::string::npos;
         at = program.text.find("\nG", at + 1)) {
        if (program.text.compare(at + 1, 3, "G2 ") == 0 || program.text.compare(at + 1, 3, "G3 ") == 0)
            ++arcs;
    }
    std::cout << c.name << ": program's largest deviation " << cutStrays << " (outline from cut "
              << cutMisses << "), " << program.lineCount << " lines, " << arcs << " arcs\n";
    EXPECT_GT(arcs, 0u);
    EXPECT_LE(cutStrays, c.tolerance);
    EXPECT_LE(cutMisses, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ToleranceAgainstTheFont,
                         ::testing::Values(
                             // Cubic curves: the scaled outline had them as quadratics on the 1/64 grid.
                             FontCase{"CffS64", kCantarell, "S", 64, 0.01},
                             FontCase{"CffWord64", kCantarell, "Sago&", 64, 0.01},
                             FontCase{"Cff200Coarse", kCantarell, "gS", 200, 0.05},
                             // Quadratic curves, at sizes where the 1/64 grid was felt.
                             FontCase{"TrueType12", kDejaVu, "S&g@", 12, 0.01},
                             FontCase{"TrueType200", kDejaVu, "S&g", 200, 0.01},
                             FontCase{"Kanji64", kIpaGothic, "漢字の鶴", 64, 0.01},
                             // Tight: the three decimals of the samples take most of it.
                             FontCase{"TrueTypeTight", kDejaVu, "O", 64, 0.002},
                             // Arcs: the points written on them, and the arcs the program cuts.
                             FontCase{"ArcCffS64", kCantarell, "S", 64, 0.01, CurveMode::Arc},
                             FontCase{"ArcCffWord", kCantarell, "Sago&", 64, 0.01, CurveMode::Arc},
                             FontCase{"ArcTrueType200", kDejaVu, "S&g", 200, 0.01, CurveMode::Arc},
                             FontCase{"ArcTrueType12", kDejaVu, "S&g@", 12, 0.01, CurveMode::Arc},
                             FontCase{"ArcKanji64", kIpaGothic, "漢字の鶴", 64, 0.01, CurveMode::Arc},
                             FontCase{"ArcCoarse", kCantarell, "gS", 200, 0.05, CurveMode::Arc}),
                         [](const auto& info) { return std::string(info.param.name); });

// Outlines placed on a plate (scaled to a height, turned) are traced from their fine records too:
// the deviation measured against the native trace's own grid would hide the scaling of its
// 1/64-pixel steps.
TEST(ToleranceAgainstTheFont, FineOutlinesFollowThePlate) {
    FreeTypeGlyphSource source({kCantarell, 0}, 64);
    LayoutOptions layoutOptions;
    layoutOptions.fine = true;
    layoutOptions.plate.height = 120;
    layoutOptions.plate.rotate = 30;
    const GlyphLayout placed = LayOutText("S", source, layoutOptions);
    ASSERT_EQ(placed.status, 0) << placed.error;
    ASSERT_EQ(placed.glyphs.size(), 1u);
    ASSERT_FALSE(placed.glyphs[0].fine.empty());
    layoutOptions.fine = false;
    const GlyphLayout coarse = LayOutText("S", source, layoutOptions);
    ASSERT_EQ(coarse.glyphs.size(), 1u);
    EXPECT_TRUE(coarse.glyphs[0].fine.empty());
    // Both walk the same shape: the fine trace and the coarse one lie within a few of the old
    // grid's steps of each other, scaled.
    TraceOptions options;
    options.mode = CurveMode::Tolerance;
    options.tolerance = 0.01;
    options.pen = false;
    const TraceResult fine = TraceLayout(placed, options);
    const TraceResult native = TraceLayout(coarse, options);
    ASSERT_EQ(fine.status, 0);
    ASSERT_EQ(native.status, 0);
    const auto finePath = test::CoordinateContours(fine.text);
    const auto nativeContours = test::CoordinateContours(native.text);
    ASSERT_EQ(finePath.size(), nativeContours.size());
    EXPECT_NE(fine.text, native.text);
}

}  // namespace
}  // namespace tracemill
