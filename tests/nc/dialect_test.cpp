#include "nc/dialect.h"

#include "nc/gcode_reader.h"
#include "nc/nc_program.h"
#include "nc/program_text.h"
#include "nc/toolpath_program.h"
#include "platform/language.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tracemill {
namespace {

// The worked example: two closed contours.
constexpr const char* kTwoContours =
    "10 20 \n30 20 \n30 40 \n10 20 \n\n50 20 \n60 20 \n60 32.5 \n50 20 \n\n";

NcOptions OptionsFor(NcMachine machine, NcUnitChoice units = NcUnitChoice::Machine) {
    NcOptions options;
    options.machine = machine;
    options.units = units;
    return options;
}

struct ProgramCase {
    const char* name;
    NcMachine machine;
    NcUnitChoice units;
    const char* program;
};

class DialectProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(DialectProgramTest, WorkedExampleLineForLine) {
    const ProgramCase& c = GetParam();
    const NcResult result = MakeNcProgramFromText(kTwoContours, OptionsFor(c.machine, c.units));
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.text, c.program);
    EXPECT_EQ(result.maxX, 60.0);
    EXPECT_EQ(result.maxY, 40.0);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DialectProgramTest,
    ::testing::Values(
        ProgramCase{
            "parts", NcMachine::Parts, NcUnitChoice::Machine,
            "%\nO1321\nG92X0Y0Z50.\nG90G17G00X10.Y20.\nS9000M03\nZ3.M08\nG01Z-0.1F900\nX30.\nY40.\n"
            "X10.Y20.\nG00Z3.\nX50.\nG01Z-0.1F900\nX60.\nY32.5\nX50.Y20.\nG00Z50.\nM09\nM05\nX0Y0\n"
            "M30\n%\n"},
        // Millimetres asked for: the unit word, and every number in the unit's decimals.
        ProgramCase{
            "parts_mm", NcMachine::Parts, NcUnitChoice::Mm,
            "%\nO1321\nG21\nG92X0Y0Z50.\nG90G17G00X10.Y20.\nS9000M03\nZ3.M08\nG01Z-0.1F900\nX30.\n"
            "Y40.\nX10.Y20.\nG00Z3.\nX50.\nG01Z-0.1F900\nX60.\nY32.5\nX50.Y20.\nG00Z50.\nM09\nM05\n"
            "X0Y0\nM30\n%\n"},
        ProgramCase{
            "grbl", NcMachine::Grbl, NcUnitChoice::Machine,
            "(tracemill O1321)\nG17 G90 G94 G21\nG0 Z50\nG0 X10 Y20\nS9000 M3\nG0 Z3\nG1 Z-0.1 F900\n"
            "X30\nY40\nX10 Y20\nG0 Z3\nX50\nG1 Z-0.1 F900\nX60\nY32.5\nX50 Y20\nG0 Z50\nM5\n"
            "G0 X0 Y0\nM2\n"},
        ProgramCase{"linuxcnc", NcMachine::LinuxCnc, NcUnitChoice::Machine,
                    "%\n(tracemill O1321)\nG17 G90 G94 G40 G49 G80 G21\nG0 Z50\nG0 X10 Y20\nS9000 M3\n"
                    "G0 Z3 M8\nG1 Z-0.1 F900\nX30\nY40\nX10 Y20\nG0 Z3\nX50\nG1 Z-0.1 F900\nX60\nY32.5\n"
                    "X50 Y20\nG0 Z50\nM9\nM5\nG0 X0 Y0\nM2\n%\n"},
        ProgramCase{"mach", NcMachine::Mach, NcUnitChoice::Machine,
                    "(tracemill O1321)\nG17 G90 G94 G40 G49 G80 G21\nG0 Z50\nG0 X10 Y20\nS9000 M3\n"
                    "G0 Z3 M8\nG1 Z-0.1 F900\nX30\nY40\nX10 Y20\nG0 Z3\nX50\nG1 Z-0.1 F900\nX60\nY32.5\n"
                    "X50 Y20\nG0 Z50\nM9\nM5\nG0 X0 Y0\nM30\n"},
        // Inches: every length divided by 25.4 and rounded to 0.0001, the feed too.
        ProgramCase{
            "fanuc_inch", NcMachine::Fanuc, NcUnitChoice::Inch,
            "%\nO1321\nN1G20\nN2G17G90G94G40G49G80\nN3G00Z1.9685\nN4G00X0.3937Y0.7874\n"
            "N5S9000M03\nN6Z0.1181M08\nN7G01Z-0.0039F35.4331\nN8X1.1811\nN9Y1.5748\n"
            "N10X0.3937Y0.7874\nN11G00Z0.1181\nN12X1.9685\nN13G01Z-0.0039F35.4331\nN14X2.3622\n"
            "N15Y1.2795\nN16X1.9685Y0.7874\nN17G00Z1.9685\nN18M09\nN19M05\nN20X0.Y0.\nN21M30\n%\n"}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    double millimetres;
    ProgramUnit unit;
    const char* written;
};

class UnitNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Rounded as the number is written, half away from zero; 25.4 exact.
TEST_P(UnitNumberTest, RoundsTheWrittenNumber) {
    const NumberCase& c = GetParam();
    const NumberForm form = NumberFormOf(DialectOf(NcMachine::LinuxCnc), c.unit, true);
    EXPECT_EQ(ScaledText(ScaledValue(c.millimetres, form), form), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnitNumberTest,
    ::testing::Values(NumberCase{"mm_half_up", 0.0005, ProgramUnit::Mm, "0.001"},
                      NumberCase{"mm_below_half", 0.00049, ProgramUnit::Mm, "0"},
                      NumberCase{"mm_negative_half", -0.0005, ProgramUnit::Mm, "-0.001"},
                      NumberCase{"mm_never_minus_zero", -0.0004, ProgramUnit::Mm, "0"},
                      // 1234.5675 is a little below that as a double; the text says a half.
                      NumberCase{"mm_half_of_the_text", 1234.5675, ProgramUnit::Mm, "1234.568"},
                      NumberCase{"mm_trailing_zeros", 12.5, ProgramUnit::Mm, "12.5"},
                      NumberCase{"inch_exact_half", 0.00127, ProgramUnit::Inch, "0.0001"},
                      NumberCase{"inch_negative_half", -0.00127, ProgramUnit::Inch, "-0.0001"},
                      NumberCase{"inch_below_half", 0.00126, ProgramUnit::Inch, "0"},
                      NumberCase{"inch_whole", 25.4, ProgramUnit::Inch, "1"},
                      NumberCase{"inch_large", 254000000.0, ProgramUnit::Inch, "10000000"},
                      NumberCase{"inch_one_mm", 1.0, ProgramUnit::Inch, "0.0394"}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(DialectWordsTest, RefusesWhatTheControllerCannotTake) {
    NcOptions feed = OptionsFor(NcMachine::Grbl);
    feed.moveSpeed = "F1.5";
    NcResult result = MakeNcProgramFromText(kTwoContours, feed);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find("加工送り速度 'F1.5'"), std::string::npos) << result.error;
    EXPECT_TRUE(result.text.empty());

    // The original takes the text as it stands.
    feed.machine = NcMachine::Parts;
    result = MakeNcProgramFromText(kTwoContours, feed);
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(result.text.find("G01Z-0.1FF1.5\n"), std::string::npos);

    NcOptions number = OptionsFor(NcMachine::Fanuc);
    number.progNo = "1321";
    result = MakeNcProgramFromText(kTwoContours, number);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find("'1321'"), std::string::npos) << result.error;
    number.progNo = "O0001";
    EXPECT_EQ(MakeNcProgramFromText(kTwoContours, number).status, 0);
}

// Numbers a controller would read other than written, found by the dialect fuzzer: refused with
// a message, or written so that the controller reads them as meant.
struct MisreadCase {
    const char* name;
    NcMachine machine;
    NcUnitChoice units;
    const char* text;
    const char* height;
    const char* feed;
    bool centred;
    const char* found;  // in the program, or in the message when refused ("" for none)
    bool refused;
};

class MisreadNumberTest : public ::testing::TestWithParam<MisreadCase> {};

TEST_P(MisreadNumberTest, RefusedOrWrittenAsMeant) {
    const MisreadCase& c = GetParam();
    NcOptions options = OptionsFor(c.machine, c.units);
    options.zMoveDistance = c.height;
    options.moveSpeed = c.feed;
    if (c.centred) options.center = NcCentring{999999999, 100, 0, 0};
    const NcResult result = MakeNcProgramFromText(c.text, options);
    if (c.refused) {
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.text.empty());
        EXPECT_NE(result.error.find(c.found), std::string::npos) << result.error;
        return;
    }
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_NE(result.text.find(c.found), std::string::npos) << result.text;
    EXPECT_EQ(ReadToolPath(result.text).error, "") << result.text;
}

// Far out: 100 m from the origin. An arc about a centre 200 m away.
constexpr const char* kFar = "100000 0 \n100010 0 \n100010 10 \n100000 0 \n\n";
constexpr const char* kFlatArc = "0 0 \n10 0 5 -200000 \n10 10 \n0 0 \n\n";

INSTANTIATE_TEST_SUITE_P(
    Fuzzed, MisreadNumberTest,
    ::testing::Values(
        // The least feed the settings take is 0 in inches' four decimals: F0 stops the machine.
        MisreadCase{"least_feed_in_inches", NcMachine::LinuxCnc, NcUnitChoice::Inch, kTwoContours, "50",
                    "0.001", false, "'0.001'", true},
        MisreadCase{"original_least_feed_in_inches", NcMachine::Parts, NcUnitChoice::Inch, kTwoContours,
                    "50", "0.001", false, "'0.001'", true},
        MisreadCase{"least_feed_in_millimetres", NcMachine::LinuxCnc, NcUnitChoice::Mm, kTwoContours,
                    "50", "0.001", false, "F0.001", false},
        // GRBL keeps eight digits of a number and drops the rest.
        MisreadCase{"grbl_height_of_nine_digits", NcMachine::Grbl, NcUnitChoice::Inch, kTwoContours,
                    "12345678", "900", false, "'12345678'", true},
        MisreadCase{"grbl_coordinate_of_nine_digits", NcMachine::Grbl, NcUnitChoice::Mm, kFar, "50",
                    "900", false, "8", true},
        MisreadCase{"grbl_same_coordinate_in_inches", NcMachine::Grbl, NcUnitChoice::Inch, kFar, "50",
                    "900", false, "X3937.0079", false},
        MisreadCase{"linuxcnc_reads_every_digit", NcMachine::LinuxCnc, NcUnitChoice::Mm, kFar, "50",
                    "900", false, "X100000 ", false},
        MisreadCase{"grbl_centred_far_out", NcMachine::Grbl, NcUnitChoice::Mm, kTwoContours, "50", "900",
                    true, "8", true},
        MisreadCase{"grbl_arc_offset_of_nine_digits", NcMachine::Grbl, NcUnitChoice::Mm, kFlatArc, "50",
                    "900", false, "F900\nX10\nY10\n", false},
        MisreadCase{"linuxcnc_arc_offset_of_nine_digits", NcMachine::LinuxCnc, NcUnitChoice::Mm,
                    kFlatArc, "50", "900", false, "G2 X10 Y0 I5 J-200000", false}),
    [](const ::testing::TestParamInfo<MisreadCase>& info) { return std::string(info.param.name); });

struct CommentCase {
    const char* name;
    NcMachine machine;
    std::string progNo;
    std::string firstLine;  // after the "%" where the dialect writes it
};

class ProgramCommentTest : public ::testing::TestWithParam<CommentCase> {};

// Parentheses would end or nest the comment; GRBL acts on '?', '!', '~' and on bytes from 0x80
// wherever they stand, so a katakana program name would reach it as commands.
TEST_P(ProgramCommentTest, KeepsOnlyWhatIsAComment) {
    const CommentCase& c = GetParam();
    NcOptions options = OptionsFor(c.machine);
    options.progNo = c.progNo;
    const NcResult result = MakeNcProgramFromText(kTwoContours, options);
    ASSERT_EQ(result.status, 0) << result.error;
    std::string text = result.text;
    if (text.starts_with("%\n")) text.erase(0, 2);
    EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProgramCommentTest,
    ::testing::Values(CommentCase{"grbl_katakana", NcMachine::Grbl, "ﾃｽﾄ?(1)", "(tracemill _____1_)"},
                      CommentCase{"linuxcnc_katakana", NcMachine::LinuxCnc, "ﾃｽﾄ?(1)",
                                  "(tracemill ﾃｽﾄ?_1_)"},
                      CommentCase{"grbl_realtime", NcMachine::Grbl, "A!B~C", "(tracemill A_B_C)"},
                      // No number: no comment, the program starts with its first words.
                      CommentCase{"grbl_empty", NcMachine::Grbl, "", "G17 G90 G94 G21"},
                      CommentCase{"grbl_long", NcMachine::Grbl, std::string(100, '7'),
                                  "(tracemill " + std::string(67, '7') + ")"}),
    [](const ::testing::TestParamInfo<CommentCase>& info) { return std::string(info.param.name); });

TEST(DialectLineNumbersTest, StartAgainAfterTheLargest) {
    std::string text;
    for (int i = 0; i < 100010; ++i) text += std::to_string(i % 2) + " " + std::to_string(i) + " \n";
    text += "\n";
    const NcResult result = MakeNcProgramFromText(text, OptionsFor(NcMachine::Fanuc));
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_NE(result.text.find("\nN99999X"), std::string::npos);
    const std::size_t after = result.text.find("\nN99999X");
    EXPECT_EQ(result.text.compare(result.text.find('\n', after + 1) + 1, 3, "N1X"), 0);
    EXPECT_TRUE(result.text.ends_with("M30\n%\n"));
}

// A tool path with every kind of move.
Toolpath PocketPath() {
    Toolpath path;
    path.safeZ = 5;
    path.feed = 600;
    path.plungeFeed = 150;
    path.spindle = 12000;
    const auto move = [&](PathMoveKind kind, double x, double y, double z, double i = 0, double j = 0) {
        path.moves.push_back(PathMove{kind, x, y, z, i, j});
    };
    move(PathMoveKind::Rapid, 10, 10, 5);
    move(PathMoveKind::Rapid, 10, 10, 1);
    move(PathMoveKind::Plunge, 10, 10, -0.5);
    move(PathMoveKind::Feed, 20, 10, -0.5);
    move(PathMoveKind::ArcCcw, 20, 20, -0.5, 0, 5);
    move(PathMoveKind::ArcCw, 10, 10, -0.5, -5, -5);
    move(PathMoveKind::Feed, 10, 10, -0.5);  // no change: no line
    move(PathMoveKind::Rapid, 10, 10, 5);
    return path;
}

TEST(ToolpathProgramTest, WritesModalWordsAndChangesOnly) {
    const NcResult result = WriteToolpathProgram(PocketPath(), DialectOf(NcMachine::LinuxCnc),
                                                 NcProgramWords{}, ProgramUnit::Mm);
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.text,
              "%\n(tracemill O1321)\nG17 G90 G94 G40 G49 G80 G21\nG0 Z5\nS12000 M3\nM8\n"
              "G0 X10 Y10\nZ1\nG1 Z-0.5 F150\nX20 F600\nG3 X20 Y20 I0 J5\nG2 X10 Y10 I-5 J-5\nG0 Z5\n"
              "G0 Z5\nM9\nM5\nG0 X0 Y0\nM2\n%\n");
    EXPECT_EQ(result.maxX, 20.0);
    EXPECT_EQ(result.maxY, 20.0);
}

