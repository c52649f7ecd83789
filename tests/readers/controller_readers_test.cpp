// Every controller's program, read line by line by that controller's reader: LinuxCNC's own
// interpreter for the programs of LinuxCNC and of the controllers whose words it shares (the
// original, Mach, Fanuc-style), GRBL 1.1's rules for GRBL's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nc/dialect.h"
#include "nc/nc_program.h"
#include "nc/toolpath_program.h"
#include "ops/operation_program.h"
#include "platform/font_files.h"
#include "readers/controller_check.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

constexpr const char* kTwoContours =
    "10 20 \n30 20 \n30 40 \n10 20 \n\n50 20 \n60 20 \n60 32.5 \n50 20 \n\n";

// A kanji string as the tracer makes it: IPAGothic at 64 px, curves in 5 divisions.
const std::string& KanjiText() {
    static const std::string text = [] {
        FontRequest request;
        request.family = "IPAGothic";
        request.pixelSize = 64;
        std::string error;
        std::unique_ptr<GlyphSource> source = OpenGlyphSource(request, /*requireExact=*/true, &error);
        if (!source) return std::string();
        TraceOptions options;
        options.mode = CurveMode::MultiPoint;
        options.divisions = 5;
        return TraceString("彫刻機で東京都港区", *source, options).text;
    }();
    return text;
}

// Arcs: the same kind of string in arc mode, within 0.01, and a few Latin letters of cubic
// curves.
const std::string& ArcText() {
    static const std::string text = [] {
        std::string traced;
        for (const char* family : {"IPAGothic", "Cantarell"}) {
            FontRequest request;
            request.family = family;
            request.pixelSize = 64;
            std::string error;
            std::unique_ptr<GlyphSource> source =
                OpenGlyphSource(request, /*requireExact=*/true, &error);
            if (!source) return std::string();
            TraceOptions options;
            options.mode = CurveMode::Arc;
            options.tolerance = 0.01;
            traced +=
                TraceString(family[0] == 'I' ? "彫刻機で東京都港区" : "Sago&@", *source, options).text;
        }
        return traced;
    }();
    return text;
}

using testing::GrblRefusal;
using testing::Verdict;

Verdict Rs274(const std::string& program) { return testing::Rs274(TRACEMILL_RS274_CHECK, program); }

bool HaveRs274() { return std::filesystem::exists(TRACEMILL_RS274_CHECK); }

struct Job {
    std::string name;
    NcOptions options;
    const std::string* text;
};

// The programs of one controller: both texts, each unit, both orders, both output kinds,
// with and without centring.
std::vector<Job> JobsFor(NcMachine machine) {
    static const std::string twoContours = kTwoContours;
    std::vector<Job> jobs;
    for (const std::string* text : {&twoContours, &KanjiText(), &ArcText()}) {
        for (NcUnitChoice units : {NcUnitChoice::Machine, NcUnitChoice::Mm, NcUnitChoice::Inch}) {
            for (NcOrder order : {NcOrder::Font, NcOrder::Shortest}) {
                NcOptions options;
                options.machine = machine;
                options.units = units;
                options.order = order;
                options.changedOnly = order == NcOrder::Font;
                if (units == NcUnitChoice::Inch) options.center = NcCentring{};
                jobs.push_back({std::string(text == &twoContours   ? "example"
                                            : text == &KanjiText() ? "kanji"
                                                                   : "arcs") +
                                    " units " + std::to_string(static_cast<int>(units)) + " order " +
                                    std::to_string(static_cast<int>(order)),
                                options, text});
            }
        }
    }
    return jobs;
}

Toolpath ArcPath() {
    Toolpath path;
    path.safeZ = 5;
    path.feed = 600;
    path.plungeFeed = 150;
    path.spindle = 12000;
    path.moves = {{PathMoveKind::Rapid, 10, 10, 5},
                  {PathMoveKind::Rapid, 10, 10, 1},
                  {PathMoveKind::Plunge, 10, 10, -0.5},
                  {PathMoveKind::Feed, 20, 10, -0.5},
                  {PathMoveKind::ArcCcw, 20, 20, -0.5, 0, 5},
                  {PathMoveKind::ArcCw, 10, 10, -1, -5, -5},
                  {PathMoveKind::Rapid, 10, 10, 5}};
    return path;
}

// The operations' programs for one controller, each in its own unit and in inches: a tool of
// its own width in passes, with tabs and a ramp, a pocket and the clearing around.
std::vector<NcResult> OperationProgramsFor(NcMachine machine) {
    std::vector<NcResult> programs;
    for (Operation operation : {Operation::CutOut, Operation::Pocket, Operation::Clear,
                                Operation::VCarve, Operation::Centreline}) {
        const bool axis = operation == Operation::VCarve || operation == Operation::Centreline;
        for (NcUnitChoice units : {NcUnitChoice::Machine, NcUnitChoice::Inch}) {
            NcOptions nc;
            nc.machine = machine;
            nc.units = units;
            OperationOptions options;
            options.operation = operation;
            options.depth = 1.5;
            options.stepDown = 0.5;
            options.tabCount = operation == Operation::CutOut ? 2 : 0;
            options.entry = operation == Operation::CutOut ? Entry::Ramp : Entry::Plunge;
            options.clearMargin = 3;
            // Along the letters' middle: a V bit, deeper where they are wider.
            if (axis) {
                options.tool.kind = ToolKind::Vee;
                options.tool.angle = 60;
            }
            OperationFigures figures;
            programs.push_back(MakeOperationProgram(kTwoContours, nc, options, figures));
        }
    }
    return programs;
}

