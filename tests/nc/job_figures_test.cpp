#include "nc/job_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "nc/gcode_reader.h"
#include "nc/nc_program.h"
#include "platform/language.h"
#include "support/temp_folder.h"

namespace tracemill {
namespace {

std::string ReadDataFile(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TRACEMILL_TEST_DATA) / "nc" / name;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    return testing_support::ReadBytes(path);
}

JobFigures FiguresOf(const std::string& program, double rapidRate = kDefaultRapidRate) {
    const ToolPath path = ReadToolPath(program);
    EXPECT_EQ(path.errorLine, 0u) << path.error;
    return ComputeJobFigures(path, rapidRate);
}

// The two-contour program, figured by hand. Start X0 Y0 Z50 (G92); contours (10,20) (30,20)
// (30,40) back to (10,20), and (50,20) (60,20) (60,32.5) back to (50,20); plunges from Z3 to
// Z-0.1 at F900.
struct WorkedCase {
    const char* name;
    const char* file;
    double rapid;  // exact sum, in the order of the moves
    const char* text;
    JobBox box;
};

constexpr double kWorkedCut = 3.1 + 20 + 20 + 28.284271247461902 /* sqrt 800 */ + 3.1 + 10 + 12.5 +
                              16.007810593582121 /* sqrt 256.25 */;

class WorkedExampleTest : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedExampleTest, FiguresAsComputedByHand) {
    const WorkedCase& c = GetParam();
    const JobFigures f = FiguresOf(ReadDataFile(c.file));
    EXPECT_NEAR(f.cuttingLength, kWorkedCut, 1e-9);
    EXPECT_NEAR(f.rapidLength, c.rapid, 1e-9);
    EXPECT_EQ(f.plunges, 2u);
    EXPECT_NEAR(f.minutes, kWorkedCut / 900 + c.rapid / 5000, 1e-12);
    EXPECT_EQ(FormatJobFigures(f), c.text);
    ASSERT_TRUE(f.lettering.has_value());
    EXPECT_EQ(f.lettering->minX, c.box.minX);
    EXPECT_EQ(f.lettering->minY, c.box.minY);
    EXPECT_EQ(f.lettering->maxX, c.box.maxX);
    EXPECT_EQ(f.lettering->maxY, c.box.maxY);
    EXPECT_FALSE(CheckWorkArea(f, 450, 150).any());
    EXPECT_EQ(WorkAreaWarning(CheckWorkArea(f, 450, 150)), "");
}

// The time from an hour on is given in hours, minutes and seconds, rounded to the second first;
// the English text puts the same numbers in the same places.
TEST(FormatJobFigures, TimeInHoursFromAnHourOn) {
    const struct {
        const char* name;
        double minutes;
        const char* time;
        const char* english;
    } rows[] = {
        {"under a minute", 10.13 / 60, "0分10秒", "0 min 10 s"},
        {"just under an hour", 59 + 59.4 / 60, "59分59秒", "59 min 59 s"},
        {"rounds up to the hour", 59 + 59.6 / 60, "1時間0分0秒", "1 h 0 min 0 s"},
        {"a long job", 451 + 22.0 / 60, "7時間31分22秒", "7 h 31 min 22 s"},
        {"a day and more", 25 * 60 + 1 + 1.0 / 60, "25時間1分1秒", "25 h 1 min 1 s"},
    };
    for (const auto& row : rows) {
        JobFigures f;
        f.plunges = 3;
        f.minutes = row.minutes;
        const std::string text = FormatJobFigures(f);
        EXPECT_EQ(text.substr(text.rfind(' ') + 1), row.time) << row.name;
        SetLanguage(Language::English);
        EXPECT_EQ(FormatJobFigures(f), "cutting length 0.0 rapid length 0.0 plunges 3 estimated time " +
                                           std::string(row.english))
            << row.name;
        SetLanguage(Language::Japanese);
    }
}