// Where a controller takes no arcs they become chords; each stays within half the last
// decimal of the circle and the arc ends where it was meant to.
TEST(ToolpathProgramTest, ArcsAsChordsWhereTheControllerHasNone) {
    NcDialect noArcs = DialectOf(NcMachine::Grbl);
    noArcs.arcs = false;
    const NcResult result =
        WriteToolpathProgram(PocketPath(), noArcs, NcProgramWords{}, ProgramUnit::Mm);
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.text.find("\nG2 "), std::string::npos);
    EXPECT_EQ(result.text.find("\nG3 "), std::string::npos);
    const ToolPath read = ReadToolPath(result.text);
    ASSERT_TRUE(read.error.empty()) << read.error;
    // The two arcs: centre (20, 15) radius 5, centre (15, 15) radius sqrt(50). Every chord's
    // ends and middle lie on one of them, within the chord's height and the ends' rounding.
    const auto offCircles = [](double x, double y) {
        return std::min(std::fabs(std::hypot(x - 20, y - 15) - 5),
                        std::fabs(std::hypot(x - 15, y - 15) - std::sqrt(50.0)));
    };
    std::size_t chords = 0;
    ToolPosition from = read.start;
    for (const ToolMove& move : read.moves) {
        if (move.kind == MoveKind::Feed && move.to.z == -0.5 && from.z == -0.5 &&
            !(move.to.y == 10 && from.y == 10)) {
            ++chords;
            EXPECT_LE(offCircles(move.to.x, move.to.y), 0.0008) << move.line;
            EXPECT_LE(offCircles((move.to.x + from.x) / 2, (move.to.y + from.y) / 2), 0.0013)
                << move.line;
        }
        from = move.to;
    }
    EXPECT_GT(chords, 100u);
    EXPECT_NE(result.text.find("X20 Y20\n"), std::string::npos);
}

