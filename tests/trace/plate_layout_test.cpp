// The plate layout checked by the geometry it makes: edges and centres measured on the traced
// coordinates, reflections and turns on the outlines' own points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "native_buffer.h"
#include "platform/font_files.h"
#include "trace/glyph_layout.h"
#include "trace/lettering_text.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

using testing::FakeGlyphSource;
using testing::Metrics;
using testing::NativeBuffer;
using testing::P;

// Text is laid out with and without a plate option, and the two layouts are compared by
// measurement. There are two ways to measure: the ink box, read back from the tracer's text and so
// good to a small tolerance, and the outlines' own points, taken straight from the native buffers
// and fit for exact comparison. Glyphs are matched between layouts by their index, and matched to
// lines by their byte offset in the text. Most tests use real fonts, which must be installed; the
// arc test feeds in a plain rectangle whose corners are known.
std::unique_ptr<GlyphSource> Open(const char* family, double pixelSize) {
    FontRequest request;
    request.family = family;
    request.pixelSize = pixelSize;
    std::string error;
    auto source = OpenGlyphSource(request, /*requireExact=*/true, &error);
    EXPECT_TRUE(source) << error;
    return source;
}

// The box starts inside out, so the first point sets all four edges: after Add(3, 4) both X edges
// are 3 and the height is 0. Until then Empty() holds, and the centre of an empty box is NaN,
// which no nearness check accepts.
struct Box {
    double xMin = HUGE_VAL, yMin = HUGE_VAL, xMax = -HUGE_VAL, yMax = -HUGE_VAL;
    void Add(double x, double y) {
        xMin = std::min(xMin, x), xMax = std::max(xMax, x);
        yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
    void Add(const Box& b) {
        // An empty box must be passed over: its corners are infinite, and adding them would
        // stretch this box without limit.
        if (b.xMin <= b.xMax) Add(b.xMin, b.yMin), Add(b.xMax, b.yMax);
    }
    bool Empty() const { return !(xMin <= xMax); }
    double CentreX() const { return (xMin + xMax) / 2; }
    double Height() const { return yMax - yMin; }
};

// The ink of a glyph as the tracer writes it, curves followed within 0.0005.
Box TracedInk(const LaidGlyph& glyph) {
    TraceOptions options;
    options.mode = CurveMode::Tolerance;
    options.tolerance = 0.0005;
    TraceResult result;
    EXPECT_TRUE(TraceOutlineBuffer(glyph.outline.data(), glyph.outline.size(), glyph.originX,
                                   glyph.originY, options, result))
        << result.error;
    Box box;
    std::istringstream lines(result.text);
    std::string line;
    while (std::getline(lines, line)) {
        double x, y;
        // Only lines that begin with two numbers count as points, so the blank lines in the traced
        // text are skipped.
        if (std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2) box.Add(x, y);
    }
    return box;
}

// The traced ink of each line: glyphs are told apart by the line their offset falls in.
std::vector<Box> LineInks(const GlyphLayout& layout, const std::string& text) {
    std::vector<std::size_t> breaks;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') breaks.push_back(i);
    std::vector<Box> lines(breaks.size() + 1);
    for (const LaidGlyph& g : layout.glyphs) {
        const auto line = static_cast<std::size_t>(
            std::upper_bound(breaks.begin(), breaks.end(), g.offset) - breaks.begin());
        lines[line].Add(TracedInk(g));
    }
    return lines;
}

// Every point of the outlines (control points included), in coordinate units.
struct Pt {
    double x, y;
};
// Adds the glyph's origin to each point and appends to a vector owned by the caller, so that
// several glyphs can be gathered into one list. A curve gives its control point first, then its
// end. Closing adds nothing, so the start of a contour is not repeated.
class PointCollector final : public OutlineVisitor {
public:
    PointCollector(std::vector<Pt>& out, double ox, double oy) : out_(out), ox_(ox), oy_(oy) {}
    void MoveTo(double x, double y) override { Add(x, y); }
    void LineTo(double x, double y) override { Add(x, y); }
    void QuadTo(double cx, double cy, double x, double y) override { Add(cx, cy), Add(x, y); }
    void Close() override {}

private:
    void Add(double x, double y) { out_.push_back({ox_ + x, oy_ + y}); }
    std::vector<Pt>& out_;
    double ox_, oy_;
};
// Points come glyph by glyph in outline order. The tests pair two layouts by index, so this works
// only while both hold the same glyphs in the same order.
std::vector<Pt> Points(const GlyphLayout& layout) {
    std::vector<Pt> points;
    for (const LaidGlyph& g : layout.glyphs) {
        PointCollector collector(points, g.originX, g.originY);
        EXPECT_TRUE(VisitNativeOutline(g.outline, collector));
    }
    return points;
}

// The Japanese rows use this font as well, so a font put here needs both kinds of glyph.
const char* const kLatin = "IPAGothic";

// Wraps a single glyph, origin included, so that Points can be asked about it alone.
GlyphLayout One(const LaidGlyph& glyph) {
    GlyphLayout layout;
    layout.glyphs.push_back(glyph);
    return layout;
}

std::vector<std::pair<int32_t, int32_t>> Origins(const GlyphLayout& layout) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const LaidGlyph& g : layout.glyphs) out.emplace_back(g.originX, g.originY);
    return out;
}