// Rapids: start to the first point, down to Z3 (47), lift to Z3 (3.1), over to the second
// contour (40), up to Z50 (50.1), back to X0 Y0.
INSTANTIATE_TEST_SUITE_P(TwoContours, WorkedExampleTest,
                         ::testing::Values(
                             // 113.0: 112.992...; 216.4: 216.412...; time 10.13 s.
                             WorkedCase{"AllCoordinates",
                                        "two_contours_all.nc",
                                        22.360679774997898 /* sqrt 500 */ + 47 + 3.1 + 40 + 50.1 +
                                            53.851648071345040 /* sqrt 2900 */,
                                        "切削長 113.0 早送り長 216.4 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分10秒",
                                        {10, 20, 60, 40}},
                             WorkedCase{"ChangedOnly",
                                        "two_contours_changed.nc",
                                        22.360679774997898 + 47 + 3.1 + 40 + 50.1 + 53.851648071345040,
                                        "切削長 113.0 早送り長 216.4 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分10秒",
                                        {10, 20, 60, 40}},
                             // Centred by (195, 55): the start is further from the first point and the
                             // return longer; 614.711...; time 14.91 s.
                             WorkedCase{"CentredAll",
                                        "two_contours_centred_all.nc",
                                        218.28879952943209 /* sqrt(205^2 + 75^2) */ + 47 + 3.1 + 40 +
                                            50.1 + 256.22255950637628 /* sqrt(245^2 + 75^2) */,
                                        "切削長 113.0 早送り長 614.7 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分15秒",
                                        {205, 75, 255, 95}},
                             WorkedCase{"CentredChanged",
                                        "two_contours_centred_changed.nc",
                                        218.28879952943209 + 47 + 3.1 + 40 + 50.1 + 256.22255950637628,
                                        "切削長 113.0 早送り長 614.7 ﾌﾟﾗﾝｼﾞ 2 推定時間 0分15秒",
                                        {205, 75, 255, 95}}),
                         [](const ::testing::TestParamInfo<WorkedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(JobFiguresTest, WholeNumberProgramGivesExactFigures) {
    // 3-4-5 triangles so every length is whole: rapid 1000 + 10 + 600 = 1610 at 5000 per minute
    // is 19.32 s; feed 10 (plunge) + 800 at F60 is 810 s; 829.32 s in all.
    const JobFigures f = FiguresOf(
        "%\nO0001\nG92X0Y0Z0.\nG90G17G00X600.Y800.\nG01Z-10.F60\nX600.Y0.\nG00Z0.\nX0Y0\nM30\n%\n");
    EXPECT_EQ(f.cuttingLength, 810.0);
    EXPECT_EQ(f.rapidLength, 1610.0);
    EXPECT_EQ(f.plunges, 1u);
    EXPECT_DOUBLE_EQ(f.minutes * 60, 829.32);
    EXPECT_EQ(FormatJobFigures(f), "切削長 810.0 早送り長 1610.0 ﾌﾟﾗﾝｼﾞ 1 推定時間 13分49秒");
    // The rapid rate is the caller's: at 1610 per minute the rapids take one minute.
    EXPECT_DOUBLE_EQ(
        FiguresOf("G92X0Y0Z0.\nG00X600.Y800.\nG01Z-10.F60\nX600.Y0.\nG00Z0.\nX0Y0\n", 1610).minutes,
        13.5 + 1);
}

TEST(JobFiguresTest, EachFeedMoveTakesTheFeedInForce) {
    // 60 at F60 (1 min), then 60 at F120 (0.5 min); a feed move upward is no plunge, a ramp
    // that goes down while moving is one.
    const JobFigures f = FiguresOf("G92X0Y0Z0.\nG01X60.F60\nX120.F120\nZ5.\nX150.Z-35.\n");
    EXPECT_EQ(f.plunges, 1u);
    EXPECT_DOUBLE_EQ(f.minutes, 1.0 + 0.5 + 5.0 / 120 + 50.0 / 120);
    EXPECT_EQ(f.rapidLength, 0.0);
}

TEST(JobFiguresTest, LetteringBoxSpansFeedMovesOnly) {
    // The rapids reach far out; only the cutting moves make the box.
    const JobFigures f =
        FiguresOf("G92X0Y0Z50.\nG00X-100.Y500.\nX10.Y-2.\nG01Z-0.1F900\nX12.5Y7.\nG00Z3.\nX900.\n");
    ASSERT_TRUE(f.lettering.has_value());
    EXPECT_EQ(f.lettering->minX, 10.0);
    EXPECT_EQ(f.lettering->minY, -2.0);
    EXPECT_EQ(f.lettering->maxX, 12.5);
    EXPECT_EQ(f.lettering->maxY, 7.0);
    EXPECT_EQ(FormatLetteringBox(f), "切削範囲 X10〜12.5 Y-2〜7");

    const JobFigures rapidsOnly = FiguresOf("G92X0Y0Z50.\nG00X-100.Y500.\n");
    EXPECT_FALSE(rapidsOnly.lettering.has_value());
    EXPECT_EQ(FormatLetteringBox(rapidsOnly), "");
    EXPECT_FALSE(CheckWorkArea(rapidsOnly, 10, 10).any());
    EXPECT_EQ(FormatJobFigures(FiguresOf("")), "切削長 0.0 早送り長 0.0 ﾌﾟﾗﾝｼﾞ 0 推定時間 0分0秒");
}

struct FormatCase {
    const char* name;
    double cut, rapid;
    std::size_t plunges;
    double seconds;
    const char* text;
};

class FiguresFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FiguresFormatTest, Text) {
    const FormatCase& c = GetParam();
    JobFigures f;
    f.cuttingLength = c.cut;
    f.rapidLength = c.rapid;
    f.plunges = c.plunges;
    f.minutes = c.seconds / 60;
    EXPECT_EQ(FormatJobFigures(f), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, FiguresFormatTest,
    ::testing::Values(
        FormatCase{"Example", 12345.6, 234.5, 42, 822,
                   "切削長 12345.6 早送り長 234.5 ﾌﾟﾗﾝｼﾞ 42 推定時間 13分42秒"},
        FormatCase{"HalfTenthUp", 0.25, 12345.649, 0, 59.4,
                   "切削長 0.3 早送り長 12345.6 ﾌﾟﾗﾝｼﾞ 0 推定時間 0分59秒"},
        FormatCase{"CarryIntoWhole", 9.96, 99.95, 1, 59.6,
                   "切削長 10.0 早送り長 100.0 ﾌﾟﾗﾝｼﾞ 1 推定時間 1分0秒"},
        FormatCase{"TwoHours", 1e7, 0, 3, 7290.6,
                   "切削長 10000000.0 早送り長 0.0 ﾌﾟﾗﾝｼﾞ 3 推定時間 2時間1分31秒"},
        FormatCase{"Huge", 1e20, 0, 0, 6e20,
                   "切削長 100000000000000000000.0 早送り長 0.0 ﾌﾟﾗﾝｼﾞ 0 推定時間 "
                   "166666666666666656時間0分0秒"},
        // Figures no path the reader reads can have are shown as "-", never cast.
        FormatCase{"Infinite", INFINITY, 1, 0, INFINITY, "切削長 - 早送り長 1.0 ﾌﾟﾗﾝｼﾞ 0 推定時間 -"},
        FormatCase{"NotANumber", NAN, NAN, 1, NAN, "切削長 - 早送り長 - ﾌﾟﾗﾝｼﾞ 1 推定時間 -"},
        FormatCase{"Negative", -1, 2, 0, -5, "切削長 - 早送り長 2.0 ﾌﾟﾗﾝｼﾞ 0 推定時間 -"},
        FormatCase{"LargestDouble", 1.7976931348623157e308, 0, 0, 1,
                   "切削長 - 早送り長 0.0 ﾌﾟﾗﾝｼﾞ 0 推定時間 0分1秒"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The reader keeps every figure finite: the longest moves it lets through, at the least feed
// and the least rapid rate, still give figures of digits; a rate below 1 is not divided by.
TEST(JobFiguresTest, FiguresAtTheReadersLimitsStayNumbers) {
    const std::string program =
        "G92X0Y0Z0.\nG01X999999999.999Y-999999999.999Z999999999.999F0.001\n"
        "X-999999999.999Y999999999.999Z-999999999.999\nG00X999999999.999\n";
    for (double rate : {1.0, 0.0, -5.0, std::nan("")}) {
        const std::string text = FormatJobFigures(FiguresOf(program, rate));
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find('-', text.find("切削長")), std::string::npos);
        EXPECT_EQ(text.find("inf"), std::string::npos);
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_NE(text.find("推定時間 "), std::string::npos);
    }
    EXPECT_LT(FormatJobFigures(FiguresOf(program, 1)).size(), 120u);
}

JobFigures FiguresOfCoordinates(const std::string& coordinates, std::optional<NcCentring> center) {
    NcOptions options;
    options.center = center;
    const NcResult nc = MakeNcProgramFromText(coordinates, options);
    EXPECT_EQ(nc.status, 0) << nc.error;
    return FiguresOf(nc.text);
}

TEST(WorkAreaTest, UncentredLetteringLargerThanTheArea) {
    // 0..500 by -3..160 on a 450 by 150 area, placed where the coordinates say.
    const JobFigures f = FiguresOfCoordinates("0 -3 \n500 -3 \n500 160 \n0 -3 \n\n", std::nullopt);
    const WorkAreaExcess e = CheckWorkArea(f, 450, 150);
    EXPECT_EQ(e.left, 0.0);
    EXPECT_EQ(e.right, 50.0);
    EXPECT_EQ(e.bottom, 3.0);
    EXPECT_EQ(e.top, 10.0);
    EXPECT_EQ(WorkAreaWarning(e), "ﾜｰｸ領域を X+50 / Y-3 / Y+10 はみ出しています");
}

TEST(WorkAreaTest, CentredLetteringWiderThanTheAreaOverhangsBothSides) {
    // 500 wide on 450: centring moves it by -25, so it overhangs 25 on the left and the right;
    // 100 high on 150 stays inside.
    const JobFigures f =
        FiguresOfCoordinates("0 0 \n500 0 \n500 100 \n0 0 \n\n", NcCentring{450, 150, 0, 0});
    const WorkAreaExcess e = CheckWorkArea(f, 450, 150);
    EXPECT_EQ(WorkAreaWarning(e), "ﾜｰｸ領域を X-25 / X+25 はみ出しています");
    EXPECT_EQ(e.bottom, 0.0);
    EXPECT_EQ(e.top, 0.0);
    // With an odd overhang the halves are fractions: 451.5 wide gives 0.75 each side.
    const JobFigures odd =
        FiguresOfCoordinates("0 0 \n451.5 0 \n451.5 100 \n0 0 \n\n", NcCentring{450, 150, 0, 0});
    EXPECT_EQ(WorkAreaWarning(CheckWorkArea(odd, 450, 150)),
              "ﾜｰｸ領域を X-0.75 / X+0.75 はみ出しています");
}

TEST(WorkAreaTest, EdgesBelongToTheAreaAndTinyReachesStillShow) {
    JobFigures f;
    f.lettering = JobBox{0, 0, 450, 150};
    EXPECT_FALSE(CheckWorkArea(f, 450, 150).any());
    f.lettering = JobBox{-0.0001, 0, 450.0004, 150.12345};
    EXPECT_EQ(WorkAreaWarning(CheckWorkArea(f, 450, 150)),
              "ﾜｰｸ領域を X-0.001 / X+0.001 / Y+0.123 はみ出しています");
}

TEST(JobReportTest, StatusLineIsTheErrorOrTheFiguresWithTheWarning) {
    const std::string inside = "G92X0Y0Z0.\nG01X10.F60\n";
    JobReport report = ReportJob(inside, kDefaultRapidRate, 450, 150);
    EXPECT_EQ(report.StatusLine(), "切削長 10.0 早送り長 0.0 ﾌﾟﾗﾝｼﾞ 0 推定時間 0分10秒");
    EXPECT_EQ(report.boxText, "切削範囲 X0〜10 Y0〜0");

    report = ReportJob(inside, kDefaultRapidRate, 8, 150);
    EXPECT_EQ(report.StatusLine(),
              "切削長 10.0 早送り長 0.0 ﾌﾟﾗﾝｼﾞ 0 推定時間 0分10秒  ﾜｰｸ領域を X+2 はみ出しています");

    // Reading stopped: the line is named, and half a program gives no warning.
    report = ReportJob(inside + "G91\nX900.\n", kDefaultRapidRate, 8, 150);
    EXPECT_EQ(report.StatusLine(), "NCﾌﾟﾛｸﾞﾗﾑの 3 行目を読めません: \"G91\"");
    EXPECT_EQ(report.warning, "");
    EXPECT_EQ(report.path.moves.size(), 1u);
}

// The command line reports without keeping the moves; it must tell exactly what the path page
// tells about the same program.
TEST(JobReportTest, ReportWithoutTheMovesTellsTheSame) {
    struct Case {
        const char* name;
        std::string program;
        double workX;
    };
    const std::vector<Case> cases = {
        {"CentredInside", ReadDataFile("two_contours_centred_changed.nc"), 450},
        {"BeyondTheArea", ReadDataFile("two_contours_all.nc"), 40},
        {"StopsHalfWay", "G92X0Y0Z0.\nG01X10.F60\nG00X20.\nG91\nX900.\n", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JobReport kept = ReportJob(c.program, 3000, c.workX, 150, KeepMoves::Yes);
        const JobReport figuresOnly = ReportJob(c.program, 3000, c.workX, 150, KeepMoves::No);
        EXPECT_FALSE(kept.path.moves.empty());
        EXPECT_TRUE(figuresOnly.path.moves.empty());
        EXPECT_EQ(figuresOnly.figures.cuttingLength, kept.figures.cuttingLength);
        EXPECT_EQ(figuresOnly.figures.rapidLength, kept.figures.rapidLength);
        EXPECT_EQ(figuresOnly.figures.minutes, kept.figures.minutes);
        EXPECT_EQ(figuresOnly.figures.plunges, kept.figures.plunges);
        EXPECT_EQ(figuresOnly.StatusLine(), kept.StatusLine());
        EXPECT_EQ(figuresOnly.boxText, kept.boxText);
        EXPECT_EQ(figuresOnly.warning, kept.warning);
        EXPECT_EQ(figuresOnly.error, kept.error);
    }
}

// Coordinate texts as the tracer and hand edits make them: contours of plain and long numbers,
// negative ones, whole circles and arc runs with their centres ("X Y CX CY ").
std::string GeneratedCoordinates(unsigned seed, bool arcs) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(-40.0, 400.0);
    std::uniform_int_distribution<int> count(1, 12);
    std::string text;
    char line[160];
    const int contours = count(random);
    for (int c = 0; c < contours; ++c) {
        if (c > 0) text += "\n";
        const double x0 = place(random), y0 = place(random) / 3;
        const int points = count(random);
        for (int k = 0; k < points; ++k) {
            const double x = x0 + k * 1.7, y = y0 + (k % 3) * 0.25;
            switch (random() % 4) {
            case 0: std::snprintf(line, sizeof line, "%.3f %.3f \n", x, y); break;
            case 1: std::snprintf(line, sizeof line, "%.9g %.9g \n", x, y); break;
            case 2: std::snprintf(line, sizeof line, "%.0f %.1f\n", x, y); break;
            default: std::snprintf(line, sizeof line, "%.3f %.3f \n", x, y + 1e-7); break;
            }
            text += line;
        }
        if (!arcs) continue;
        // A run on one circle, a quarter to most of a turn, then back to its start.
        const double cx = x0 + 30, cy = y0 + 8, r = 0.2 + (random() % 100) * 0.3;
        const int steps = 2 + static_cast<int>(random() % 9);
        const double sweep = (random() % 2 ? 1 : -1) * (0.5 + (random() % 50) * 0.1);
        for (int k = 0; k <= steps; ++k) {
            const double a = sweep * k / steps;
            std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f \n", cx + r * std::cos(a),
                          cy + r * std::sin(a), cx, cy);
            text += line;
        }
    }
    return text;
}

// The moves kept while a program is written (for the path page) are those reading its text back
// gives, to the last bit, up to the same line that stops the reading.
void ExpectSamePath(const ToolPath& written, const ToolPath& read) {
    EXPECT_EQ(written.start.x, read.start.x);
    EXPECT_EQ(written.start.y, read.start.y);
    EXPECT_EQ(written.start.z, read.start.z);
    EXPECT_EQ(written.errorLine, read.errorLine);
    EXPECT_EQ(written.error, read.error);
    ASSERT_EQ(written.moves.size(), read.moves.size());
    for (std::size_t i = 0; i < read.moves.size(); ++i) {
        const ToolMove& a = written.moves[i];
        const ToolMove& b = read.moves[i];
        ASSERT_TRUE(a.to.x == b.to.x && a.to.y == b.to.y && a.to.z == b.to.z && a.feed == b.feed &&
                    a.line == b.line && a.kind == b.kind)
            << "move " << i << " of line " << b.line;
    }
}

// The figures taken while a program is written are those its text gives when read back, to the
// last bit, with the same line that stops the reading: every controller row, unit, order,
// centring and changed-only setting, and setting texts that make lines the reader refuses.
TEST(WrittenFiguresTest, SameAsReadingTheProgramBack) {
    struct Words {
        const char* name;
        const char* feed;
        const char* height;
        const char* progNo;
    };
    const Words wordCases[] = {
        {"plain", "900", "50", "O1321"},           {"point feed", "900.", "12.5", "O1"},
        {"zero feed", "0", "50", "O1321"},         {"unreadable feed", "fast", "50", "O1321"},
        {"tiny feed", "0.0001", "50", "O1321"},    {"huge height", "900", "2000000000", "O1321"},
        {"negative height", "900", "-5", "(job)"}, {"odd program number", "900", "50", "%"},
    };
    const NcMachine machines[] = {NcMachine::Parts, NcMachine::LinuxCnc, NcMachine::Grbl,
                                  NcMachine::Mach, NcMachine::Fanuc};
    const NcUnitChoice units[] = {NcUnitChoice::Machine, NcUnitChoice::Mm, NcUnitChoice::Inch};
    int compared = 0, refused = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const std::string coordinates = GeneratedCoordinates(seed, seed % 2 == 0);
        for (const Words& words : wordCases) {
            for (const NcMachine machine : machines) {
                for (const NcUnitChoice unit : units) {
                    for (int variant = 0; variant < 4; ++variant) {
                        NcOptions options;
                        options.moveSpeed = words.feed;
                        options.zMoveDistance = words.height;
                        options.progNo = words.progNo;
                        options.machine = machine;
                        options.units = unit;
                        options.order = variant % 2 ? NcOrder::Shortest : NcOrder::Font;
                        options.changedOnly = variant < 2;
                        if (variant == 3) options.center = NcCentring{};
                        options.takeFigures = true;
                        options.keepMoves = variant >= 2;
                        SCOPED_TRACE(testing::Message()
                                     << "seed " << seed << ", " << words.name << ", machine "
                                     << static_cast<int>(machine) << ", unit " << static_cast<int>(unit)
                                     << ", variant " << variant);
                        const NcResult result = MakeNcProgramFromText(coordinates, options);
                        if (result.status != 0) {
                            ++refused;
                            EXPECT_FALSE(result.figures.has_value());
                            continue;
                        }
                        ASSERT_TRUE(result.figures.has_value());
                        const JobReport read = ReportJob(result.text, 1234, 450, 150, KeepMoves::No);
                        const JobReport written = ReportWrittenJob(*result.figures, 1234, 450, 150);
                        EXPECT_EQ(written.figures.cuttingLength, read.figures.cuttingLength);
                        EXPECT_EQ(written.figures.rapidLength, read.figures.rapidLength);
                        EXPECT_EQ(written.figures.minutes, read.figures.minutes);
                        EXPECT_EQ(written.figures.plunges, read.figures.plunges);
                        ASSERT_EQ(written.figures.lettering.has_value(),
                                  read.figures.lettering.has_value());
                        if (read.figures.lettering) {
                            EXPECT_EQ(written.figures.lettering->minX, read.figures.lettering->minX);
                            EXPECT_EQ(written.figures.lettering->minY, read.figures.lettering->minY);
                            EXPECT_EQ(written.figures.lettering->maxX, read.figures.lettering->maxX);
                            EXPECT_EQ(written.figures.lettering->maxY, read.figures.lettering->maxY);
                        }
                        EXPECT_EQ(written.path.errorLine, read.path.errorLine);
                        EXPECT_EQ(written.error, read.error);
                        EXPECT_EQ(written.StatusLine(), read.StatusLine());
                        EXPECT_EQ(written.boxText, read.boxText);
                        if (options.keepMoves) {
                            ASSERT_TRUE(result.figures->path.has_value());
                            ExpectSamePath(*result.figures->path, ReadToolPath(result.text));
                        } else {
                            EXPECT_FALSE(result.figures->path.has_value());
                        }
                        ++compared;
                    }
                }
            }
        }
    }
    // The table must reach programs, not only refusals.
    EXPECT_GT(compared, 500);
    EXPECT_GT(refused, 0);
}

// Without being asked, the program is written as before and carries no figures.
TEST(WrittenFiguresTest, OnlyWhenAsked) {
    NcOptions options;
    const NcResult plain = MakeNcProgramFromText(GeneratedCoordinates(3, true), options);
    options.takeFigures = true;
    const NcResult followed = MakeNcProgramFromText(GeneratedCoordinates(3, true), options);
    EXPECT_FALSE(plain.figures.has_value());
    ASSERT_TRUE(followed.figures.has_value());
    EXPECT_EQ(plain.text, followed.text);
}

// A line that is a straight move in X and Y alone ("X1.Y2.", either left out, "G01" in front
// where the motion is named again), as a writer hands it to ProgramFollower::Straight.
struct StraightLine {
    bool feedWord = false;
    std::optional<double> x, y;
};

std::optional<StraightLine> AsStraight(std::string_view line) {
    StraightLine s;
    if (line.starts_with("G01")) {
        s.feedWord = true;
        line.remove_prefix(3);
    }
    for (const char letter : {'X', 'Y'}) {
        if (line.empty() || line[0] != letter) continue;
        const std::size_t end = std::min(line.find_first_not_of("0123456789.-", 1), line.size());
        const std::optional<double> value = ReadProgramNumber(line.substr(1, end - 1));
        if (!value) return std::nullopt;
        (letter == 'X' ? s.x : s.y) = value;
        line.remove_prefix(end);
    }
    if (!line.empty() || (!s.x && !s.y)) return std::nullopt;
    return s;
}

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// A program followed for its figures alone, each move added to the sum as it is read: the
// straight moves in X and Y through Straight (the writer's way) or every line through Line.
// Its figures and the line that stops it must be those of reading the text back, to the last
// bit, the sign of a zero in the box included: the quick way skips steps of the whole one only
// where they change nothing.
TEST(FollowedFiguresTest, SameAsReadingTheTextBack) {
    struct Case {
        const char* name;
        const char* program;
        std::size_t stopLine;  // where reading stops, 0 when read through
    };
    const Case cases[] = {
        // The box spans the start: the first feed move starts at no end of a feed move.
        {"FirstMoveAfterTheStart", "F100\nG01\nG92X0Y0Z0.\nX10.Y5.\nY-3.\n", 0},
        // The box spans where the rapid move ends, X30 Y12, by the feed move that starts there.
        {"FeedAfterARapidMove",
         "G92X0Y0Z5.\nG00X-7.Y2.\nG01Z-1.F300\nX4.\nY6.\nG00Z5.\nX30.Y12.\nG01X25.\nY9.\n", 0},
        {"FeedNamedAgainAfterAnArc", "G92X0Y0Z3.\nG01Z-0.5F600\nG02X10.Y0I5.J0\nG01X10.Y-4.\nX0\n", 0},
        // G1 named on the line while G0 is in force, and G0 left in force for the next line.
        {"FeedNamedWhileRapidInForce", "G92X0Y0Z3.\nG01X1.F200\nG00\nG01X2.\nX3.\nG00\nX4.\nY1.\n", 0},
        {"FeedChangedOnTheLine", "G92X0Y0Z3.\nG01Z-1.F100\nX5.\nX6.F250\nX7.Y0.125\n", 0},
        {"Inches", "G20\nG92X0Y0Z0.1\nG01Z-0.004F20.\nX1.2345Y0.5\nX-0.3\nG00Z0.1\nX0Y0\nM30\n%\n", 0},
        // The box keeps its bound against an equal coordinate: +0 against -0, and -0 against +0.
        {"SignedZeros", "G92X0Y0Z3.\nG01Z-1.F100\nX-0.\nY-0.\n", 0},
        {"SignedZerosFromTheStart", "G92X-0.Y-0.Z3.\nG01Z-1.F100\nX0\nY0\n", 0},
        {"NoFeedInForce", "G92X0Y0Z3.\nG00X1.\nG01X5.\nX6.\n", 3},
        {"MoveBeforeTheStart", "F100\nG01\nX5.\nG92X0Y0Z0.\n", 3},
        {"BeyondTheLimit", "G92X0Y0Z3.\nG01Z-1.F100\nX999999999.999\nY1000000000.\nY5.\n", 4},
        // 39370079 in is 1000000006.6 mm: beyond the limit only once in millimetres.
        {"BeyondTheLimitInMillimetres", "G20\nG92X0Y0Z1.\nG01Z-0.1F10\nX39370078.\nX39370079.\nY1.\n",
         5},
        {"AfterTheEnd", "G92X0Y0Z3.\nG01Z-1.F100\nX5.\nM30\nX6.\n", 5},
        {"NothingAfterAStop", "G92X0Y0Z3.\nG01Z-1.F100\nX5.\nQ1\nX6.\nY7.\n", 4},
    };
    for (const Case& c : cases) {
        const JobReport read = ReportJob(c.program, 1234, 450, 150, KeepMoves::Yes);
        ASSERT_EQ(read.path.errorLine, c.stopLine) << c.name << ": " << read.error;
        for (const bool straightWay : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (straightWay ? ", Straight" : ", Line"));
            JobFiguresSum sum;
            ProgramFollower follower(sum);
            std::size_t straights = 0;
            std::string_view rest = c.program;
            while (!rest.empty()) {
                const std::string_view line = rest.substr(0, rest.find('\n'));
                rest.remove_prefix(std::min(line.size() + 1, rest.size()));
                const std::optional<StraightLine> s = straightWay ? AsStraight(line) : std::nullopt;
                if (s) {
                    ++straights;
                    follower.Straight(s->feedWord, s->x ? &*s->x : nullptr, s->y ? &*s->y : nullptr,
                                      line);
                } else {
                    follower.Line(line);
                }
            }
            if (straightWay) {
                EXPECT_GT(straights, 0u);
            }
            const ToolPath stop = follower.Finish();
            const JobFigures f = sum.Figures(1234);
            EXPECT_EQ(stop.errorLine, read.path.errorLine);
            EXPECT_EQ(stop.error, read.error);
            EXPECT_EQ(Bits(f.cuttingLength), Bits(read.figures.cuttingLength));
            EXPECT_EQ(Bits(f.rapidLength), Bits(read.figures.rapidLength));
            EXPECT_EQ(Bits(f.minutes), Bits(read.figures.minutes));
            EXPECT_EQ(f.plunges, read.figures.plunges);
            ASSERT_EQ(f.lettering.has_value(), read.figures.lettering.has_value());
            if (f.lettering) {
                EXPECT_EQ(Bits(f.lettering->minX), Bits(read.figures.lettering->minX));
                EXPECT_EQ(Bits(f.lettering->minY), Bits(read.figures.lettering->minY));
                EXPECT_EQ(Bits(f.lettering->maxX), Bits(read.figures.lettering->maxX));
                EXPECT_EQ(Bits(f.lettering->maxY), Bits(read.figures.lettering->maxY));
            }
        }
    }
}

}  // namespace
}  // namespace tracemill