TEST(ToolpathProgramTest, InchesAndTheOriginal) {
    Toolpath path = PocketPath();
    path.moves.resize(4);
    NcResult inch =
        WriteToolpathProgram(path, DialectOf(NcMachine::Fanuc), NcProgramWords{}, ProgramUnit::Inch);
    ASSERT_EQ(inch.status, 0);
    EXPECT_NE(inch.text.find("N1G20\n"), std::string::npos);
    EXPECT_NE(inch.text.find("G01Z-0.5F150\n"), std::string::npos);
    const NcResult parts = WriteToolpathProgram(path, DialectOf(NcMachine::Parts),
                                                NcProgramWords{"O0042"}, ProgramUnit::Native);
    ASSERT_EQ(parts.status, 0);
    EXPECT_TRUE(
        parts.text.starts_with("%\nO0042\nG92X0Y0Z5.\nG90G17\nS12000M03\nM08\nG00X10.Y10.\nZ1.\n"))
        << parts.text;
    // The original's reader follows it.
    const ToolPath read = ReadToolPath(parts.text);
    EXPECT_TRUE(read.error.empty()) << read.error;
}

// Another controller's program: no G92, its first move lifts the tool above X0 Y0; comments, line
// numbers and the unit word are read, and an inch program is measured in millimetres.
TEST(DialectReadBackTest, InchProgramInMillimetres) {
    const ToolPath path = ReadToolPath(
        "%\n(tracemill O1)\nN1 G17 G90 G94 G20\nN2 G0 Z1\nN3 G0 X1 Y2 ; over\n"
        "N4 G1 Z-0.1 F10\nN5 X2\nN6 M2\n%\n");
    ASSERT_TRUE(path.error.empty()) << path.error;
    EXPECT_EQ(path.start.x, 0.0);
    EXPECT_EQ(path.start.z, 25.4);
    ASSERT_EQ(path.moves.size(), 3u);
    EXPECT_DOUBLE_EQ(path.moves[0].to.y, 50.8);
    EXPECT_DOUBLE_EQ(path.moves[2].to.x, 50.8);
    EXPECT_DOUBLE_EQ(path.moves[2].feed, 254.0);
    // A move before anything says where the tool is cannot be measured.
    EXPECT_FALSE(ReadToolPath("G0 X1 Y2\nM2\n").error.empty());
}