TEST(PlateLayout, LinesAreAlignedByTheirInk) {
    const std::string text = "AWAY\nto\nJumping fox";
    const struct {
        const char* name;
        LineAlign align;
    } rows[] = {{"left", LineAlign::Left}, {"centre", LineAlign::Center}, {"right", LineAlign::Right}};
    auto source = Open(kLatin, 40);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LayoutOptions options;
        options.plate.lines = true;
        options.plate.align = row.align;
        const GlyphLayout layout = LayOutText(text, *source, options);
        ASSERT_EQ(layout.status, 0) << layout.error;
        const std::vector<Box> lines = LineInks(layout, text);
        ASSERT_EQ(lines.size(), 3u);
        for (std::size_t k = 1; k < lines.size(); ++k) {
            switch (row.align) {
            // Edges of the ink are compared, not the pen positions: A, t and J leave different
            // gaps before their ink, and lines aligned by pen position would miss the tolerance.
            case LineAlign::Left: EXPECT_NEAR(lines[k].xMin, lines[0].xMin, 0.01); break;
            case LineAlign::Center: EXPECT_NEAR(lines[k].CentreX(), lines[0].CentreX(), 0.01); break;
            case LineAlign::Right: EXPECT_NEAR(lines[k].xMax, lines[0].xMax, 0.01); break;
            }
            // Each line below the one before, none overlapping it.
            EXPECT_LT(lines[k].yMax, lines[k - 1].yMin + 1) << k;
        }
    }
}

TEST(PlateLayout, LinesStandAtTheSpacingAndOneLineIsThePlainLine) {
    auto source = Open(kLatin, 40);
    LayoutOptions options;
    options.plate.lines = true;
    options.plate.lineSpacing = 1.5;
    const std::string text = "HH\nHH\n\nHH";
    const GlyphLayout layout = LayOutText(text, *source, options);
    ASSERT_EQ(layout.status, 0) << layout.error;
    const std::vector<Box> lines = LineInks(layout, text);
    ASSERT_EQ(lines.size(), 4u);
    // Both lines hold the same letter, so the difference of their lower edges is the distance of
    // the baselines: 1.5 times the size of 40, which is 60.
    EXPECT_NEAR(lines[0].yMin - lines[1].yMin, 60, 1e-9);
    EXPECT_TRUE(lines[2].Empty());  // an empty line keeps its place
    // Three steps of 60. If the empty line took no step of its own, this would be 120.
    EXPECT_NEAR(lines[0].yMin - lines[3].yMin, 180, 1e-9);

    // Without line breaks the plate is the plain layout, glyph for glyph.
    const GlyphLayout plain = LayOutText("HHH", *source);
    // The options still ask for lines at a spacing of 1.5; with a single line neither may have an
    // effect, down to the outline bytes.
    const GlyphLayout one = LayOutText("HHH", *source, options);
    ASSERT_EQ(one.glyphs.size(), plain.glyphs.size());
    for (std::size_t i = 0; i < plain.glyphs.size(); ++i) {
        EXPECT_EQ(one.glyphs[i].originX, plain.glyphs[i].originX);
        EXPECT_EQ(one.glyphs[i].originY, plain.glyphs[i].originY);
        EXPECT_EQ(one.glyphs[i].outline, plain.glyphs[i].outline);
    }
    EXPECT_EQ(one.imageTop, plain.imageTop);

    // Without --lines a line break is a blank, as before.
    const GlyphLayout blanks = LayOutText("H\nH", *source);
    const GlyphLayout spaced = LayOutText("H H", *source);
    // Comparing the whole lists also checks that both texts give the same number of glyphs.
    EXPECT_EQ(Origins(blanks), Origins(spaced));
}

