#include "nc/nc_program.h"

#include "platform/messages.h"
#include "platform/numtext.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace tracemill {
namespace {

// The check is an EXPECT because gtest's ASSERT macros return without a value and do not compile
// in a function that returns one. A file that is not there fails the test with its path, and the
// read is still attempted.
std::string ReadDataFile(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TRACEMILL_TEST_DATA) / "nc" / name;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    return testing_support::ReadBytes(path);
}

// Splits at line feeds only, so a carriage return stays part of its line and shows up as a
// difference. A final line feed adds no empty last line: "a\nb\n" and "a\nb" both give two lines,
// so a test that cares about the last line end has to look at the text itself.
std::vector<std::string> ProgramLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// rfind with position 0 can only match at the start of the line, which makes it a prefix test that
// does not scan the rest. The head "G00Z3." therefore counts lifts between contours but neither
// "G00Z50." nor the header's "Z3.M08".
std::size_t CountLinesStartingWith(const std::vector<std::string>& lines, const std::string& head) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; }));
}

// Leaves the other settings at their defaults, on which the fixed header and trailer texts
// expected below depend. Without a second argument the points are not centred.
NcOptions Options(bool changedOnly, std::optional<NcCentring> center = std::nullopt) {
    NcOptions options;
    options.changedOnly = changedOnly;
    options.center = center;
    return options;
}

// The two-contour text and its four programs are kept as files beside the tests.
struct GoldenCase {
    const char* name;
    const char* expectedFile;
    bool changedOnly;
    bool centred;
};

// The empty fixture ties the case type to the TEST_P body; the instantiation below supplies the
// rows, and its name function uses each row's name as the test's suffix, so names may hold only
// characters gtest accepts there.
class NcGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(NcGoldenTest, MatchesExpectedProgramLineForLine) {
    const GoldenCase& c = GetParam();
    // A work area of 450 x 150 with no adjustment. With the maxima 60 and 40 the points move by
    // (450 - 60) / 2 = 195 in X and (150 - 40) / 2 = 55 in Y, so 10 20 is written as 205 75.
    const std::optional<NcCentring> center =
        c.centred ? std::optional<NcCentring>(NcCentring{450, 150, 0, 0}) : std::nullopt;
    const NcResult result =
        MakeNcProgramFromText(ReadDataFile("two_contours.txt"), Options(c.changedOnly, center));
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(ProgramLines(result.text), ProgramLines(ReadDataFile(c.expectedFile)));
    // The line comparison above cannot tell whether the last line is ended, because ProgramLines
    // gives the same list either way.
    EXPECT_EQ(result.text.back(), '\n');
    // Two contours of four points: 7 header lines, 3 cuts, then lift, move and plunge, 3 more cuts
    // and 6 trailer lines make 22. The count is the same with changed-only output because no point
    // here repeats both words of the one before it.
    EXPECT_EQ(result.lineCount, 22u);
    // Raw maxima, also after centring.
    EXPECT_EQ(result.maxX, 60.0);
    EXPECT_EQ(result.maxY, 40.0);
}

