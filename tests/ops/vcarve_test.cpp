#include "ops/vcarve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ops/vbit_sweep.h"
#include "platform/glyph_outline.h"
#include "trace/glyph_layout.h"
#include "trace/native_buffer.h"
#include "trace/tracer.h"
#include "ops/axis_operation.h"

namespace tracemill {
namespace {

using testing::CarveComparison;
using testing::Grid;

constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
constexpr const char* kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr double kCell = 0.02;            // grid step in pixels
constexpr double kOutsideAllowed = 0.02;  // beyond the letter, at 64 pixels

class FreeTypeLibrary {
public:
    FreeTypeLibrary() { FT_Init_FreeType(&lib_); }
    ~FreeTypeLibrary() { FT_Done_FreeType(lib_); }
    FT_Library Get() const { return lib_; }

private:
    FT_Library lib_ = nullptr;
};

// The carved surface of one letter against the letter itself, over the letter's box and a
// margin wide enough for any overcut to show.
CarveComparison Carve(const Toolpath& path, double angle, double tip, FT_Library lib,
                      const FT_Outline& outline, std::string* fault) {
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    Grid grid(box.xMin / 64.0 - 1, box.yMin / 64.0 - 1, box.xMax / 64.0 + 1, box.yMax / 64.0 + 1, kCell);
    testing::SweepVBit(path, angle, tip, grid, fault);
    const auto cover = testing::RasteriseOutline(lib, outline, grid);
    return testing::CompareCarving(grid, cover, kOutsideAllowed);
}

struct FontCase {
    const char* name;
    const char* file;
    int faceIndex;
    const char* text;
    double angle;
    double tip;
    double maxDepth;  // 0: none
};

class VCarveFontTest : public ::testing::TestWithParam<FontCase> {};

// Every glyph of the text, laid out at 64 pixels, carved on its own and compared with its
// outline straight from the font file.
TEST_P(VCarveFontTest, CarvesTheLetterAndNothingElse) {
    const FontCase& c = GetParam();
    FreeTypeGlyphSource source({c.file, c.faceIndex}, 64);
    ASSERT_TRUE(source.OpenError().empty()) << source.OpenError();
    const GlyphLayout layout = LayOutText(c.text, source);
    ASSERT_EQ(layout.status, 0) << layout.error;
    FreeTypeLibrary lib;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib.Get(), c.file, c.faceIndex, &face), 0);
    FT_Set_Char_Size(face, 0, 64 * 64, 72, 72);
    VCarveOptions options;
    options.angle = c.angle;
    options.tip = c.tip;
    options.maxDepth = c.maxDepth;
    options.motion.safeZ = 2;
    int carved = 0;
    for (const LaidGlyph& g : layout.glyphs) {
        if (g.outline.empty()) continue;
        ASSERT_EQ(g.glyph.face, 0) << "a glyph from a fallback face";
        ASSERT_EQ(FT_Load_Glyph(face, g.glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        Toolpath path;
        path.safeZ = options.motion.safeZ;
        AppendVCarve(GlyphFilledArea(g.outline, options.tolerance), options, path);
        std::string fault;
        const CarveComparison r = Carve(path, c.angle, c.tip, lib.Get(), face->glyph->outline, &fault);
        EXPECT_EQ(fault, "") << "glyph " << g.glyph;
        EXPECT_EQ(r.outsideCells, 0u) << "glyph " << g.glyph;
        EXPECT_LE(r.UncarvedShare(), 0.02)
            << "glyph " << g.glyph << ": " << r.uncarvedCells << " of " << r.letterCells << " cells";
        if (c.maxDepth > 0) {
            for (const PathMove& m : path.moves) ASSERT_GE(m.z, -c.maxDepth - 1e-9);
        }
        ++carved;
    }
    EXPECT_GT(carved, 0);
    FT_Done_Face(face);
}

INSTANTIATE_TEST_SUITE_P(Fonts, VCarveFontTest,
                         ::testing::Values(
                             // Counters, serifs, a bowl inside a bowl.
                             FontCase{"LatinSerif60", kDejaVuSerif, 0, "Rg&B", 60, 0, 0},
                             FontCase{"LatinSerif30DepthLimit", kDejaVuSerif, 0, "aW", 30, 0, 1.5},
                             FontCase{"LatinSerif90Tip", kDejaVuSerif, 0, "e%", 90, 0.1, 0},
                             // Strokes drawn as contours that overlap.
                             FontCase{"Kanji90", kIpaGothic, 0, "永東", 90, 0, 0},
                             FontCase{"Kanji60DepthLimit", kIpaGothic, 0, "語あ", 60, 0, 0.8},
                             FontCase{"Kanji30DepthLimit", kIpaGothic, 0, "書", 30, 0, 2},
                             // Cubic curves.
                             FontCase{"Cff60", kCantarell, 0, "Sg", 60, 0, 0},
                             FontCase{"Cff90DepthLimit", kCantarell, 0, "O8", 90, 0, 0.5},
                             // The second face of a collection.
                             FontCase{"CollectionFace", kWenQuanYi, 1, "字A", 60, 0, 0}),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             return std::string(info.param.name);
                         });

// A letter that is a single closed stroke: a rectangle, a frame. Hand-made outlines with the
// same points for the tool path and for the rasteriser.
struct Polygon {
    std::vector<std::pair<double, double>> points;
};

std::vector<uint8_t> NativeOf(const std::vector<Polygon>& polys) {
    testing::NativeBuffer b;
    for (const auto& p : polys) {
        b.Contour(testing::P(p.points[0].first, p.points[0].second));
        std::vector<testing::Pt> rest;
        for (std::size_t i = 1; i < p.points.size(); ++i)
            rest.push_back(testing::P(p.points[i].first, p.points[i].second));
        b.Line(rest);
    }
    return b.Take();
}

struct OutlineOf {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    FT_Outline outline{};
    explicit OutlineOf(const std::vector<Polygon>& polys) {
        for (const auto& p : polys) {
            for (auto [x, y] : p.points) {
                points.push_back({std::lround(x * 64), std::lround(y * 64)});
                tags.push_back(FT_CURVE_TAG_ON);
            }
            ends.push_back(static_cast<short>(points.size() - 1));
        }
        outline.n_points = static_cast<short>(points.size());
        outline.n_contours = static_cast<short>(ends.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
    }
};

TEST(VCarveShapes, StrokeThinnerThanAGridStepIsCarvedWithoutOvercut) {
    const std::vector<Polygon> thin{{{{0, 0}, {0.01, 0}, {0.01, 20}, {0, 20}}}};
    VCarveOptions options;
    Toolpath path;
    path.safeZ = 2;
    AppendVCarve(GlyphFilledArea(NativeOf(thin), options.tolerance), options, path);
    ASSERT_FALSE(path.moves.empty());
    double deepest = 0;
    for (const PathMove& m : path.moves) deepest = std::min(deepest, m.z);
    // Half the width over tan(30°).
    EXPECT_NEAR(deepest, -0.005 / std::tan(std::numbers::pi / 6), 1e-3);
    FreeTypeLibrary lib;
    OutlineOf ft(thin);
    std::string fault;
    const CarveComparison r = Carve(path, options.angle, 0, lib.Get(), ft.outline, &fault);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(r.outsideCells, 0u);
}

// The path stays in the groove where it can: a letter whose axis is one connected tree is cut
// with one plunge, its corner branches entered and left along the groove.
TEST(VCarveShapes, ConnectedAxisIsCutWithOnePlunge) {
    struct Row {
        const char* name;
        std::vector<Polygon> shape;
    };
    const std::vector<Row> rows{
        {"rectangle", {{{{0, 0}, {30, 0}, {30, 6}, {0, 6}}}}},
        {"L", {{{{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 25}, {0, 25}}}}},
        {"cross",
         {{{{8, 0},
            {12, 0},
            {12, 8},
            {20, 8},
            {20, 12},
            {12, 12},
            {12, 20},
            {8, 20},
            {8, 12},
            {0, 12},
            {0, 8},
            {8, 8}}}}},
    };
    for (const Row& row : rows) {
        VCarveOptions options;
        Toolpath path;
        path.safeZ = 2;
        AppendVCarve(GlyphFilledArea(NativeOf(row.shape), options.tolerance), options, path);
        int plunges = 0;
        for (const PathMove& m : path.moves) plunges += m.kind == PathMoveKind::Plunge;
        EXPECT_EQ(plunges, 1) << row.name;
        FreeTypeLibrary lib;
        OutlineOf ft(row.shape);
        std::string fault;
        const CarveComparison r = Carve(path, options.angle, 0, lib.Get(), ft.outline, &fault);
        EXPECT_EQ(r.outsideCells, 0u) << row.name;
        EXPECT_LE(r.UncarvedShare(), 0.02) << row.name;
    }
}

// Overlapping contours are one area: the axis of a cross drawn as two bars meets in the middle
// and does not follow the bars' hidden edges.
TEST(VCarveShapes, OverlappingContoursAreUnitedFirst) {
    const std::vector<Polygon> bars{{{{0, 8}, {20, 8}, {20, 12}, {0, 12}}},
                                    {{{8, 0}, {12, 0}, {12, 20}, {8, 20}}}};
    VCarveOptions options;
    Toolpath path;
    path.safeZ = 2;
    AppendVCarve(GlyphFilledArea(NativeOf(bars), options.tolerance), options, path);
    FreeTypeLibrary lib;
    OutlineOf ft(bars);
    std::string fault;
    const CarveComparison r = Carve(path, options.angle, 0, lib.Get(), ft.outline, &fault);
    EXPECT_EQ(r.outsideCells, 0u);
    EXPECT_LE(r.UncarvedShare(), 0.02);
}

TEST(Centreline, RunsAlongTheMiddleOfEachStrokeAtOneDepth) {
    // An L of strokes 4 wide: its centreline is the two middle lines, without the branches into
    // the corners.
    const std::vector<Polygon> shape{{{{0, 0}, {20, 0}, {20, 4}, {4, 4}, {4, 30}, {0, 30}}}};
    CentrelineOptions options;
    options.depth = 0.3;
    Toolpath path;
    path.safeZ = 2;
    AppendCentreline(GlyphFilledArea(NativeOf(shape), options.tolerance), options, path);
    int plunges = 0;
    double length = 0;
    double px = 0, py = 0;
    for (const PathMove& m : path.moves) {
        if (m.kind == PathMoveKind::Plunge) ++plunges;
        if (m.kind == PathMoveKind::Feed) {
            EXPECT_DOUBLE_EQ(m.z, -0.3);
            length += std::hypot(m.x - px, m.y - py);
            // In the middle of a stroke; only round the inner corner does the line leave the
            // middle (it keeps its distance from the corner point there).
            EXPECT_TRUE((std::abs(m.y - 2) < 0.35 && m.x < 18.01) ||
                        (std::abs(m.x - 2) < 0.35 && m.y < 28.01))
                << m.x << "," << m.y;
        }
        px = m.x;
        py = m.y;
    }
    EXPECT_EQ(plunges, 1);
    // From (18, 2) to about (2, 2) to (2, 28): the corner branches at the ends and the one into
    // the outer corner are gone.
    EXPECT_NEAR(length, 16 + 26, 1.0);
}

TEST(Centreline, KanjiGiveLinesInsideTheirStrokes) {
    FreeTypeGlyphSource source({kIpaGothic, 0}, 64);
    const GlyphLayout layout = LayOutText("東京", source);
    ASSERT_EQ(layout.status, 0);
    // As the program shows and cuts them: from the traced coordinate text.
    TraceOptions trace;
    trace.mode = CurveMode::Tolerance;
    const TraceResult traced = TraceLayout(layout, trace);
    ASSERT_EQ(traced.status, 0) << traced.error;
    OperationOptions centreline;
    centreline.operation = Operation::Centreline;
    centreline.depth = 0.2;
    const auto lines = CentrelinesToShow(traced.text, centreline);
    ASSERT_FALSE(lines.empty());
    CentrelineOptions options;
    // The full axis has far more chains: the pruning has dropped the corner branches.
    std::size_t chains = 0;
    ClipperLib::Paths letters;
    for (const auto& g : layout.glyphs) {
        const FilledArea area = GlyphFilledArea(g.outline, options.tolerance, g.originX, g.originY);
        chains += BuildMedialAxis(area, options.tolerance).chains.size();
        letters.insert(letters.end(), area.begin(), area.end());
    }
    EXPECT_LT(lines.size() * 2, chains);
    // Every point of every line lies inside a stroke: within an odd number of the letters'
    // rings (an outer ring and not its hole).
    std::size_t points = 0, outside = 0;
    for (const auto& line : lines) {
        for (const NcPoint& p : line) {
            const ClipperLib::IntPoint q{std::llround(p.x * kAreaUnitsPerPixel),
                                         std::llround(p.y * kAreaUnitsPerPixel)};
            int rings = 0;
            for (const ClipperLib::Path& ring : letters)
                rings += ClipperLib::PointInPolygon(q, ring) == 1;
            outside += rings % 2 == 0;
            ++points;
        }
    }
    EXPECT_GT(points, 100u);
    EXPECT_EQ(outside, 0u);
}

}  // namespace
}  // namespace tracemill
