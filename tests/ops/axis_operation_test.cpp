#include "ops/axis_operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ops/operation_program.h"
#include "ops/vbit_sweep.h"

namespace tracemill {
namespace {

using testing::CarveComparison;
using testing::Grid;

struct Box {
    double left, bottom, right, top;
    bool Holds(double x, double y) const { return x > left && x < right && y > bottom && y < top; }
};

Contour Ring(const Box& b, bool clockwise = false) {
    Contour c{
        {b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}};
    if (clockwise) std::reverse(c.begin(), c.end());
    return c;
}

// Three letters as a coordinate text gives them: a cross drawn as two overlapping bars (united
// by the nonzero rule), and a frame one unit wide, its hole drawn the other way round, written
// again up and to the right (a letter that comes again is planned once and moved).
const Box kBarAcross{0, 3, 10, 7}, kBarUp{3, 0, 7, 10}, kFrameOut{20, 0, 24, 4},
    kFrameHole{21, 1, 23, 3}, kFrameOutAgain{28.5, 5.25, 32.5, 9.25},
    kFrameHoleAgain{29.5, 6.25, 31.5, 8.25};

std::vector<Contour> Letters() {
    return {Ring(kBarAcross),       Ring(kBarUp),         Ring(kFrameOut),
            Ring(kFrameHole, true), Ring(kFrameOutAgain), Ring(kFrameHoleAgain, true)};
}

bool InLetters(double x, double y) {
    return kBarAcross.Holds(x, y) || kBarUp.Holds(x, y) ||
           (kFrameOut.Holds(x, y) && !kFrameHole.Holds(x, y)) ||
           (kFrameOutAgain.Holds(x, y) && !kFrameHoleAgain.Holds(x, y));
}

CarveComparison Carve(const Toolpath& path, double angle, double tip, std::string* fault) {
    Grid grid(-1, -1, 34, 11, 0.02);
    testing::SweepVBit(path, angle, tip, grid, fault);
    std::vector<uint8_t> cover(grid.cells.size());
    for (int j = 0; j < grid.height; ++j)
        for (int i = 0; i < grid.width; ++i)
            cover[static_cast<std::size_t>(j) * grid.width + i] =
                InLetters(grid.x0 + (i + 0.5) * grid.step, grid.y0 + (j + 0.5) * grid.step) ? 255 : 0;
    return testing::CompareCarving(grid, cover, 0.02);
}

OperationOptions VCarve(double angle, double tip, double depth) {
    OperationOptions o;
    o.operation = Operation::VCarve;
    o.tool.kind = ToolKind::Vee;
    o.tool.angle = angle;
    o.tool.tip = tip;
    o.depth = depth;
    o.safeZ = 10;
    o.retractZ = 1;
    return o;
}

// The V bit carves the united letters and nothing else, however deep it may go; with a depth
// limit the rest is cleared flat at the limit.
TEST(AxisOperation, VCarveCarvesTheUnitedLettersAndNothingElse) {
    const struct {
        const char* name;
        double angle, tip, depth;
    } rows[] = {
        {"Deep90", 90, 0, 50},
        {"Deep60Tip", 60, 0.1, 50},
        {"Limited90", 90, 0, 0.8},
        {"Limited30", 30, 0, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const OperationResult made = MakeAxisOperation(Letters(), VCarve(row.angle, row.tip, row.depth));
        ASSERT_EQ(made.status, 0) << made.error;
        EXPECT_EQ(made.profiles, 3u);
        // Sideways rapids are checked against the travel height, above the surface.
        Toolpath swept = made.path;
        swept.safeZ = 1;
        std::string fault;
        const CarveComparison c = Carve(swept, row.angle, row.tip, &fault);
        EXPECT_EQ(fault, "");
        EXPECT_EQ(c.outsideCells, 0u);
        EXPECT_LE(c.UncarvedShare(), 0.02) << c.uncarvedCells << " of " << c.letterCells;
        double deepest = 0;
        for (const PathMove& m : made.path.moves) deepest = std::min(deepest, m.z);
        EXPECT_GE(deepest, -row.depth - 1e-9);
        // The path starts over its first cut at the program's safe height.
        ASSERT_FALSE(made.path.moves.empty());
        EXPECT_EQ(made.path.moves.front().kind, PathMoveKind::Rapid);
        EXPECT_EQ(made.path.moves.front().z, 10);
        EXPECT_EQ(made.path.safeZ, 10);
    }
}

TEST(AxisOperation, CentrelineRunsInsideTheStrokesAtOneDepth) {
    OperationOptions o = VCarve(60, 0, 0.3);
    o.operation = Operation::Centreline;
    o.tool.kind = ToolKind::Flat;  // any tool engraves a line
    const OperationResult made = MakeAxisOperation(Letters(), o);
    ASSERT_EQ(made.status, 0) << made.error;
    int cutting = 0;
    for (const PathMove& m : made.path.moves) {
        if (m.z >= 0) continue;
        ++cutting;
        EXPECT_DOUBLE_EQ(m.z, -0.3);
        EXPECT_TRUE(InLetters(m.x, m.y)) << m.x << "," << m.y;
    }
    EXPECT_GT(cutting, 4);
}

// A single-stroke font's letters as the coordinate text gives them: each stroke out and back
// along itself, closed at its first point. They have no area, and are engraved once along their
// length at the depth, by either operation.
TEST(AxisOperation, StrokesOfASingleStrokeFontAreEngravedOnceAlongTheirLength) {
    const std::vector<Contour> strokes = {
        {{0, 10}, {0, 0}, {5, 0}, {0, 0}, {0, 10}},  // an L
        {{10, 0}, {10, 10}, {10, 0}},                // a bar
    };
    const auto onStroke = [](double x, double y) {
        return (x == 0 && y >= 0 && y <= 10) || (y == 0 && x >= 0 && x <= 5) ||
               (x == 10 && y >= 0 && y <= 10);
    };
    const struct {
        const char* name;
        Operation operation;
    } rows[] = {{"Centreline", Operation::Centreline}, {"VCarve", Operation::VCarve}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OperationOptions o = VCarve(60, 0, 0.4);
        o.operation = row.operation;
        const OperationResult made = MakeAxisOperation(strokes, o);
        ASSERT_EQ(made.status, 0) << made.error;
        EXPECT_EQ(made.profiles, 2u);
        double length = 0;
        const PathMove* last = nullptr;
        for (const PathMove& m : made.path.moves) {
            if (m.z < 0) {
                EXPECT_EQ(m.z, -0.4);
                EXPECT_TRUE(onStroke(m.x, m.y)) << m.x << "," << m.y;
                if (last && last->z == m.z) length += std::hypot(m.x - last->x, m.y - last->y);
            }
            last = &m;
        }
        EXPECT_NEAR(length, 25.0, 1e-9);  // 10 + 5 + 10, nothing twice
    }
}

TEST(AxisOperation, RefusedOptionsMakeNoProgram) {
    const struct {
        const char* name;
        OperationOptions options;
        const char* message;
    } rows[] = {
        {"VCarveWithFlatTool",
         [] {
             OperationOptions o = VCarve(60, 0, 1);
             o.tool.kind = ToolKind::Flat;
             return o;
         }(),
         "V彫りにはVﾋﾞｯﾄ (--tool vee:角度[:先端径]) を指定してください"},
        {"FlatAngle", VCarve(180, 0, 1), "Vﾋﾞｯﾄの角度は0度より大きく180度より小さく指定してください"},
        {"NoDepth", VCarve(60, 0, 0), "切込み深さは正の数を指定してください"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OperationFigures figures;
        const NcResult program =
            MakeOperationProgram("0 0 \n10 0 \n10 10 \n0 0 \n\n", NcOptions{}, row.options, figures);
        EXPECT_EQ(program.status, 1);
        EXPECT_EQ(program.error, row.message);
        EXPECT_TRUE(program.text.empty());
    }
}

}  // namespace
}  // namespace tracemill