INSTANTIATE_TEST_SUITE_P(
    TwoContours, NcGoldenTest,
    ::testing::Values(GoldenCase{"AllCoordinates", "two_contours_all.nc", false, false},
                      GoldenCase{"ChangedOnly", "two_contours_changed.nc", true, false},
                      GoldenCase{"CentredAll", "two_contours_centred_all.nc", false, true},
                      GoldenCase{"CentredChanged", "two_contours_centred_changed.nc", true, true}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// Files come with any line ends and sometimes a byte-order mark; a text may stop without its
// final separator or its final line end. All of these give the program of the plain text.
struct LineEndCase {
    const char* name;
    std::string text;
};

// gtest finds this overload through the argument's namespace when it prints a parameter. Without
// it the struct would be shown as a dump of its bytes.
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class NcLineEndTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(NcLineEndTest, SameProgramAsThePlainText) {
    const std::string plain = ReadDataFile("two_contours.txt");
    for (bool changedOnly : {false, true}) {
        // The expected program comes from the same function, so this test shows only that the
        // forms agree with one another. What the plain text must give is pinned by the golden
        // files.
        const NcResult expected = MakeNcProgramFromText(plain, Options(changedOnly));
        const NcResult result = MakeNcProgramFromText(GetParam().text, Options(changedOnly));
        ASSERT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(ProgramLines(result.text), ProgramLines(expected.text));
        EXPECT_EQ(result.lineCount, expected.lineCount);
        EXPECT_EQ(result.maxX, 60.0);
        EXPECT_EQ(result.maxY, 40.0);
    }
}

// Puts the given end after each of the ten pieces. The two empty pieces thereby become the empty
// lines that close the contours, the last of them being the final separator.
std::string WithLineEnd(const std::string& end) {
    std::string text;
    for (const char* line :
         {"10 20 ", "30 20 ", "30 40 ", "10 20 ", "", "50 20 ", "60 20 ", "60 32.5 ", "50 20 ", ""}) {
        text += line + end;
    }
    return text;
}

// In the mixed text "10 20 \r\n\r50 20 " the pair \r\n is a single line end and the lone \r after
// it forms the empty separator line. Reading the pair as two ends would put a separator after that
// point and leave a second one to be read as a point.
INSTANTIATE_TEST_SUITE_P(
    Texts, NcLineEndTest,
    ::testing::Values(LineEndCase{"Lf", WithLineEnd("\n")}, LineEndCase{"CrLf", WithLineEnd("\r\n")},
                      LineEndCase{"Cr", WithLineEnd("\r")},
                      LineEndCase{"Mixed",
                                  "10 20 \r\n30 20 \r30 40 \n10 20 \r\n\r50 20 \n60 20 \r\n60 32.5 \r"
                                  "50 20 \n\r\n"},
                      LineEndCase{"ByteOrderMark", "\xEF\xBB\xBF" + WithLineEnd("\n")},
                      LineEndCase{"ByteOrderMarkCrLf", "\xEF\xBB\xBF" + WithLineEnd("\r\n")},
                      LineEndCase{"NoFinalSeparator",
                                  "10 20 \n30 20 \n30 40 \n10 20 \n\n50 20 \n60 20 \n"
                                  "60 32.5 \n50 20 \n"},
                      LineEndCase{"NoFinalLineEnd",
                                  "10 20 \n30 20 \n30 40 \n10 20 \n\n50 20 \n60 20 \n"
                                  "60 32.5 \n50 20 "},
                      LineEndCase{"CrNoFinalSeparator",
                                  "10 20 \r30 20 \r30 40 \r10 20 \r\r50 20 \r60 20 \r"
                                  "60 32.5 \r50 20 \r"}),
    [](const ::testing::TestParamInfo<LineEndCase>& info) { return std::string(info.param.name); });

// The tracer writes outline fractions of 1/65536 in the general form, which uses its exponent
// below 0.0001; a controller cannot read that, so the program has the same value in decimals.
TEST(NcProgramTest, SmallCoordinatesInFixedNotation) {
    const NcResult result = MakeNcProgramFromText(
        "1.52587890625E-5 -0.00005 \n0.0001 1e-7 \n1.52587890625E-5 -0.00005 \n\n", Options(false));
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> lines = ProgramLines(result.text);
    EXPECT_EQ(lines[3], "G90G17G00X0.0000152587890625Y-0.00005");
    EXPECT_EQ(lines[7], "X0.0001Y0.0000001");
    EXPECT_EQ(lines[8], "X0.0000152587890625Y-0.00005");
    for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("Ee"), std::string::npos) << line;
}

// Doubles just below 1e9 lie about 1.2e-7 apart, so the text -999999999.9999999 is read as a value
// still smaller in size than 1e9. The reach check goes by that value and not by the rounded form,
// which prints as the limit itself.
TEST(NcProgramTest, LargestCoordinatesWithinReach) {
    const NcResult result = MakeNcProgramFromText(
        "999999999.999 -999999999.9999999 \n0 0 \n999999999.999 -999999999.9999999 \n\n",
        Options(false));
    ASSERT_EQ(result.status, 0) << result.error;
    // Below the limit, written as the general form rounds it to 15 digits.
    EXPECT_EQ(ProgramLines(result.text)[3], "G90G17G00X999999999.999Y-1000000000.");
}

// The loop reports how far it is and stops when asked to; a stopped run leaves nothing.
TEST(NcProgramTest, ProgressIsReportedAndCanStopTheRun) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += std::to_string(i % 300) + " " + std::to_string(i % 7) + " \n";
    text += "\n";
    for (bool centred : {false, true}) {
        const std::optional<NcCentring> center =
            centred ? std::optional<NcCentring>(NcCentring{}) : std::nullopt;
        // Collects the pairs of done and total in call order; the number of calls is then used to
        // choose where the later runs are stopped.
        std::vector<std::pair<uint64_t, uint64_t>> calls;
        const NcResult done =
            MakeNcProgramFromText(text, Options(true, center), [&](uint64_t d, uint64_t t) {
                calls.emplace_back(d, t);
                return true;
            });
        ASSERT_EQ(done.status, 0) << done.error;
        // Also guards the stop loop below: with no calls recorded, calls.size() - 1 would wrap
        // round to a huge index.
        ASSERT_GE(calls.size(), 4u);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // The total is twice the byte length of the text with and without centring, so a
            // caller can scale its progress display the same way in both modes.
            EXPECT_EQ(calls[i].second, 2 * text.size());
            EXPECT_LE(calls[i].first, calls[i].second);
            if (i > 0) {
                // Progress has to grow strictly, so two reports with the same figure fail as well
                // as one that goes back.
                EXPECT_GT(calls[i].first, calls[i - 1].first);
            }
        }
        // Stops at the first and at the last report. The callback answers call++ < stopAt: with 0
        // the first call already gives false, and with n - 1 the first n - 1 calls give true and
        // the nth gives false. A stop at the last report must still discard the finished work.
        // This relies on equal input giving the same number of reports in each run.
        for (std::size_t stopAt : {std::size_t{0}, calls.size() - 1}) {
            std::size_t call = 0;
            const NcResult stopped = MakeNcProgramFromText(
                text, Options(true, center), [&](uint64_t, uint64_t) { return call++ < stopAt; });
            EXPECT_EQ(stopped.status, 1);
            // Status 1 is shared with texts that are refused, so the cancelled flag is what tells
            // a stopped run from an error.
            EXPECT_TRUE(stopped.cancelled);
            EXPECT_EQ(stopped.error, Message(Msg::Cancelled));
            EXPECT_TRUE(stopped.text.empty());
        }
    }
}

TEST(NcProgramTest, ContourCountGivesLiftsAndPlunges) {
    for (int contours = 1; contours <= 4; ++contours) {
        std::string text;
        // Contour k runs from (10k, 0) to (10k, 5) and back. Each one starts at an X of its own,
        // and the last cut ends in Y0. whether or not unchanged words are left out.
        for (int k = 0; k < contours; ++k) {
            const std::string x = std::to_string(10 * k);
            text += x + " 0 \n" + x + " 5 \n" + x + " 0 \n\n";
        }
        for (bool changedOnly : {false, true}) {
            SCOPED_TRACE(testing::Message() << contours << " contours, changedOnly " << changedOnly);
            const NcResult result = MakeNcProgramFromText(text, Options(changedOnly));
            ASSERT_EQ(result.status, 0) << result.error;
            const std::vector<std::string> lines = ProgramLines(result.text);
            EXPECT_EQ(result.lineCount, lines.size());
            // Lifts to the low height occur only between contours, so n contours need n - 1 of
            // them, while each contour has a plunge of its own. One contour gives 0 lifts and 1
            // plunge, four give 3 and 4.
            EXPECT_EQ(CountLinesStartingWith(lines, "G00Z3."), static_cast<std::size_t>(contours - 1));
            EXPECT_EQ(CountLinesStartingWith(lines, "G01Z-0.1F900"), static_cast<std::size_t>(contours));
            // The last cutting move is followed directly by the lift to the start height.
            ASSERT_GE(lines.size(), 8u);
            // The trailer is six lines long and begins with the lift to the start height at size -
            // 6, which puts the last cut at size - 7. Only its end is compared, since the line is
            // "Y0." with changed-only output and, for example, "X30.Y0." otherwise.
            const std::string& lastMove = lines[lines.size() - 7];
            EXPECT_TRUE(lastMove.size() >= 3 && lastMove.compare(lastMove.size() - 3, 3, "Y0.") == 0)
                << lastMove;
            EXPECT_EQ(lines[lines.size() - 6], "G00Z50.");
        }
    }
}

// Spells out the whole frame that other tests index into: seven lines up to the first plunge and
// six from the last lift on. A contour of one point adds no cutting move between them.
TEST(NcProgramTest, SinglePointGoesStraightFromPlungeToTrailer) {
    const NcResult result = MakeNcProgramFromText("5 7.25 \n\n", Options(true));
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> expected = {"%",        "O1321",  "G92X0Y0Z50.",  "G90G17G00X5.Y7.25",
                                               "S9000M03", "Z3.M08", "G01Z-0.1F900", "G00Z50.",
                                               "M09",      "M05",    "X0Y0",         "M30",
                                               "%"};
    EXPECT_EQ(ProgramLines(result.text), expected);
    EXPECT_EQ(result.lineCount, expected.size());
    EXPECT_EQ(result.maxX, 5.0);
    EXPECT_EQ(result.maxY, 7.25);
}