// The glyph that starts each line of the text (at least one per line).
std::vector<const LaidGlyph*> LineStarts(const GlyphLayout& layout, const std::string& text) {
    // The pointers lead into layout.glyphs, so the layout must outlive them unchanged. A line
    // start where no glyph stands adds nothing: "Hg\n\nHH\nHy" has line starts at 0, 3, 4 and 7,
    // and offset 3 is a line break. The result can therefore be shorter than the number of lines,
    // and an index into it is no line number.
    std::vector<const LaidGlyph*> starts;
    std::size_t start = 0;
    for (;;) {
        for (const LaidGlyph& g : layout.glyphs)
            if (g.offset == start) starts.push_back(&g);
        start = text.find('\n', start);
        if (start == std::string::npos) return starts;
        ++start;
    }
}

TEST(PlateLayout, LinesAsFarApartAsAskedOnceScaledToTheirHeight) {
    const struct {
        const char* name;
        HeightOf of;
        double height;
        double distance;
        bool vertical;
        const char* text;  // each line starts with the same glyph
    } rows[] = {
        {"capitals", HeightOf::Cap, 8, 10, false, "HHg\nHH"},
        {"em", HeightOf::Em, 5, 6.5, false, "Hy\nHI\nHj"},
        {"ink of three lines", HeightOf::Ink, 20, 7, false, "Hg\nHH\nHy"},
        {"ink with an empty line", HeightOf::Ink, 30, 6, false, "Hg\n\nHH\nHy"},
        {"ink of one line of glyphs", HeightOf::Ink, 9, 12, false, "Hq\n"},
        {"columns", HeightOf::Cap, 8, 11, true, "東京\n東西\n東"},
        {"columns by their ink", HeightOf::Ink, 15, 9, true, "東京\n東"},
    };
    auto source = Open(kLatin, 1000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LayoutOptions options;
        options.mode = row.vertical ? WritingMode::Vertical : WritingMode::Horizontal;
        options.top = 1000;
        options.plate.lines = true;
        options.plate.height = row.height;
        options.plate.heightOf = row.of;
        options.plate.lineDistance = row.distance;
        const std::string text = row.text;
        const GlyphLayout layout = LayOutText(text, *source, options);
        ASSERT_EQ(layout.status, 0) << layout.error;
        const std::vector<const LaidGlyph*> starts = LineStarts(layout, text);
        ASSERT_FALSE(starts.empty());
        const Box first = TracedInk(*starts.front());
        for (std::size_t k = 1; k < starts.size(); ++k) {
            // Lines by their baselines, columns by their left edges; the empty line keeps its
            // place, so k counts it.
            const std::size_t line = static_cast<std::size_t>(std::count(
                text.begin(), text.begin() + static_cast<std::ptrdiff_t>(starts[k]->offset), '\n'));
            // In the row with an empty line, starts[1] stands at offset 4 with two breaks before
            // it, so line is 2 and the distance expected is 2 × 6 = 12, although k is 1.
            const Box ink = TracedInk(*starts[k]);
            // Later columns lie further left and later lines further down, so either difference is
            // positive. The starting glyph is the same throughout, which lets one edge of its ink
            // stand for the position of the line.
            if (row.vertical)
                EXPECT_NEAR(first.xMin - ink.xMin, row.distance * line, 1e-4) << k;
            else
                EXPECT_NEAR(first.yMin - ink.yMin, row.distance * line, 1e-4) << k;
        }
        Box all;
        for (const LaidGlyph& g : layout.glyphs) all.Add(TracedInk(g));
        // The height covers all lines together while the distance stays as asked, so the glyphs
        // take what is left. For "Hg\nHH\nHy" at 20 with a distance of 7, two steps use 14, and 6
        // remain from the top of the H to the bottom of the y.
        if (row.of == HeightOf::Ink) {
            EXPECT_NEAR(all.Height(), row.height, 1e-3);
        }
        // The horizontal rows for capitals start with an H, so the first glyph measures the
        // capital height itself. The vertical one starts with a character that is no capital and
        // says nothing about it.
        if (row.of == HeightOf::Cap && !row.vertical) {
            EXPECT_NEAR(first.Height(), row.height, 1e-3);
        }
    }

    // Lines that cannot stand that far apart within the ink's height are refused.
    LayoutOptions options;
    options.plate.lines = true;
    options.plate.height = 10;
    options.plate.heightOf = HeightOf::Ink;
    options.plate.lineDistance = 5;
    const GlyphLayout tight = LayOutText("H\nH\nH", *source, options);
    EXPECT_NE(tight.status, 0);
    EXPECT_EQ(tight.error, "その行間では、行が文字列全体のｲﾝｸの高さに収まりません");
    EXPECT_FALSE(tight.sourceError);
}