// The command line's and the settings file's names of the controllers are the table's.
TEST(DialectTableTest, SettingNamesTheRowsInOrder) {
    std::string names;
    for (const NcDialect& dialect : kNcDialects)
        names += (names.empty() ? "" : "|") + std::string(dialect.name);
    const SettingDef& machine = SettingOf(&Settings::NcMachineKind);
    EXPECT_EQ(names, machine.option.values);
    EXPECT_EQ(static_cast<std::size_t>(machine.choices), kNcDialects.size());
    EXPECT_EQ(Settings{}.NcMachineKind, static_cast<int32_t>(NcMachine::Parts) + 1);
    for (std::size_t i = 0; i < kNcDialects.size(); ++i)
        EXPECT_EQ(MachineNamed(kNcDialects[i].name), static_cast<NcMachine>(i));
}

}  // namespace
}  // namespace tracemill

namespace tracemill {
namespace {

// The options dialog names the controllers as their rows do, in the rows' order, and the
// command line by the rows' names.
TEST(DialectTableTest, SettingsRowNamesTheDialectsInOrder) {
    const SettingDef& row = SettingOf(&Settings::NcMachineKind);
    std::string labels, names;
    for (const NcDialect& d : kNcDialects) {
        labels += (labels.empty() ? "" : "|") + std::string(MessageTextIn(d.label, Language::Japanese));
        names += (names.empty() ? "" : "|") + std::string(d.name);
    }
    ASSERT_EQ(row.choices, static_cast<int32_t>(kNcDialects.size()));
    EXPECT_EQ(std::string(row.label.choices.japanese), labels);
    EXPECT_EQ(std::string(row.option.values), names);
}

}  // namespace
}  // namespace tracemill