TEST(NcProgramTest, SingleLineWithoutSeparatorIsOnlyTheHeaderPoint) {
    const NcResult result = MakeNcProgramFromText("5 7 ", Options(false));
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(ProgramLines(result.text)[3], "G90G17G00X5.Y7.");
    // The count equals the bare frame of 7 + 6 lines, so the plunge and the trailer are written
    // even though the text has no separator and no second point.
    EXPECT_EQ(result.lineCount, 13u);
}

// A whole number keeps its decimal point, so 10 becomes "10." and not "10". The last case, 1e20,
// shows that the formatter itself has no reach limit; the limit of 1e9 is applied to points when a
// program is made.
TEST(NcProgramTest, CoordinateForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {10.0, "10."},
        {32.5, "32.5"},
        {-3.0, "-3."},
        {0.0, "0."},
        {12.3456, "12.3456"},
        {-0.25, "-0.25"},
        {123456789.0, "123456789."},
        // G-code has no exponent form.
        {0.00001, "0.00001"},
        {-1.52587890625e-5, "-0.0000152587890625"},
        {1e20, "100000000000000000000."},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNcCoordinate(c.value), c.text) << c.value;
}

// The coordinate form is written from integers; it must agree with the general form everywhere
// (in fixed notation where that form would use its exponent), including long fractions,
// outline fractions of 1/65536 and the range edges.
TEST(NcProgramTest, CoordinateFormAgreesWithGeneralForm) {
    // Chosen where 15-digit rounding changes the shape of the number: 0.1 + 0.2 shortens to 0.3,
    // and 99999999999999.98 carries through its nines to 1 followed by 14 zeros. The last two
    // values are close to the smallest and largest doubles.
    std::vector<double> values = {0.1 + 0.2,           1.0 / 3.0, 2.0 / 3.0,        0.001,
                                  0.00099999999999999, 1e14,      99999999999999.9, 99999999999999.98,
                                  999999999999999.9,   1e15,      0.0001,           0.00009999,
                                  123456789012.345,    5e-324,    1.7e308};
    // The fixed seed gives the same engine output each time, so a failing value can be met again
    // with the same standard library. What the distributions make of that output is left to the
    // library.
    std::mt19937_64 random(1234);
    // Divided by 65536, a bound of 2^40 gives values up to 2^24 = 16777216 in size. The division
    // is by a power of two and the integers are below 2^53, so the fractions are exact.
    std::uniform_int_distribution<int64_t> fixed(-(int64_t{1} << 40), int64_t{1} << 40);
    std::uniform_real_distribution<double> real(-2000.0, 2000.0);
    std::uniform_int_distribution<int> exponent(-8, 17);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(fixed(random)) / 65536.0);
        values.push_back(real(random));
        values.push_back(std::round(real(random) * 1000.0) / 1000.0);
        // Spreads the sizes over many decades, from far below 0.0001 to 2000 * 1e17 = 2e20, to
        // reach both ends where the general form switches to its exponent.
        values.push_back(real(random) * std::pow(10.0, exponent(random)));
    }
    for (double v : values) {
        for (double value : {v, -v}) {
            // The reference is built in three steps: the general form, its fixed form when an
            // exponent appears, and a point when none is there. 10 gives "10" and then "10.";
            // 0.00001 goes through the fixed form. The point has to be added last, because the
            // fixed form of a large whole value may lack one too.
            std::string expected = FormatGeneral(value);
            if (expected.find('E') != std::string::npos) expected = FormatGeneralFixedNotation(value);
            if (expected.find('.') == std::string::npos) expected += '.';
            // Printed in hexadecimal, the value is shown exactly, so a failing one can be copied
            // into a test without losing bits.
            ASSERT_EQ(FormatNcCoordinate(value), expected) << std::hexfloat << value;
        }
    }
    // Minus zero loses its sign here, although other negative values keep theirs.
    EXPECT_EQ(FormatNcCoordinate(-0.0), "0.");
}

// Centred values are rounded to thousandths; a carry out of the leading digit (9.9996 to 10,
// 99.99999 to 100) once formed a pointer before the rounding buffer.
TEST(NcProgramTest, CentredRoundingCarriesIntoANewLeadingDigit) {
    // Work area 0 x 0: every point moves by minus half the maxima, so 19.9992 lands on 9.9996
    // and 199.99998 on 99.99999.
    const NcResult result = MakeNcProgramFromText("0 0 \n19.9992 199.99998 \n0 0 \n\n",
                                                  Options(false, NcCentring{0, 0, 0, 0}));
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> lines = ProgramLines(result.text);
    // X starts at 0 - 9.9996, which rounds to -10.000, and Y at 0 - 99.99999, which rounds to
    // -100.000. The zeros after the point are then dropped and the point stays. Both signs are
    // checked because the carry must work behind a minus too.
    EXPECT_EQ(lines[3], "G90G17G00X-10.Y-100.");
    EXPECT_EQ(lines[7], "X10.Y100.");
    EXPECT_EQ(lines[8], "X-10.Y-100.");
}

TEST(NcProgramTest, NegativeCoordinatesPassThroughWithoutCentring) {
    const NcResult result =
        MakeNcProgramFromText("-10 -20 \n-5 -20 \n-5 -2.5 \n-10 -20 \n\n", Options(false));
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> lines = ProgramLines(result.text);
    EXPECT_EQ(lines[3], "G90G17G00X-10.Y-20.");
    EXPECT_EQ(lines[7], "X-5.Y-20.");
    EXPECT_EQ(lines[8], "X-5.Y-2.5");
    // Without centring the maxima start from a point of the text and not from 0, so a drawing that
    // lies wholly below zero reports negative maxima.
    EXPECT_EQ(result.maxX, -5.0);
    EXPECT_EQ(result.maxY, -2.5);
}

TEST(NcProgramTest, CentringANegativeDrawingUsesHalfTheWorkAreaPlusTheAdjustment) {
    // Maxima never fall below 0, so the offset is WorkX * 0.5 + OriginToX.
    const NcResult result = MakeNcProgramFromText("-10 -20 \n-5 -20 \n-10 -20 \n\n",
                                                  Options(false, NcCentring{450, 150, 3, -2}));
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> lines = ProgramLines(result.text);
    // The offsets are 450 * 0.5 + 3 = 228 and 150 * 0.5 - 2 = 73. The first point becomes -10 +
    // 228 = 218 and -20 + 73 = 53, and the second -5 + 228 = 223 in X.
    EXPECT_EQ(lines[3], "G90G17G00X218.Y53.");
    EXPECT_EQ(lines[7], "X223.Y53.");
    EXPECT_EQ(result.maxX, 0.0);
    EXPECT_EQ(result.maxY, 0.0);
}