TEST(PlateLayout, ColumnsRunFromRightToLeft) {
    auto source = Open(kLatin, 40);
    LayoutOptions options;
    options.mode = WritingMode::Vertical;
    options.top = 300;
    options.plate.lines = true;
    const std::string text = "東京\n港区";
    const GlyphLayout layout = LayOutText(text, *source, options);
    ASSERT_EQ(layout.status, 0) << layout.error;
    const std::vector<Box> columns = LineInks(layout, text);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_GT(columns[0].xMin, columns[1].xMax);
    // No spacing is set here, so 48, which is 1.2 times the size of 40, is the default pitch. The
    // tolerance is a full unit because the columns hold different characters, whose ink is not
    // centred alike.
    EXPECT_NEAR(columns[0].CentreX() - columns[1].CentreX(), 48, 1.0);
    EXPECT_NEAR(columns[0].yMax, columns[1].yMax, 3.0);  // both from the top
}

TEST(PlateLayout, MirrorIsTheExactReflection) {
    auto source = Open(kLatin, 37);
    for (const char* text : {"AbgQ", "東京R"}) {
        SCOPED_TRACE(text);
        LayoutOptions options;
        options.plate.tracking = 0.05;  // a plate that is no plain line either way
        const GlyphLayout upright = LayOutText(text, *source, options);
        options.plate.mirror = true;
        const GlyphLayout mirrored = LayOutText(text, *source, options);
        ASSERT_EQ(mirrored.status, 0) << mirrored.error;
        const std::vector<Pt> a = Points(upright), b = Points(mirrored);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        // A reflection keeps the sum of a point and its image constant: about X = 20, a point at
        // 12 goes to 28, and the sum is 40. The first pair fixes the sum and the others must
        // repeat it without rounding. Pairing by index also demands that mirroring leave the order
        // of the points as it was.
        const double axis = a[0].x + b[0].x;  // twice the mirror's X
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].x + b[i].x, axis) << i;
            ASSERT_EQ(a[i].y, b[i].y) << i;
        }
        // The mirror stands at the middle of the ink.
        Box ink;
        for (const LaidGlyph& g : upright.glyphs) ink.Add(TracedInk(g));
        // Only a near match is possible here, because the ink is measured on traced curves, which
        // follow the outline within a tolerance.
        EXPECT_NEAR(axis / 2, ink.CentreX(), 0.001);
    }
}

