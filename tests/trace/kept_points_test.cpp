// The points the tracer keeps beside its text must be what reading the text gives, to the last
// bit: the program is made from them in place of the text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native_buffer.h"
#include "nc/nc_program.h"
#include "platform/font_files.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

using testing::NativeBuffer;
using testing::P;

// Bit for bit, the marks included: a point that reads back one unit in the last place off
// would move the program's centring and its changed-only comparisons.
::testing::AssertionResult SameBits(const TextPoints& kept, const TextPoints& read) {
    if (kept.size() != read.size())
        return ::testing::AssertionFailure()
               << kept.size() << " points kept, " << read.size() << " read";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (std::memcmp(&kept[i], &read[i], sizeof kept[i]) != 0)
            return ::testing::AssertionFailure()
                   << "point " << i << ": kept " << kept[i].x << " " << kept[i].y << ", read "
                   << read[i].x << " " << read[i].y;
    }
    return ::testing::AssertionSuccess();
}

struct FontCase {
    const char* name;
    const char* family;
    double pixels;
    const char* text;
};

struct ModeCase {
    const char* name;
    CurveMode mode;
    int divisions;
    double tolerance;
};

struct PlateCase {
    const char* name;
    PlateOptions plate;
};

PlateOptions Turned() {
    PlateOptions p;
    p.rotate = 33.3;
    return p;
}
PlateOptions OnAnArc() {
    PlateOptions p;
    p.arcRadius = 170.7;
    return p;
}
PlateOptions ScaledMirrored() {
    PlateOptions p;
    p.height = 9.87;
    p.mirror = true;
    return p;
}

// Fonts of quadratic and cubic outlines, sizes from a pixel (coordinates of a few decimals) to
// large; plates that turn and scale the outlines, so that the general form writes fifteen
// digits that no binary fraction has.
TEST(KeptPoints, AreWhatReadingTheTextGives) {
    const FontCase fonts[] = {
        {"ipagothic 64", "IPAGothic", 64, "東京タワー Tokyo 0123 あいう"},
        {"ipagothic 1", "IPAGothic", 1, "東Ag"},
        {"cantarell 13.3", "Cantarell", 13.3, "Sphinx of quartz, judge my vow"},
        {"dejavu 200", "DejaVu Sans", 200, "@&%Qg"},
    };
    const ModeCase modes[] = {
        {"two points", CurveMode::TwoPoint, 5, 0.01},
        {"three points", CurveMode::ThreePoint, 5, 0.01},
        {"one division", CurveMode::MultiPoint, 1, 0.01},
        {"seven divisions", CurveMode::MultiPoint, 7, 0.01},
        {"tolerance", CurveMode::Tolerance, 5, 0.01},
        {"fine tolerance", CurveMode::Tolerance, 5, 0.0007},
    };
    const PlateCase plates[] = {
        {"plain", PlateOptions{}},
        {"turned", Turned()},
        {"on an arc", OnAnArc()},
        {"scaled and mirrored", ScaledMirrored()},
    };
    for (const FontCase& font : fonts) {
        FontRequest request;
        request.family = font.family;
        request.pixelSize = font.pixels;
        std::string error;
        const std::unique_ptr<GlyphSource> source = OpenGlyphSource(request, true, &error);
        ASSERT_TRUE(source) << error;
        for (const ModeCase& mode : modes) {
            for (const PlateCase& plate : plates) {
                SCOPED_TRACE(std::string(font.name) + ", " + mode.name + ", " + plate.name);
                LayoutOptions layout;
                layout.fine = WithinTolerance(mode.mode);
                layout.plate = plate.plate;
                TraceOptions options;
                options.mode = mode.mode;
                options.divisions = mode.divisions;
                options.tolerance = mode.tolerance;
                options.keepPoints = true;
                const TraceResult traced = TraceLayout(LayOutText(font.text, *source, layout), options);
                ASSERT_EQ(traced.status, 0) << traced.error;
                const std::optional<TextPoints> read = ReadTextPoints(traced.text);
                ASSERT_TRUE(read);
                ASSERT_TRUE(traced.points);
                EXPECT_TRUE(SameBits(*traced.points, *read));
            }
        }
    }
}

// What the tracer cannot vouch for is left to reading the text.
TEST(KeptPoints, AreLeftOutWhereTheTextMustBeRead) {
    GlyphLayout layout;
    const auto glyph = [](std::vector<uint8_t> outline, int32_t x) {
        LaidGlyph g;
        g.outline = std::move(outline);
        g.originX = x;
        return g;
    };
    const struct {
        const char* name;
        std::vector<LaidGlyph> glyphs;
        CurveMode mode;
    } rows[] = {
        // Its lines carry the arcs' centres, which the program reads from them.
        {"arc mode",
         {glyph(NativeBuffer().Contour(P(0, 0)).Line({P(10, 0), P(10, 10)}).Take(), 0)},
         CurveMode::Arc},
        // Two empty lines in a row: the reader refuses the second.
        {"a contour of no line",
         {glyph(NativeBuffer().Contour(P(0, 0)).Line({P(10, 0), P(0, 0)}).Take(), 0),
          glyph(NativeBuffer().Contour(P(5, 5)).Take(), 20)},
         CurveMode::MultiPoint},
        // Below 1E-4 the general form has an exponent, which is left to a reader.
        {"a coordinate in the exponent form",
         {glyph(NativeBuffer().Contour(P(1.0 / 65536, 0)).Line({P(10, 0), P(10, 10)}).Take(), 0)},
         CurveMode::TwoPoint},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        layout.glyphs = row.glyphs;
        TraceOptions options;
        options.mode = row.mode;
        options.keepPoints = true;
        const TraceResult traced = TraceLayout(layout, options);
        ASSERT_EQ(traced.status, 0) << traced.error;
        EXPECT_FALSE(traced.points);
    }
}

}  // namespace
}  // namespace tracemill
