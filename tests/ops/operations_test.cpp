#include "ops/operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "ops/sweep_sim.h"
#include "nc/job_figures.h"
#include "platform/glyph_outline.h"
#include "trace/glyph_layout.h"
#include "trace/lettering_text.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

using sweep_sim::EdgeIndex;
using sweep_sim::Grid;
using sweep_sim::Polygon;

constexpr char kLatinFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kKanjiFont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Lettering traced as the program traces it (curves within 0.001), and the font's own outline.
struct Lettering {
    std::vector<Contour> contours;
    std::vector<Polygon> outline;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

Lettering Letter(const char* font, double pixels, const std::string& text) {
    FreeTypeGlyphSource source(FaceRef{font, 0}, pixels);
    const GlyphLayout layout = LayOutText(text, source);
    EXPECT_EQ(layout.status, 0) << layout.error;
    TraceOptions trace;
    trace.mode = CurveMode::Tolerance;
    trace.tolerance = 0.001;
    const TraceResult traced = TraceLayout(layout, trace);
    EXPECT_EQ(traced.status, 0) << traced.error;
    Lettering l;
    ContourReadResult read = ReadContours(traced.text);
    EXPECT_EQ(read.error, "");
    l.contours = std::move(read.contours);
    l.outline = sweep_sim::GlyphPolygons(layout);
    for (const Polygon& poly : l.outline) {
        for (const auto& p : poly) {
            l.minX = std::min(l.minX, p.x);
            l.minY = std::min(l.minY, p.y);
            l.maxX = std::max(l.maxX, p.x);
            l.maxY = std::max(l.maxY, p.y);
        }
    }
    return l;
}

OperationOptions Options(Operation operation, double diameter) {
    OperationOptions o;
    o.operation = operation;
    o.tool.diameter = diameter;
    o.depth = 1.0;
    o.stepDown = 1.0;
    o.arcTolerance = 0.001;
    return o;
}

// What the tool removed, with the letters filled on the same grid.
struct Removal {
    Grid grid;
    std::vector<float> depth;
    std::vector<uint8_t> letter;
};

Removal Simulate(const Lettering& l, const Toolpath& path, double diameter, double h) {
    const double m = diameter + 0.2;
    Removal r{Grid(l.minX - m, l.minY - m, l.maxX + m, l.maxY + m, h), {}, {}};
    r.depth = sweep_sim::Sweep(r.grid, path, sweep_sim::FlatTool(diameter));
    r.letter = sweep_sim::Fill(r.grid, l.outline);
    return r;
}

// The deepest that any grid point of the letters was cut to beyond `allowed` from the outline.
double DeepestIntoLetterBeyond(const Removal& r, const EdgeIndex& edges, double allowed, bool inside) {
    std::size_t offending = 0;
    for (int j = 0; j < r.grid.Ny(); ++j) {
        for (int i = 0; i < r.grid.Nx(); ++i) {
            const std::size_t k = r.grid.Index(i, j);
            if (r.depth[k] <= 0 || (r.letter[k] != 0) != inside) continue;
            if (edges.Distance(r.grid.At(i, j), allowed * 2) > allowed) ++offending;
        }
    }
    return static_cast<double>(offending) * r.grid.H() * r.grid.H();
}

// The mask opened by the radius: every point within r of a point at least r inside the mask
// (where the centre of a disc of radius r fits). The grid's distances decide, and the outline
// itself near the threshold, where the grid is not fine enough.
std::vector<uint8_t> Opening(const Grid& grid, const std::vector<uint8_t>& mask, const EdgeIndex& edges,
                             double r) {
    std::vector<uint8_t> rest(mask.size());
    for (std::size_t k = 0; k < mask.size(); ++k) rest[k] = !mask[k];
    const auto fromRest = sweep_sim::DistanceSquared(grid, rest);
    std::vector<uint8_t> centres(mask.size());
    const double h = grid.H();
    for (int j = 0; j < grid.Ny(); ++j) {
        for (int i = 0; i < grid.Nx(); ++i) {
            const std::size_t k = grid.Index(i, j);
            const double d = std::sqrt(fromRest[k]) * h;
            if (!mask[k] || d < r - 2 * h) continue;
            centres[k] = d > r + 2 * h || edges.Distance(grid.At(i, j), r + 1) >= r;
        }
    }
    const auto fromCentres = sweep_sim::DistanceSquared(grid, centres);
    std::vector<uint8_t> opened(mask.size());
    for (std::size_t k = 0; k < mask.size(); ++k) opened[k] = fromCentres[k] * h * h <= r * r;
    return opened;
}

struct Case {
    const char* name;
    const char* font;
    double pixels;
    const char* text;
    double diameter;
    bool overlapping;  // the font draws these glyphs with contours that overlap
    bool narrow;       // some stroke is thinner than the tool
};

const Case kCases[] = {
    {"LatinCounters", kLatinFont, 32, "aB8@e", 1.0, false, false},
    {"KanjiOverlapping", kKanjiFont, 32, "丣丯", 1.0, true, false},
    {"StrokeThinnerThanTool", kLatinFont, 32, "l\u25CF", 3.2, false, true},
    // Letters that come again are worked once and moved to each place.
    {"RepeatedLetters", kLatinFont, 32, "eoe8o e", 1.0, false, false},
    {"RepeatedKanji", kKanjiFont, 32, "丣丯丣", 1.0, true, false},
};

class OperationSweepTest : public testing::TestWithParam<Case> {};

// The lettering of a case really is what the case says it is.
TEST_P(OperationSweepTest, FixtureIsWhatTheCaseSays) {
    const Case& c = GetParam();
    const Lettering l = Letter(c.font, c.pixels, c.text);
    const Grid grid(l.minX, l.minY, l.maxX, l.maxY, 0.05);
    const auto nonzero = sweep_sim::Fill(grid, l.outline);
    const auto evenOdd = sweep_sim::Fill(grid, l.outline, true);
    EXPECT_EQ(nonzero != evenOdd, c.overlapping);
    // Letters the text repeats are found to be the same shape moved.
    std::set<char32_t> seen;
    std::size_t repeats = 0;
    const std::string_view text = c.text;
    char32_t code = 0;
    for (std::size_t pos = 0; pos < text.size() && DecodeUtf8(text, pos, code);)
        repeats += code != ' ' && !seen.insert(code).second;
    std::size_t moved = 0;
    const std::vector<LetterGroup> groups = GroupLetters(l.contours, c.diameter / 2);
    for (std::size_t i = 0; i < groups.size(); ++i) moved += groups[i].shape != i;
    EXPECT_EQ(moved, repeats);
}

TEST_P(OperationSweepTest, CutOutKeepsTheLetterAndRunsAtTheRadius) {
    const Case& c = GetParam();
    const Lettering l = Letter(c.font, c.pixels, c.text);
    const OperationOptions o = Options(Operation::CutOut, c.diameter);
    const OperationResult made = MakeOperation(l.contours, o);
    ASSERT_EQ(made.status, 0) << made.error;
    const double r = c.diameter / 2;
    const EdgeIndex edges(l.outline, 1.0);

    // The centre of every cutting move at full depth runs at the radius from the outline.
    double x = 0, y = 0, z = made.path.safeZ;
    std::size_t sampled = 0;
    double nearest = 1e9, farthest = 0;
    for (const PathMove& m : made.path.moves) {
        if (m.kind != PathMoveKind::Rapid && m.z == -o.depth && z == -o.depth) {
            const double length = std::hypot(m.x - x, m.y - y);
            const int steps = std::max(1, static_cast<int>(length / 0.05));
            for (int k = 0; k <= steps; ++k) {
                const double t = double(k) / steps;
                const double d = edges.Distance({x + (m.x - x) * t, y + (m.y - y) * t}, r + 1);
                nearest = std::min(nearest, d);
                farthest = std::max(farthest, d);
                ++sampled;
            }
        }
        x = m.x;
        y = m.y;
        z = m.z;
    }
    ASSERT_GT(sampled, 100u);
    EXPECT_GE(nearest, r - 0.005);
    EXPECT_LE(farthest, r + 0.005);

    const Removal removal = Simulate(l, made.path, c.diameter, 0.02);
    EXPECT_EQ(DeepestIntoLetterBeyond(removal, edges, 0.01, true), 0.0) << "area of the letter removed";
    // And it does cut all round: the ring just outside the letters is gone wherever the tool
    // fits beside them (not in a gap narrower than the tool).
    const auto near = sweep_sim::DistanceSquared(removal.grid, removal.letter);
    std::vector<uint8_t> outside(removal.letter.size());
    for (std::size_t k = 0; k < outside.size(); ++k) outside[k] = !removal.letter[k];
    const auto reachable = Opening(removal.grid, outside, edges, r);
    std::size_t ring = 0, cut = 0;
    for (std::size_t k = 0; k < near.size(); ++k) {
        const double d = std::sqrt(near[k]) * removal.grid.H();
        if (removal.letter[k] || d > 0.8 * r || !reachable[k]) continue;
        ++ring;
        if (removal.depth[k] >= o.depth - 1e-6) ++cut;
    }
    EXPECT_GE(cut, ring * 99 / 100) << "of " << ring << " points around the letters";
}

TEST_P(OperationSweepTest, PocketRemovesWhatTheToolCanReach) {
    const Case& c = GetParam();
    const Lettering l = Letter(c.font, c.pixels, c.text);
    const OperationOptions o = Options(Operation::Pocket, c.diameter);
    const OperationResult made = MakeOperation(l.contours, o);
    ASSERT_EQ(made.status, 0) << made.error;
    EXPECT_EQ(!made.notes.empty(), c.narrow) << (made.notes.empty() ? "" : made.notes.front());

    const double r = c.diameter / 2;
    const Removal removal = Simulate(l, made.path, c.diameter, 0.02);
    const EdgeIndex edges(l.outline, 1.0);
    EXPECT_EQ(DeepestIntoLetterBeyond(removal, edges, 0.01, false), 0.0) << "area outside removed";

    const auto opening = Opening(removal.grid, removal.letter, edges, r);
    double letterArea = 0, opened = 0, removed = 0, differ = 0;
    for (std::size_t k = 0; k < opening.size(); ++k) {
        const bool inOpening = opening[k];
        const bool cut = removal.depth[k] >= o.depth - 1e-6;
        letterArea += removal.letter[k];
        opened += inOpening;
        removed += cut;
        differ += inOpening != cut;
    }
    EXPECT_LE(differ, 0.01 * letterArea)
        << "opened " << opened << " removed " << removed << " of " << letterArea << " points";
    if (c.narrow) {
        EXPECT_LT(opened, 0.99 * letterArea) << "the case leaves something";
    }
}

INSTANTIATE_TEST_SUITE_P(Lettering, OperationSweepTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Three passes with tabs: the outer profiles keep tabs of material up to the tab's height, the
// counters none; a ramped entry never goes straight down into the material.
TEST(OperationTest, CutOutInPassesWithTabsAndRamps) {
    const Lettering l = Letter(kLatinFont, 32, "aB");
    OperationOptions o = Options(Operation::CutOut, 1.0);
    o.depth = 3;
    o.stepDown = 1;
    o.tabCount = 2;
    o.tabWidth = 2;
    o.tabHeight = 0.5;
    o.entry = Entry::Ramp;
    const OperationResult made = MakeOperation(l.contours, o);
    ASSERT_EQ(made.status, 0) << made.error;
    EXPECT_EQ(made.passes, 3u);
    EXPECT_EQ(made.profiles, 5u);  // a, B and their three counters
    EXPECT_EQ(made.tabs, 4u);      // on the two outer profiles only

    double x = 0, y = 0, z = made.path.safeZ, lowest = 0;
    for (const PathMove& m : made.path.moves) {
        if (m.x == x && m.y == y && m.z < z && m.z < 0) {
            // Straight down below the surface: only back down beside a tab, to the pass's level.
            EXPECT_GE(z, -o.depth + o.tabHeight - 1e-9) << "plunge at " << m.x << " " << m.y;
        }
        lowest = std::min(lowest, m.z);
        x = m.x;
        y = m.y;
        z = m.z;
    }
    EXPECT_DOUBLE_EQ(lowest, -3.0);

    const Removal removal = Simulate(l, made.path, 1.0, 0.02);
    const EdgeIndex edges(l.outline, 1.0);
    EXPECT_EQ(DeepestIntoLetterBeyond(removal, edges, 0.01, true), 0.0);
    const auto near = sweep_sim::DistanceSquared(removal.grid, removal.letter);
    std::vector<uint8_t> outside(removal.letter.size());
    for (std::size_t k = 0; k < outside.size(); ++k) outside[k] = !removal.letter[k];
    const auto reachable = Opening(removal.grid, outside, edges, 0.5);
    std::size_t ring = 0, aboveTabs = 0, through = 0;
    for (std::size_t k = 0; k < near.size(); ++k) {
        if (removal.letter[k] || !reachable[k] || std::sqrt(near[k]) * removal.grid.H() > 0.4) continue;
        ++ring;
        if (removal.depth[k] >= o.depth - o.tabHeight - 1e-6) ++aboveTabs;
        if (removal.depth[k] >= o.depth - 1e-6) ++through;
    }
    EXPECT_GE(aboveTabs, ring * 99 / 100) << "cut all round down to the tabs";
    // Four tabs of 2 left standing: at least 4 x 2 x 0.4 of the ring's area not cut through.
    EXPECT_GE(static_cast<double>(ring - through) * 0.02 * 0.02, 4 * 2 * 0.4 * 0.9);
}

TEST(OperationTest, ToolTooLargeForAnyLetterMakesNothing) {
    const Lettering l = Letter(kLatinFont, 32, "aB");
    for (Operation op : {Operation::CutIn, Operation::Pocket}) {
        const OperationResult made = MakeOperation(l.contours, Options(op, 20));
        EXPECT_EQ(made.status, 1);
        EXPECT_NE(made.error.find("大きすぎ"), std::string::npos) << made.error;
        EXPECT_TRUE(made.path.moves.empty());
    }
}

}  // namespace
}  // namespace tracemill