TEST(PlateLayout, QuarterTurnsSwapTheCoordinatesExactly) {
    const struct {
        const char* name;
        double degrees;
        // Cosine and sine as whole numbers, so the expected values take no rounding. -90 shares
        // its pair with 270, and 450 with 90.
        int c, s;
    } rows[] = {{"90", 90, 0, 1},
                {"180", 180, -1, 0},
                {"270", 270, 0, -1},
                {"-90", -90, 0, -1},
                {"450", 450, 0, 1}};
    auto source = Open(kLatin, 33);
    const GlyphLayout plain = LayOutText("Fig 7", *source);
    const std::vector<Pt> a = Points(plain);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LayoutOptions options;
        options.plate.rotate = row.degrees;
        const GlyphLayout turned = LayOutText("Fig 7", *source, options);
        ASSERT_EQ(turned.status, 0) << turned.error;
        const std::vector<Pt> b = Points(turned);
        ASSERT_EQ(a.size(), b.size());
        // b = c a + s a⊥ + t for one translation t, with no rounding at all.
        const double tx = b[0].x - (row.c * a[0].x - row.s * a[0].y);
        // The translation is taken from the first point, so the test does not fix where the turned
        // text lands, only that all points moved together. At 90 degrees (3, 1) becomes (-1, 3)
        // plus the translation. A turn computed with std::cos(pi / 2), about 6e-17 instead of 0,
        // could fail the exact comparison.
        const double ty = b[0].y - (row.s * a[0].x + row.c * a[0].y);
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(b[i].x, row.c * a[i].x - row.s * a[i].y + tx) << i;
            ASSERT_EQ(b[i].y, row.s * a[i].x + row.c * a[i].y + ty) << i;
        }
    }
}

TEST(PlateLayout, AnyTurnKeepsDistancesAndTheCentre) {
    auto source = Open(kLatin, 33);
    const GlyphLayout plain = LayOutText("Turn", *source);
    LayoutOptions options;
    options.plate.rotate = 30;
    const GlyphLayout turned = LayOutText("Turn", *source, options);
    const std::vector<Pt> a = Points(plain), b = Points(turned);
    ASSERT_EQ(a.size(), b.size());
    const double angle = std::numbers::pi / 6;
    for (std::size_t i = 1; i < a.size(); ++i) {
        // Measuring from the first point makes the translation drop out. The outlines store
        // coordinates in steps of 1/65536, about 0.000015, so a turn by 30 degrees can only be
        // matched to a tolerance.
        const double ax = a[i].x - a[0].x, ay = a[i].y - a[0].y;
        const double bx = b[i].x - b[0].x, by = b[i].y - b[0].y;
        ASSERT_NEAR(bx, std::cos(angle) * ax - std::sin(angle) * ay, 1e-4) << i;
        ASSERT_NEAR(by, std::sin(angle) * ax + std::cos(angle) * ay, 1e-4) << i;
    }
}

// Rectangles 10 wide and 40 high on an advance of 20: their corners tell where each glyph stands
// and which way it faces.
std::vector<uint8_t> Bar() {
    // The order of the corners matters: 0 and 1 are the bottom edge, 2 and 3 the top, and the arc
    // test takes the upward direction of a glyph from them. The start and a record of three points
    // give four corners.
    return NativeBuffer().Contour(P(0, 0)).Line({P(10, 0), P(10, 40), P(0, 40)}).Take();
}

