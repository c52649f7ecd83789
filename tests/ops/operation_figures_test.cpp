/*
 * Builds one operation program for each combination of operation, controller, unit choice and
 * variant from fixed outlines, and compares two reports of the same run. One report comes from the
 * figures handed back with the result, the other from parsing the result's text. Both start from a
 * single MakeOperationProgram call, so a difference lies in the bookkeeping or the reader, not in
 * the toolpath. Where moves are kept, they are also compared one by one with those read from the
 * text.
 */
#include <gtest/gtest.h>

#include <string>

#include "nc/job_figures.h"
#include "nc/nc_program.h"
#include "ops/operation_program.h"

namespace tracemill {
namespace {

// An "O" with its counter, a bar and a ring: profiles outside and inside, pockets with islands,
// a medial axis with branches.
constexpr const char* kLetters =
    "0 0 \n12 0 \n12 16 \n0 16 \n0 0 \n\n3 3 \n3 13 \n9 13 \n9 3 \n3 3 \n\n"
    "16 0 \n19 0 \n19 16 \n16 16 \n16 0 \n\n"
    "30 0 \n33.5 1 \n36 4 \n37 8 \n36 12 \n33.5 15 \n30 16 \n26.5 15 \n24 12 \n23 8 \n24 4 \n"
    "26.5 1 \n30 0 \n\n30 4 \n28 5 \n27 8 \n28 11 \n30 12 \n32 11 \n33 8 \n32 5 \n30 4 \n\n";

// Variant 0 plunges without tabs, 1 ramps with two tabs, and 2 plunges with a finish of 0.1.
// Neither depth is a whole multiple of the 0.6 step: 1.5 is 2.5 steps and the vee tool's 0.8 is
// about 1.33.
OperationOptions Operating(Operation operation, int variant) {
    OperationOptions o;
    o.operation = operation;
    o.depth = 1.5;
    o.stepDown = 0.6;
    o.tabCount = variant % 2 ? 2 : 0;
    o.entry = variant % 2 ? Entry::Ramp : Entry::Plunge;
    o.finish = variant == 2 ? 0.1 : 0.0;
    if (operation == Operation::VCarve || operation == Operation::Centreline) {
        o.tool.kind = ToolKind::Vee;
        o.tool.angle = 60;
        o.depth = 0.8;
    }
    return o;
}

// The figures an operation's program gives as it is written are those of reading its text back,
// to the last bit: every operation, every controller row and unit, ramps and tabs (Z with X and
// Y, plunge feeds), arcs where the row takes them.
TEST(OperationFigures, WrittenAsReadBack) {
    const Operation operations[] = {Operation::CutOut, Operation::CutIn,  Operation::Pocket,
                                    Operation::Clear,  Operation::VCarve, Operation::Centreline};
    const NcMachine machines[] = {NcMachine::Parts, NcMachine::LinuxCnc, NcMachine::Grbl,
                                  NcMachine::Mach, NcMachine::Fanuc};
    const NcUnitChoice units[] = {NcUnitChoice::Machine, NcUnitChoice::Inch};
    // 6 operations x 5 machines x 2 units x 3 variants give 180 programs.
    for (const Operation operation : operations) {
        for (const NcMachine machine : machines) {
            for (const NcUnitChoice unit : units) {
                for (int variant = 0; variant < 3; ++variant) {
                    // The enums are scoped and have no stream output of their own, hence the
                    // casts; the numbers follow declaration order in each enum.
                    SCOPED_TRACE(testing::Message()
                                 << "operation " << static_cast<int>(operation) << ", machine "
                                 << static_cast<int>(machine) << ", unit " << static_cast<int>(unit)
                                 << ", variant " << variant);
                    NcOptions nc;
                    nc.machine = machine;
                    nc.units = unit;
                    nc.takeFigures = true;
                    // Variant 1 keeps no moves, so the totals are also checked when no path is
                    // asked for.
                    nc.keepMoves = variant != 1;
                    if (variant == 2) nc.center = NcCentring{};
                    OperationFigures figures;
                    const NcResult result =
                        MakeOperationProgram(kLetters, nc, Operating(operation, variant), figures);
                    // Fatal checks, because the optional is dereferenced below; a failure here
                    // ends the whole test, including the combinations still to come.
                    ASSERT_EQ(result.status, 0) << result.error;
                    ASSERT_TRUE(result.figures.has_value());
                    // Both reports must be given the same three numbers, or their results could
                    // differ for identical moves.
                    const JobReport read = ReportJob(result.text, 2500, 450, 150, KeepMoves::No);
                    const JobReport written = ReportWrittenJob(*result.figures, 2500, 450, 150);
                    EXPECT_EQ(read.error, "");
                    EXPECT_EQ(written.error, read.error);
                    // EXPECT_EQ on doubles is exact, unlike EXPECT_DOUBLE_EQ, which would let a
                    // few last-bit steps pass.
                    EXPECT_EQ(written.figures.cuttingLength, read.figures.cuttingLength);
                    EXPECT_EQ(written.figures.rapidLength, read.figures.rapidLength);
                    EXPECT_EQ(written.figures.minutes, read.figures.minutes);
                    EXPECT_EQ(written.figures.plunges, read.figures.plunges);
                    EXPECT_EQ(written.boxText, read.boxText);
                    EXPECT_EQ(written.StatusLine(), read.StatusLine());
                    // Without this, two reports of zero length would agree and pass.
                    EXPECT_GT(read.figures.cuttingLength, 0.0);
                    // The moves kept for the path page, as reading the text gives them.
                    if (nc.keepMoves) {
                        ASSERT_TRUE(result.figures->path.has_value());
                        const ToolPath path = ReadToolPath(result.text);
                        const ToolPath& kept = *result.figures->path;
                        // The sizes must match first, since the loop indexes both lists by the
                        // length of the parsed one.
                        ASSERT_EQ(kept.moves.size(), path.moves.size());
                        for (std::size_t i = 0; i < path.moves.size(); ++i) {
                            const ToolMove& a = kept.moves[i];
                            const ToolMove& b = path.moves[i];
                            ASSERT_TRUE(a.to.x == b.to.x && a.to.y == b.to.y && a.to.z == b.to.z &&
                                        a.feed == b.feed && a.line == b.line && a.kind == b.kind)
                                << "move " << i;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tracemill