class LinuxCncReads : public ::testing::TestWithParam<NcMachine> {};

TEST_P(LinuxCncReads, EveryProgramLineByLine) {
    if (!HaveRs274()) GTEST_SKIP() << "LinuxCNC's interpreter was not unpacked (tools/fetch-rs274.sh)";
    ASSERT_FALSE(KanjiText().empty()) << "IPAGothic is needed";
    ASSERT_FALSE(ArcText().empty()) << "IPAGothic and Cantarell are needed";
    for (const Job& job : JobsFor(GetParam())) {
        SCOPED_TRACE(job.name);
        const NcResult program = MakeNcProgramFromText(*job.text, job.options);
        ASSERT_EQ(program.status, 0) << program.error;
        const Verdict verdict = Rs274(program.text);
        EXPECT_EQ(verdict.status, 0) << verdict.output;
        // The arcs are written as arcs, not left out.
        if (job.text == &ArcText()) {
            EXPECT_NE(program.text.find(std::string(DialectOf(GetParam()).arcCcw) +
                                        DialectOf(GetParam()).separator + "X"),
                      std::string::npos);
        }
    }
    const NcDialect& dialect = DialectOf(GetParam());
    for (ProgramUnit unit : {ResolveUnit(dialect, NcUnitChoice::Machine), ProgramUnit::Inch}) {
        const NcResult program = WriteToolpathProgram(ArcPath(), dialect, NcProgramWords{}, unit);
        ASSERT_EQ(program.status, 0) << program.error;
        const Verdict verdict = Rs274(program.text);
        EXPECT_EQ(verdict.status, 0) << verdict.output << program.text;
    }
    for (const NcResult& program : OperationProgramsFor(GetParam())) {
        ASSERT_EQ(program.status, 0) << program.error;
        const Verdict verdict = Rs274(program.text);
        EXPECT_EQ(verdict.status, 0) << verdict.output << program.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Controllers, LinuxCncReads,
                         ::testing::Values(NcMachine::Parts, NcMachine::LinuxCnc, NcMachine::Mach,
                                           NcMachine::Fanuc),
                         [](const ::testing::TestParamInfo<NcMachine>& info) {
                             return std::string(DialectOf(info.param).name);
                         });

TEST(LinuxCncReadsTest, RefusesWhatItCannotRun) {
    if (!HaveRs274()) GTEST_SKIP() << "LinuxCNC's interpreter was not unpacked (tools/fetch-rs274.sh)";
    // An arc whose end is not on its circle, and a program that never ends.
    EXPECT_NE(Rs274("G21 G90\nG0 X0 Y0\nG2 X10 Y0 I3 J0 F100\nM2\n").status, 0);
    EXPECT_NE(Rs274("G21 G90\nG0 X0 Y0\n").status, 0);
}

TEST(GrblReads, EveryProgramLineByLine) {
    ASSERT_FALSE(KanjiText().empty()) << "IPAGothic is needed";
    for (const Job& job : JobsFor(NcMachine::Grbl)) {
        SCOPED_TRACE(job.name);
        NcOptions options = job.options;
        options.progNo = "ﾃｽﾄ?1";  // would reach GRBL as commands if it were written as it is
        const NcResult program = MakeNcProgramFromText(*job.text, options);
        ASSERT_EQ(program.status, 0) << program.error;
        EXPECT_EQ(GrblRefusal(program.text), "");
    }
    for (ProgramUnit unit : {ProgramUnit::Mm, ProgramUnit::Inch}) {
        const NcResult program =
            WriteToolpathProgram(ArcPath(), DialectOf(NcMachine::Grbl), NcProgramWords{}, unit);
        ASSERT_EQ(program.status, 0) << program.error;
        EXPECT_EQ(GrblRefusal(program.text), "") << program.text;
    }
    for (const NcResult& program : OperationProgramsFor(NcMachine::Grbl)) {
        ASSERT_EQ(program.status, 0) << program.error;
        EXPECT_EQ(GrblRefusal(program.text), "") << program.text;
        EXPECT_EQ(program.text.find('%'), std::string::npos);
    }
}

// The reason for GRBL's row: it refuses the original program at its first line, and the other
// controllers' programs too.
TEST(GrblReads, RefusesTheOtherControllersPrograms) {
    const struct {
        NcMachine machine;
        const char* refusal;
    } rows[] = {
        {NcMachine::Parts, "line 1 \"%\": expected a command letter"},
        {NcMachine::Fanuc, "line 1 \"%\": expected a command letter"},
        {NcMachine::LinuxCnc, "line 1 \"%\": expected a command letter"},
    };
    for (const auto& row : rows) {
        NcOptions options;
        options.machine = row.machine;
        EXPECT_EQ(GrblRefusal(MakeNcProgramFromText(kTwoContours, options).text), row.refusal);
    }
    EXPECT_EQ(GrblRefusal("G21\nO1321\n"), "line 2 \"O1321\": unsupported value word");
    EXPECT_EQ(GrblRefusal("G1 X10\n"), "line 1 \"G1 X10\": undefined feed rate");
    EXPECT_EQ(GrblRefusal("G0 X123456.789\n"),
              "line 1 \"G0 X123456.789\": more than 8 digits: the rest would be dropped");
    EXPECT_EQ(GrblRefusal("G2 X10 Y0 I3 F100\n"), "line 1 \"G2 X10 Y0 I3 F100\": invalid arc target");
}

}  // namespace
}  // namespace tracemill