TEST(PlateLayout, OnAnArcEachGlyphStandsOnTheRadiusAlongTheNormal) {
    const struct {
        const char* name;
        bool inside;
        double radius;
        std::optional<double> angle;  // where the middle goes; none: over the top or under
    } rows[] = {{"outside", false, 100, {}},
                {"inside", true, 100, {}},
                {"outside tight", false, 45, {}},
                {"inside wide", true, 1000, {}},
                {"outside at the right", false, 100, 0},
                {"outside at the bottom", false, 60, -90},
                {"outside past a turn", false, 100, 400},
                {"inside at the top", true, 100, 90},
                {"inside at an odd angle", true, 80, 123.4},
                {"inside at its own place", true, 100, 270}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeGlyphSource source;
        source.Add(U'I', Metrics(0, 40, 20), Bar());
        LayoutOptions options;
        // Tracking is a share of the em, so the em is set here: 0.2 × 50 adds 10 to the advance of
        // 20.
        options.plate.em = 50;
        const std::string text = "IIIIIII";
        options.plate.tracking = 0.2;  // advance 30
        const GlyphLayout flat = LayOutText(text, source, options);
        options.plate.arcRadius = row.radius;
        options.plate.arcInside = row.inside;
        options.plate.arcAngle = row.angle;
        const GlyphLayout bent = LayOutText(text, source, options);
        ASSERT_EQ(bent.status, 0) << bent.error;
        ASSERT_EQ(bent.glyphs.size(), text.size());

        Box ink;
        for (const LaidGlyph& g : flat.glyphs) ink.Add(TracedInk(g));
        const double cx = ink.CentreX();
        // The circle passes through the middle of the flat ink, so the radius reaches to half the
        // height of the bars, not to their baseline. Its centre lies below the text for the
        // outside and above it for the inside, and a chosen angle does not move it.
        const double cy = (ink.yMin + ink.yMax) / 2 + (row.inside ? row.radius : -row.radius);
        double lastAngle = 0;
        for (std::size_t i = 0; i < bent.glyphs.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<Pt> corners = Points(One(bent.glyphs[i]));
            ASSERT_EQ(corners.size(), 4u);
            // The mean of the corners is the middle of the bar whichever way it is turned.
            const double mx = (corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4;
            const double my = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4;
            EXPECT_NEAR(std::hypot(mx - cx, my - cy), row.radius, 0.01);
            // Upright: from the middle of the bottom edge to the middle of the top edge.
            const double ux = (corners[2].x + corners[3].x - corners[0].x - corners[1].x) / 2;
            const double uy = (corners[2].y + corners[3].y - corners[0].y - corners[1].y) / 2;
            // Still the 40 of the flat bar: a glyph is turned on the arc, not stretched.
            EXPECT_NEAR(std::hypot(ux, uy), 40, 1e-3);
            // Outside, the top of a glyph points away from the centre; inside it points towards
            // the centre, hence the half turn.
            const double normal = std::atan2(my - cy, mx - cx) + (row.inside ? std::numbers::pi : 0);
            // The remainder brings the difference into -pi to pi, so that directions on either
            // side of the wrap count as close: 359.95 degrees becomes -0.05.
            double off = std::remainder(std::atan2(uy, ux) - normal, 2 * std::numbers::pi);
            EXPECT_LT(std::fabs(off) * 180 / std::numbers::pi, 0.1);
            // Along the arc the glyphs keep their spacing, left to right as read.
            const double angle = std::atan2(my - cy, mx - cx);
            if (i > 0) {
                // The angle can jump where atan2 wraps. At radius 45 the first glyph is reported
                // at about -2.71 and the second at 2.90; the raw difference of 5.62 becomes
                // -0.667, and 0.667 × 45 is the advance of 30.
                const double step = std::remainder(angle - lastAngle, 2 * std::numbers::pi);
                EXPECT_NEAR(std::fabs(step) * row.radius, 30, 1e-4);
                // Read from left to right, text over the top runs clockwise and its angle falls;
                // text inside along the bottom runs the other way.
                EXPECT_EQ(step < 0, !row.inside);
            }
            lastAngle = angle;
        }
        // The middle glyph (the lettering's middle, its count being odd) at the chosen angle;
        // the circle's centre where the side alone puts it.
        const double middle = row.angle.value_or(row.inside ? 270 : 90) * std::numbers::pi / 180;
        // Index 3 of seven, with three glyphs on either side; an even count would have no glyph at
        // the chosen angle.
        const std::vector<Pt> c = Points(One(bent.glyphs[text.size() / 2]));
        const double mx = (c[0].x + c[1].x + c[2].x + c[3].x) / 4;
        const double my = (c[0].y + c[1].y + c[2].y + c[3].y) / 4;
        EXPECT_NEAR(mx, cx + row.radius * std::cos(middle), 0.01);
        EXPECT_NEAR(my, cy + row.radius * std::sin(middle), 0.01);
    }
    // The side's own place named is the arc left unset, to the bit.
    FakeGlyphSource source;
    source.Add(U'I', Metrics(0, 40, 20), Bar());
    LayoutOptions options;
    options.plate.em = 50;
    options.plate.arcRadius = 70;
    options.plate.arcInside = true;
    const GlyphLayout unset = LayOutText("IIII", source, options);
    options.plate.arcAngle = 270;
    const GlyphLayout named = LayOutText("IIII", source, options);
    EXPECT_EQ(Points(named).size(), Points(unset).size());
    EXPECT_EQ(Origins(named), Origins(unset));
    for (std::size_t i = 0; i < unset.glyphs.size(); ++i)
        EXPECT_EQ(named.glyphs[i].outline, unset.glyphs[i].outline) << i;
}

TEST(PlateLayout, HeightScalesTheLetteringToWhatItMeasures) {
    auto source = Open(kLatin, 1000);
    const std::string text = "Hgy";
    const GlyphLayout plain = LayOutText(text, *source);
    const Box plainH = TracedInk(plain.glyphs[0]);
    const struct {
        const char* name;
        HeightOf of;
        double height;
    } rows[] = {{"capitals in mm", HeightOf::Cap, 7.5},
                {"capitals in inches", HeightOf::Cap, 0.3},
                {"em", HeightOf::Em, 10},
                {"ink", HeightOf::Ink, 12.25}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LayoutOptions options;
        options.plate.height = row.height;
        options.plate.heightOf = row.of;
        const GlyphLayout layout = LayOutText(text, *source, options);
        ASSERT_EQ(layout.status, 0) << layout.error;
        Box ink;
        for (const LaidGlyph& g : layout.glyphs) ink.Add(TracedInk(g));
        // Glyph 0 is the H, the only capital in the text.
        const double capital = TracedInk(layout.glyphs[0]).Height();
        switch (row.of) {
        case HeightOf::Cap: EXPECT_NEAR(capital, row.height, 0.001); break;
        // The em itself shows no ink, so the capital stands in for it. One that is 700 high at
        // size 1000 must come out 700 × 10 / 1000 = 7 high.
        case HeightOf::Em: EXPECT_NEAR(capital, plainH.Height() * row.height / 1000, 0.001); break;
        case HeightOf::Ink: EXPECT_NEAR(ink.Height(), row.height, 0.001); break;
        }
    }
}

TEST(PlateLayout, TrackingMovesEachCharacterOnByItsShareOfTheEm) {
    auto source = Open(kLatin, 40);
    const GlyphLayout plain = LayOutText("HIH", *source);
    LayoutOptions options;
    options.plate.tracking = 0.1;
    const GlyphLayout tracked = LayOutText("HIH", *source, options);
    for (std::size_t i = 0; i < plain.glyphs.size(); ++i) {
        // Each glyph carries the tracking of those before it: 0.1 × 40 = 4 per character, so the
        // three move by 0, 4 and 8.
        EXPECT_NEAR(TracedInk(tracked.glyphs[i]).xMin - TracedInk(plain.glyphs[i]).xMin, 4.0 * i, 1e-9);
    }
}

TEST(PlateLayout, KerningTakesTheFontsPairsAndNothingElse) {
    auto source = Open("DejaVu Sans", 100);
    const struct {
        const char* name;
        const char* text;
        bool closer;  // the second glyph comes closer to the first
    } rows[] = {{"AV is a kerning pair", "AV", true},
                {"To is a kerning pair", "To", true},
                {"HH is none", "HH", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const GlyphLayout plain = LayOutText(row.text, *source);
        LayoutOptions options;
        options.plate.kerning = true;
        const GlyphLayout kerned = LayOutText(row.text, *source, options);
        ASSERT_EQ(kerned.status, 0) << kerned.error;
        // A pair moves its second glyph only, so the first must stay exactly where it was.
        EXPECT_EQ(Points(One(kerned.glyphs[0])).front().x, Points(One(plain.glyphs[0])).front().x);
        const double moved = TracedInk(kerned.glyphs[1]).xMin - TracedInk(plain.glyphs[1]).xMin;
        if (row.closer) {
            // At size 100 this asks for more than a hundredth of the em, well beyond what rounding
            // could produce.
            EXPECT_LT(moved, -1);
        } else {
            EXPECT_EQ(moved, 0);
        }
    }
}

}  // namespace
}  // namespace tracemill