TEST(NcProgramTest, CentredValuesAreRoundedToThreeDecimalsBeforeComparing) {
    // Offset X is (100 - 1.0004) * 0.5 = 49.4998: the points land on 50.5002 and 50.4999, both
    // shown as 50.5, so the changed-only program has no move at all after the header.
    const std::string text = "1.0004 2 \n1.0001 2 \n1.0004 2 \n\n";
    const NcResult changed = MakeNcProgramFromText(text, Options(true, NcCentring{100, 100, 0, 0}));
    ASSERT_EQ(changed.status, 0) << changed.error;
    std::vector<std::string> lines = ProgramLines(changed.text);
    EXPECT_EQ(lines[3], "G90G17G00X50.5Y51.");
    EXPECT_EQ(lines[7], "G00Z50.");
    // The largest X comes from the closing point, as the centred pass skips the first line. It is
    // reported as read, without offset or rounding.
    EXPECT_EQ(changed.maxX, 1.0004);

    const NcResult all = MakeNcProgramFromText(text, Options(false, NcCentring{100, 100, 0, 0}));
    lines = ProgramLines(all.text);
    EXPECT_EQ(lines[7], "X50.5Y51.");
    EXPECT_EQ(lines[8], "X50.5Y51.");
}

TEST(NcProgramTest, ChangedOnlyLeavesOutRepeatedWords) {
    const std::string text = "0 0 \n5 0 \n5 0 \n5 5 \n0 0 \n\n0 0 \n0 7 \n0 0 \n\n";
    const NcResult changed = MakeNcProgramFromText(text, Options(true));
    ASSERT_EQ(changed.status, 0) << changed.error;
    // The repeated point 5 0 gives no line at all. The last coordinates written stay in force
    // across the lift, so the second contour, which starts at 0 0 where the first ended, needs no
    // rapid move.
    const std::vector<std::string> expectedBody = {
        "G01Z-0.1F900", "X5.", "Y5.", "X0.Y0.",
        // The next contour starts where the last ended: lift and plunge with nothing between.
        "G00Z3.", "G01Z-0.1F900", "Y7.", "Y0.", "G00Z50."};
    std::vector<std::string> lines = ProgramLines(changed.text);
    // Skips the six header lines before the plunge and drops the five trailer lines after the
    // final lift, so the slice runs from the first plunge to that lift inclusive.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end() - 5), expectedBody);

    // All coordinates: every visited point gives one line with both words.
    const NcResult all = MakeNcProgramFromText(text, Options(false));
    lines = ProgramLines(all.text);
    const std::vector<std::string> expectedAll = {"G01Z-0.1F900", "X5.Y0.", "X5.Y0.", "X5.Y5.",
                                                  "X0.Y0.",       "G00Z3.", "X0.Y0.", "G01Z-0.1F900",
                                                  "X0.Y7.",       "X0.Y0.", "G00Z50."};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end() - 5), expectedAll);
}

TEST(NcProgramTest, SettingTextsAreCopiedVerbatim) {
    NcOptions options;
    options.progNo = "O0001";
    options.zMoveDistance = "50.5";
    options.moveSpeed = "1200";
    options.roundSpeed = "abc";
    const NcResult result = MakeNcProgramFromText("1 2 \n3 4 \n1 2 \n\n5 6 \n5 7 \n\n", options);
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> lines = ProgramLines(result.text);
    EXPECT_EQ(lines[1], "O0001");
    // The setting goes in as text and the line adds its own point after it: "50" would give "Z50."
    // and "50.5" gives "Z50.5.". None of these settings is read as a number, which is why "abc"
    // passes too.
    EXPECT_EQ(lines[2], "G92X0Y0Z50.5.");
    EXPECT_EQ(lines[4], "SabcM03");
    EXPECT_EQ(CountLinesStartingWith(lines, "G01Z-0.1F1200"), 2u);
    EXPECT_EQ(lines[lines.size() - 6], "G00Z50.5.");
}

// A line break in a copied text would make a line of its own in the program: "O1\nM30" would
// end it before the first cut.
TEST(NcProgramTest, SettingTextsThatBreakTheLineAreRefused) {
    // The explicit length 3 keeps the NUL inside the string. Built from the literal alone it would
    // end at "50", which is an acceptable setting, and the case would test nothing.
    const std::string cut("O1\nM30"), carriage("O1\rG00X0"), nul("50\0", 3);
    // Lambdas without captures convert to plain function pointers, which gives the four setters
    // one common type to loop over. Each setter is run with three texts on fresh options, so only
    // one setting is bad at a time.
    for (auto set : std::initializer_list<void (*)(NcOptions&, const std::string&)>{
             [](NcOptions&o, const std::string&t) { o.progNo = t; },
             [](NcOptions&o, const std::string&t) { o.zMoveDistance = t; },
             [](NcOptions&o, const std::string&t) { o.moveSpeed = t; },
             [](NcOptions&o, const std::string&t) { o.roundSpeed = t; }}) {
        for (const std::string& text : {cut, carriage, nul}) {
            NcOptions options;
            set(options, text);
            const NcResult result = MakeNcProgramFromText("1 2 \n3 4 \n1 2 \n\n", options);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.error, "改行や NUL を含む値は NCﾌﾟﾛｸﾞﾗﾑに書けません");
            EXPECT_EQ(result.text, "");
        }
    }
}

struct MaximaCase {
    const char* name;
    const char* text;
    bool centred;
    double maxX;
    double maxY;
};

class NcMaximaTest : public ::testing::TestWithParam<MaximaCase> {};

TEST_P(NcMaximaTest, RawLargestCoordinates) {
    const MaximaCase& c = GetParam();
    const std::optional<NcCentring> center =
        c.centred ? std::optional<NcCentring>(NcCentring{}) : std::nullopt;
    const NcResult result = MakeNcProgramFromText(c.text, Options(true, center));
    ASSERT_EQ(result.status, 0) << result.error;
    // Exact comparison is right here: a maximum is one of the numbers read, or 0, and no
    // arithmetic is done on it.
    EXPECT_EQ(result.maxX, c.maxX);
    EXPECT_EQ(result.maxY, c.maxY);
}

// The same three lines stand in two rows to show the difference: without centring the first
// point's 100 is the largest X, with centring it is passed over and 2 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, NcMaximaTest,
    ::testing::Values(
        MaximaCase{"LaterContourIsLarger", "1 1 \n2 3 \n1 1 \n\n9 4 \n8 12.5 \n9 4 \n\n", false, 9,
                   12.5},
        MaximaCase{"FirstLineCountsWithoutCentring", "100 5 \n1 1 \n2 9 \n\n", false, 100, 9},
        // With centring the pass starts at line 1 (line 0 normally returns as a closing point).
        MaximaCase{"FirstLineSkippedWithCentring", "100 5 \n1 1 \n2 9 \n\n", true, 2, 9},
        MaximaCase{"NegativeWithoutCentring", "-4 -6 \n-5 -7 \n-4 -6 \n\n", false, -4, -6},
        MaximaCase{"NeverBelowZeroWithCentring", "-4 -6 \n-5 -7 \n-4 -6 \n\n", true, 0, 0},
        MaximaCase{"LastLineReadWhenNotASeparator", "1 1 \n\n7 8 ", false, 7, 8}),
    [](const ::testing::TestParamInfo<MaximaCase>& info) { return std::string(info.param.name); });

// The fields x and y have a meaning only when ok is true; refused rows fill them with zeros.
struct ParseCase {
    const char* name;
    const char* line;
    bool ok;
    double x;
    double y;
};

class ParseCoordinateTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCoordinateTest, ReadsOrRefuses) {
    const ParseCase& c = GetParam();
    const std::optional<NcPoint> point = ParseCoordinate(c.line);
    ASSERT_EQ(point.has_value(), c.ok);
    if (c.ok) {
        EXPECT_EQ(point->x, c.x);
        EXPECT_EQ(point->y, c.y);
        // Minus zero compares equal to zero, so only the sign bit can show that "-0" kept its
        // sign.
        EXPECT_EQ(std::signbit(point->x), std::signbit(c.x));
    }
}

// Blanks divide a line into pieces, and two blanks in a row make an empty piece, which is refused.
// Tabs around a piece are trimmed. A third piece closed by a blank must be a number although its
// value is not used: "10 20 x " fails, while in "10 20 note" the unclosed rest is not looked at.
// The second number is the exception and is read even without a blank after it, so "10 20" passes
// and "10 2y" does not.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCoordinateTest,
    ::testing::Values(
        ParseCase{"AsWritten", "10 20 ", true, 10, 20},
        ParseCase{"Fractions", "-3.5 0.125 ", true, -3.5, 0.125},
        ParseCase{"NegativeZero", "-0 0 ", true, -0.0, 0},
        ParseCase{"PlusSign", "+1.5 2 ", true, 1.5, 2},
        ParseCase{"ExponentForm", "1.52587890625E-5 1e3 ", true, 1.52587890625e-5, 1000},
        ParseCase{"PointOnly", "5. .5 ", true, 5, 0.5},
        ParseCase{"NineteenDigits", "1234567890.123456789 0 ", true, 1234567890.123456789, 0},
        ParseCase{"BeyondTheFastDigits", "0.1000000000000000055511151231257827 0 ", true, 0.1, 0},
        ParseCase{"TwentyTwoDecimals", "0.0000000000000000000001 0 ", true, 1e-22, 0},
        ParseCase{"NoBlankAfterY", "10 20", true, 10, 20},
        ParseCase{"ControlCharsTrimmed", "\t10\t 20\t ", true, 10, 20},
        ParseCase{"MoreNumbersIgnored", "10 20 30 ", true, 10, 20},
        ParseCase{"TextAfterLastBlankNotRead", "10 20 note", true, 10, 20},
        ParseCase{"Empty", "", false, 0, 0}, ParseCase{"OneNumber", "10", false, 0, 0},
        ParseCase{"OneNumberAndBlank", "10 ", false, 0, 0}, ParseCase{"OnlyBlanks", "   ", false, 0, 0},
        ParseCase{"LeadingBlank", " 10 20 ", false, 0, 0},
        ParseCase{"TwoBlanksBetween", "10  20 ", false, 0, 0},
        ParseCase{"TwoBlanksAfterY", "10 20  ", false, 0, 0},
        ParseCase{"LetterInX", "1.5x 3 ", false, 0, 0}, ParseCase{"LetterInY", "10 y ", false, 0, 0},
        ParseCase{"LetterInUnterminatedY", "10 2y", false, 0, 0},
        ParseCase{"UnreadableThirdPiece", "10 20 x ", false, 0, 0},
        ParseCase{"Overflow", "1e999 0 ", false, 0, 0}, ParseCase{"NotANumber", "nan 0 ", false, 0, 0},
        ParseCase{"Infinity", "0 inf ", false, 0, 0}, ParseCase{"CommaDecimal", "1,5 2 ", false, 0, 0},
        ParseCase{"TwoPoints", "1.2.3 2 ", false, 0, 0}, ParseCase{"SignOnly", "- 2 ", false, 0, 0},
        ParseCase{"PointAlone", ". 2 ", false, 0, 0}, ParseCase{"TwoSigns", "--1 2 ", false, 0, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Point lines are read straight from the text when they hold plain decimals, eight digits at a
// time; every number must come out as the text-to-floating-point conversion reads it, whatever
// its length, sign, leading zeros or place in the text (the last lines have fewer than eight
// bytes after them).
TEST(ParseCoordinateTest, AgreesWithTheNumberConversion) {
    std::mt19937_64 random(5);
    auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    // Draws one of eight shapes, of which 6 and 7 share the last return, so short plain decimals
    // are the commonest. The others cover up to 20 whole digits, no digit before or after the
    // point, zeros at both ends such as "0012.34500", and exponents up to e6. A third of the
    // numbers carry a minus.
    auto number = [&] {
        std::string text;
        if (random() % 3 == 0) text += '-';
        const int shape = static_cast<int>(random() % 8);
        if (shape == 0) return text + digits(1 + static_cast<int>(random() % 20));
        if (shape == 1) return text + "." + digits(1 + static_cast<int>(random() % 12));
        if (shape == 2) return text + digits(1 + static_cast<int>(random() % 4)) + ".";
        if (shape == 3) return text + "00" + digits(2) + "." + digits(3) + "00";
        if (shape == 4)
            return text + digits(1 + static_cast<int>(random() % 9)) + "." +
                   digits(1 + static_cast<int>(random() % 12));
        if (shape == 5) return text + digits(1) + "." + digits(2) + "e" + std::to_string(random() % 7);
        return text + digits(1 + static_cast<int>(random() % 4)) + "." +
               digits(1 + static_cast<int>(random() % 3));
    };
    // TryStrToFloat is the reference. As the lambda returns a value it cannot use ASSERT; a number
    // it fails to read marks the test as failed and counts as 0.
    auto read = [](const std::string& text) {
        const std::optional<double> value = TryStrToFloat(text);
        EXPECT_TRUE(value) << text;
        return value.value_or(0);
    };
    for (int round = 0; round < 200; ++round) {
        std::string text;
        std::vector<std::pair<std::string, std::string>> expected;
        const int lines = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < lines; ++i) {
            const std::string x = number(), y = number();
            const NcPoint value{read(x), read(y)};
            // Numbers with many whole digits can reach 1e9, and one such point would make the
            // program of the whole text be refused. The pair is left out of both the text and the
            // expected list, which keeps the two in step.
            if (std::fabs(value.x) >= 1e9 || std::fabs(value.y) >= 1e9) continue;
            const std::optional<NcPoint> point = ParseCoordinate(x + " " + y + " ");
            ASSERT_TRUE(point) << x << " " << y;
            ASSERT_EQ(point->x, value.x) << x;
            ASSERT_EQ(point->y, value.y) << y;
            text += x + " " + y + " \n";
            expected.emplace_back("X" + FormatNcCoordinate(value.x), "Y" + FormatNcCoordinate(value.y));
        }
        // If each pair of the round was skipped, the text is empty and would be refused as such.
        if (expected.empty()) continue;
        // Without the line end only a single blank follows the last number, which brings it as
        // close to the end of the text as this format allows while its Y is still closed.
        if (random() % 2) text.pop_back();  // the last line without its line end
        const NcResult result = MakeNcProgramFromText(text, Options(false));
        ASSERT_EQ(result.status, 0) << result.error;
        const std::vector<std::string> program = ProgramLines(result.text);
        // The lines form one contour. The frame of 13 lines already holds the first point, and the
        // other n - 1 points give one line each: 13 + n - 1 = n + 12.
        ASSERT_EQ(program.size(), expected.size() + 12);
        EXPECT_EQ(program[3], "G90G17G00" + expected[0].first + expected[0].second);
        for (std::size_t i = 1; i < expected.size(); ++i)
            ASSERT_EQ(program[6 + i], expected[i].first + expected[i].second) << text;
    }
}

enum class Fault { Empty, Unreadable, OutOfReach };

// Line numbers count from 1 and include the empty lines. For an empty text there is no line to
// name, so the number is 0 and is not used in the message.
struct ErrorCase {
    const char* name;
    std::string text;
    Fault fault;
    std::size_t lineNumber;
    std::string lineText;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

std::string ExpectedMessage(Fault fault, std::size_t lineNumber, std::string_view lineText) {
    // There is no default label, so a compiler can warn when a new fault has no message here. The
    // return after the switch is for values outside the enumerators.
    switch (fault) {
    case Fault::Empty: return NcEmptyTextMessage();
    case Fault::Unreadable: return NcUnreadableLineMessage(lineNumber, lineText);
    case Fault::OutOfReach: return NcOutOfReachMessage(lineNumber, lineText);
    }
    return {};
}

class NcErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(NcErrorTest, RefusedWithMessageAndNoProgram) {
    const ErrorCase& c = GetParam();
    // The message must be the same with and without centring, so an unreadable or far-off line has
    // to be found on its raw text and values, before an offset comes into it.
    for (bool centred : {false, true}) {
        SCOPED_TRACE(centred ? "centred" : "not centred");
        const std::optional<NcCentring> center =
            centred ? std::optional<NcCentring>(NcCentring{}) : std::nullopt;
        const NcResult result = MakeNcProgramFromText(c.text, Options(true, center));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error, ExpectedMessage(c.fault, c.lineNumber, c.lineText));
        EXPECT_FALSE(result.cancelled);
        EXPECT_TRUE(result.text.empty());
        EXPECT_EQ(result.lineCount, 0u);
        // The points of a text that reads, handed over with it, are refused with its message.
        if (std::optional<TextPoints> points = ReadTextPoints(c.text)) {
            // The empty braces pass no progress callback, and &*points turns the optional into the
            // plain pointer that the parameter takes.
            const NcResult given = MakeNcProgramFromText(c.text, Options(true, center), {}, &*points);
            EXPECT_EQ(given.status, 1);
            EXPECT_EQ(given.error, result.error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NcErrorTest,
    ::testing::Values(
        ErrorCase{"EmptyText", "", Fault::Empty, 0, ""},
        ErrorCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", Fault::Empty, 0, ""},
        ErrorCase{"SeparatorFirst", "\n10 20 \n10 20 \n\n", Fault::Unreadable, 1, ""},
        ErrorCase{"TwoSeparators", "10 20 \n30 20 \n\n\n30 40 \n\n", Fault::Unreadable, 4, ""},
        // The separator second to last makes the final separator the next contour's first point.
        ErrorCase{"SeparatorSecondToLast", "10 20 \n30 20 \n\n\n", Fault::Unreadable, 4, ""},
        ErrorCase{"UnreadableNumber", "10 20 \n1.5x 3 \n10 20 \n\n", Fault::Unreadable, 2, "1.5x 3 "},
        ErrorCase{"UnreadableFirstLine", " 10 20 \n10 20 \n\n", Fault::Unreadable, 1, " 10 20 "},
        ErrorCase{"TwoBlanksInARow", "10 20 \n10  20 \n\n", Fault::Unreadable, 2, "10  20 "},
        ErrorCase{"FewerThanTwoNumbers", "10 20 \n30 \n10 20 \n\n", Fault::Unreadable, 2, "30 "},
        ErrorCase{"LineOfBlanks", "10 20 \n   \n10 20 \n\n", Fault::Unreadable, 2, "   "},
        ErrorCase{"BadFirstPointOfLaterContour", "1 1 \n2 2 \n\nx 3 \n\n", Fault::Unreadable, 4, "x 3 "},
        ErrorCase{"CrLfLinesCountedOnce", "1 1\r\n2 2\r\n\r\n3 q\r\n\r\n", Fault::Unreadable, 4, "3 q"},
        ErrorCase{"CrLinesCounted", "1 1\r2 2\r\r3 q\r\r", Fault::Unreadable, 4, "3 q"},
        // The last line is read like any other, with or without the final separator.
        ErrorCase{"GarbageLastLine", "10 20 \n30 20 \n10 20 \n\nzz", Fault::Unreadable, 5, "zz"},
        ErrorCase{"GarbageLastLineOfContour", "10 20 \n30 20 \nzz\n", Fault::Unreadable, 3, "zz"},
        ErrorCase{"ByteOrderMarkInsideAPiece",
                  "10 20 \n\xEF\xBB\xBF"
                  "30 20 \n\n",
                  Fault::Unreadable, 2,
                  "\xEF\xBB\xBF"
                  "30 20 "},
        // Read fine, but beyond any machine's travel (and, centred, beyond any sum).
        ErrorCase{"CoordinateOfE9", "10 20 \n1e9 20 \n10 20 \n\n", Fault::OutOfReach, 2, "1e9 20 "},
        ErrorCase{"NegativeCoordinateOfE9", "10 20 \n10 -1000000000 \n10 20 \n\n", Fault::OutOfReach, 2,
                  "10 -1000000000 "},
        ErrorCase{"FirstLineOutOfReach", "1e15 20 \n10 20 \n\n", Fault::OutOfReach, 1, "1e15 20 "},
        ErrorCase{"LargestDoubles", "0 0 \n-1.7e308 0 \n1.7e308 0 \n0 0 \n\n", Fault::OutOfReach, 2,
                  "-1.7e308 0 "}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Points handed over with the text make the program reading the text makes, word for word and
// figure for figure, whatever the controller, unit, order and centring.
TEST(NcGivenPointsTest, MakeTheProgramOfTheText) {
    const std::string text =
        "10.5 20.25 \n-3.125 40 \n33.333 40.001 \n10.5 20.25 \n\n"
        "7 7 \n\n"
        "100.0625 -0.5 \n120 -0.5 \n120 0.004 \n100.0625 -0.5 \n\n";
    // Read once for the 5 * 3 * 2 * 2 * 2 = 120 combinations below. Each run gets its own copy, so
    // whatever a run does to its list cannot reach the next one.
    const std::optional<TextPoints> read = ReadTextPoints(text);
    ASSERT_TRUE(read);
    for (const NcMachine machine :
         {NcMachine::Parts, NcMachine::LinuxCnc, NcMachine::Grbl, NcMachine::Mach, NcMachine::Fanuc}) {
        for (const NcUnitChoice units : {NcUnitChoice::Machine, NcUnitChoice::Mm, NcUnitChoice::Inch}) {
            for (const NcOrder order : {NcOrder::Font, NcOrder::Shortest}) {
                for (const bool centred : {false, true}) {
                    for (const bool changedOnly : {false, true}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "machine " << static_cast<int>(machine) << " units "
                                     << static_cast<int>(units) << " order " << static_cast<int>(order)
                                     << " centred " << centred << " changed only " << changedOnly);
                        NcOptions options = Options(changedOnly);
                        if (centred) options.center = NcCentring{};
                        options.machine = machine;
                        options.units = units;
                        options.order = order;
                        // The figures are optional in the result and are asked for here, as the
                        // comparison at the end of the loop needs them.
                        options.takeFigures = true;
                        if (machine == NcMachine::Fanuc) options.progNo = "O1321";
                        const NcResult fromText = MakeNcProgramFromText(text, options);
                        TextPoints points = *read;
                        const NcResult given = MakeNcProgramFromText(text, options, {}, &points);
                        // Both runs must have succeeded before they are compared: two refusals
                        // would have equal empty texts and pass.
                        ASSERT_EQ(fromText.status, 0) << fromText.error;
                        ASSERT_EQ(given.status, 0) << given.error;
                        EXPECT_EQ(given.text, fromText.text);
                        EXPECT_EQ(given.lineCount, fromText.lineCount);
                        EXPECT_EQ(given.maxX, fromText.maxX);
                        EXPECT_EQ(given.maxY, fromText.maxY);
                        ASSERT_TRUE(given.figures && fromText.figures);
                        const JobFigures a = given.figures->sum.Figures(kDefaultRapidRate);
                        const JobFigures b = fromText.figures->sum.Figures(kDefaultRapidRate);
                        // The lengths and times are floating-point sums, yet they are compared
                        // exactly: the same points taken in the same order must give the same
                        // bits.
                        EXPECT_EQ(a.cuttingLength, b.cuttingLength);
                        EXPECT_EQ(a.rapidLength, b.rapidLength);
                        EXPECT_EQ(a.minutes, b.minutes);
                        EXPECT_EQ(a.plunges, b.plunges);
                    }
                }
            }
        }
    }
}

// A list no text reads as (two marks in a row, a mark at either end) is not taken: the text is
// read, and its program made.
TEST(NcGivenPointsTest, ListsNoTextReadsAsAreLeftForTheText) {
    const std::string text = "1 1 \n2 1 \n1 1 \n\n5 5 \n6 5 \n\n";
    const NcResult fromText = MakeNcProgramFromText(text, Options(true));
    ASSERT_EQ(fromText.status, 0);
    // In a list of points a separator is an entry whose x is kContourMark. It stands between
    // contours, not after the last one.
    const TextPoint mark{kContourMark, 0.0};
    // The rows with a mark at one end hold the point 9 9, which the text does not have, so a list
    // taken in spite of its form would show up in the program.
    const struct {
        const char* name;
        TextPoints points;
    } rows[] = {
        {"two marks in a row", {{1, 1}, {2, 1}, {1, 1}, mark, mark, {5, 5}, {6, 5}}},
        {"a mark first", {mark, {9, 9}, {2, 1}}},
        {"a mark last", {{9, 9}, {2, 1}, mark}},
        {"none", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TextPoints points = row.points;
        const NcResult given = MakeNcProgramFromText(text, Options(true), {}, &points);
        ASSERT_EQ(given.status, 0) << given.error;
        EXPECT_EQ(given.text, fromText.text);
    }
}

struct CentredReachCase {
    const char* name;
    NcCentring centring;
    std::size_t lineNumber;  // 0: within reach
};

void PrintTo(const CentredReachCase& c, std::ostream* os) { *os << c.name; }

class NcCentredReachTest : public ::testing::TestWithParam<CentredReachCase> {};

// Coordinates that are fine in themselves can be moved out of reach by the work area and the
// origin adjustment; the message names the first line that goes too far.
TEST_P(NcCentredReachTest, RefusedAtTheFirstLineMovedTooFar) {
    const CentredReachCase& c = GetParam();
    // Kept as separate lines so that the expected message can quote the one at lineNumber - 1. The
    // largest Y is 0, so Y moves by 150 / 2 + originToY = 75 + originToY.
    const std::vector<std::string> lines = {"0 0 ", "10 -5 ", "2000 0 ", "0 0 ", ""};
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const NcResult result = MakeNcProgramFromText(text, Options(true, c.centring));
    if (c.lineNumber == 0) {
        EXPECT_EQ(result.status, 0) << result.error;
        return;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, NcCentredOutOfReachMessage(c.lineNumber, lines[c.lineNumber - 1]));
    EXPECT_TRUE(result.text.empty());
}

// Maximum X is 2000, so X moves by (workX - 2000) / 2 + originToX.
INSTANTIATE_TEST_SUITE_P(
    Cases, NcCentredReachTest,
    ::testing::Values(CentredReachCase{"WithinReach", NcCentring{450, 150, 999998000, -999999000}, 0},
                      CentredReachCase{"LargestPointTooFar", NcCentring{450, 150, 999999000, 0}, 3},
                      CentredReachCase{"FirstLineTooFar", NcCentring{450, 150, -999999300, 0}, 1},
                      CentredReachCase{"YTooFar", NcCentring{450, 150, 0, -1000000072}, 2},
                      CentredReachCase{"LargestWorkArea", NcCentring{2147483647, 150, 0, 0}, 1}),
    [](const ::testing::TestParamInfo<CentredReachCase>& info) { return std::string(info.param.name); });

// The quoted text keeps its closing blank, which matters here since blanks decide whether a line
// can be read.
TEST(NcErrorTest, MessageNamesLineAndText) {
    EXPECT_EQ(NcUnreadableLineMessage(12, "1.5x 3 "), "座標ﾃｷｽﾄの 12 行目を読めません: \"1.5x 3 \"");
}

TEST(NcErrorTest, LongLineIsCutAtACharacterBoundary) {
    // The line is 2 + 40 * 3 + 1 = 123 bytes long, well over what a message quotes.
    std::string line = "1 ";
    for (int i = 0; i < 40; ++i) line += "あ";  // three bytes each
    line += " ";
    const NcResult result = MakeNcProgramFromText("0 0 \n" + line + "\n0 0 \n\n", Options(true));
    ASSERT_EQ(result.status, 1);
    // 60 bytes hold "1 " and 19 whole characters; the 20th would be split.
    std::string shown = "1 ";
    // 2 + 19 * 3 = 59 bytes are shown. A 20th character would end at byte 62, so the cut falls
    // back to the last whole one and the dots follow inside the quotes.
    for (int i = 0; i < 19; ++i) shown += "あ";
    EXPECT_EQ(result.error, "座標ﾃｷｽﾄの 2 行目を読めません: \"" + shown + "...\"");
}

// A hand-edited or hostile text must not reach the terminal or the message box with its control
// characters working.
TEST(NcErrorTest, QuotedLineShowsControlCharactersEscaped) {
    // The length 7 covers "1 ", the escape byte, "[2J" and the bell. The NUL is appended from a
    // string of its own, since adding a literal would stop at it. 0xFF never occurs in UTF-8, so
    // it stands for a byte that belongs to no character.
    const std::string line = std::string("1 \x1B[2J\x07", 7) + std::string(1, '\0') + "\xFF 2 ";
    const NcResult result = MakeNcProgramFromText("0 0 \n" + line + "\n0 0 \n\n", Options(true));
    ASSERT_EQ(result.status, 1);
    // Only the bytes themselves are replaced by \x and two digits; the harmless "[2J" after the
    // escape byte stays readable.
    EXPECT_EQ(result.error, "座標ﾃｷｽﾄの 2 行目を読めません: \"1 \\x1B[2J\\x07\\x00\\xFF 2 \"");
}

}  // namespace
}  // namespace tracemill

namespace tracemill {
namespace {

// Lines of the arc mode, "X Y CX CY ": a run with one centre is one arc from the line before it.
TEST(NcArcTest, ArcRunsBecomeArcsWhereTheControllerTakesThem) {
    // A quarter circle about the origin, then a straight move along Y = 10.
    const std::string text = "10 0 \n7.071 7.071 0 0 \n0 10 0 0 \n-5 10 \n\n";
    struct Row {
        const char* name;
        NcMachine machine;
        const char* arc;       // the arc's line
        // The motion word stays in force from line to line, so without a new G01 the controller
        // would take X-5 as part of another arc. Y is left out because it is still 10.
        const char* straight;  // the straight move after it names its motion again
    };
    const Row rows[] = {
        {"parts", NcMachine::Parts, "\nG03X0.Y10.I-10.J0.\n", "\nG01X-5.\n"},
        {"linuxcnc", NcMachine::LinuxCnc, "\nG3 X0 Y10 I-10 J0\n", "\nG1 X-5\n"},
        {"grbl", NcMachine::Grbl, "\nG3 X0 Y10 I-10 J0\n", "\nG1 X-5\n"},
    };
    for (const Row& row : rows) {
        NcOptions options;
        options.machine = row.machine;
        const NcResult r = MakeNcProgramFromText(text, options);
        ASSERT_EQ(r.status, 0) << row.name << ": " << r.error;
        const std::size_t arc = r.text.find(row.arc);
        EXPECT_NE(arc, std::string::npos) << row.name << "\n" << r.text;
        // Both search texts include the line feed between them, so the second match must begin on
        // the last character of the first. That is what the minus 1 is for, and it proves that no
        // line stands between the two.
        EXPECT_EQ(r.text.find(row.straight), arc + std::strlen(row.arc) - 1) << row.name << "\n"
                                                                             << r.text;
    }
    // Without centres nothing changes: the same points as straight moves.
    NcOptions parts;
    const NcResult plain = MakeNcProgramFromText("10 0 \n7.071 7.071 \n0 10 \n-5 10 \n\n", parts);
    const NcResult arcs = MakeNcProgramFromText(text, parts);
    // The same points without centres must not be guessed to be an arc, even though they lie on a
    // circle.
    EXPECT_EQ(plain.text.find("G03"), std::string::npos);
    EXPECT_NE(plain.text, arcs.text);
}

TEST(NcArcTest, ArcsControllersWouldRefuseAreCutAsTheirPoints) {
    NcOptions options;
    options.machine = NcMachine::LinuxCnc;
    // Too short for a controller to take as an arc: its points as straight moves.
    const NcResult tiny =
        MakeNcProgramFromText("0 0 \n0.002 0.001 0.002 -5 \n0.004 0.001 0.002 -5 \n\n", options);
    ASSERT_EQ(tiny.status, 0) << tiny.error;
    // The blank after G2 belongs to the search, so that a word such as G20 or G21 on a line of its
    // own does not match.
    EXPECT_EQ(tiny.text.find("\nG2 "), std::string::npos) << tiny.text;
    EXPECT_EQ(tiny.text.find("\nG3 "), std::string::npos) << tiny.text;
    // The second move has only X because Y stays at 0.001, and no motion word because the straight
    // move is still in force.
    EXPECT_NE(tiny.text.find("\nX0.002 Y0.001\nX0.004\n"), std::string::npos) << tiny.text;

    // A whole circle in one run: arcs of less than a half turn each, so that the shorter way
    // round is the one meant.
    std::string circle = "10 0 \n";
    // Sixteen steps of 22.5 degrees, the last of which comes back to the start at 10 0. One arc
    // for the whole run would have the same start and end and so no clear sweep.
    for (int k = 1; k <= 16; ++k) {
        char line[64];
        const double a = k * std::numbers::pi / 8;
        std::snprintf(line, sizeof line, "%.3f %.3f 0 0 \n", 10 * std::cos(a), 10 * std::sin(a));
        circle += line;
    }
    circle += "\n";
    const NcResult whole = MakeNcProgramFromText(circle, options);
    ASSERT_EQ(whole.status, 0) << whole.error;
    std::size_t arcs = 0;
    for (std::size_t at = whole.text.find("\nG3 "); at != std::string::npos;
         at = whole.text.find("\nG3 ", at + 1))
        ++arcs;
    // Two arcs could cover the circle only as exact half turns, so arcs shorter than that have to
    // number at least three. The points go round with growing angle, which is why a clockwise G2
    // must not appear.
    EXPECT_GE(arcs, 3u) << whole.text;
    EXPECT_EQ(whole.text.find("\nG2 "), std::string::npos) << whole.text;
}

}  // namespace
}  // namespace tracemill
