#include "nc/nc_program.h"

#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tracemill {
namespace {

std::string ReadDataFile(const std::string& name) {
    std::ifstream in(std::string(TRACEMILL_TEST_DATA) + "/nc/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

std::size_t CountLinesStartingWith(const std::vector<std::string>& lines, const std::string& head) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind(head, 0) == 0;
    }));
}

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

class NcGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(NcGoldenTest, MatchesExpectedProgramLineForLine) {
    const GoldenCase& c = GetParam();
    const std::optional<NcCentring> center =
        c.centred ? std::optional<NcCentring>(NcCentring{450, 150, 0, 0}) : std::nullopt;
    const NcResult result =
        MakeNcProgramFromText(ReadDataFile("two_contours.txt"), Options(c.changedOnly, center));
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(ProgramLines(result.text), ProgramLines(ReadDataFile(c.expectedFile)));
    EXPECT_EQ(result.text.back(), '\n');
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

TEST(NcProgramTest, ContourCountGivesLiftsAndPlunges) {
    for (int contours = 1; contours <= 4; ++contours) {
        std::string text;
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
            EXPECT_EQ(CountLinesStartingWith(lines, "G00Z3."), static_cast<std::size_t>(contours - 1));
            EXPECT_EQ(CountLinesStartingWith(lines, "G01Z-0.1F900"), static_cast<std::size_t>(contours));
            // The last cutting move is followed directly by the lift to the start height.
            ASSERT_GE(lines.size(), 8u);
            const std::string& lastMove = lines[lines.size() - 7];
            EXPECT_TRUE(lastMove.size() >= 3 && lastMove.compare(lastMove.size() - 3, 3, "Y0.") == 0)
                << lastMove;
            EXPECT_EQ(lines[lines.size() - 6], "G00Z50.");
        }
    }
}

TEST(NcProgramTest, SinglePointGoesStraightFromPlungeToTrailer) {
    const NcResult result = MakeNcProgramFromText("5 7.25 \n\n", Options(true));
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> expected = {"%",      "O1321",        "G92X0Y0Z50.",
                                               "G90G17G00X5.Y7.25", "S9000M03", "Z3.M08",
                                               "G01Z-0.1F900", "G00Z50.", "M09",  "M05",
                                               "X0Y0",   "M30",          "%"};
    EXPECT_EQ(ProgramLines(result.text), expected);
    EXPECT_EQ(result.lineCount, expected.size());
    EXPECT_EQ(result.maxX, 5.0);
    EXPECT_EQ(result.maxY, 7.25);
}

TEST(NcProgramTest, SingleLineWithoutSeparatorIsOnlyTheHeaderPoint) {
    const NcResult result = MakeNcProgramFromText("5 7 ", Options(false));
    ASSERT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(ProgramLines(result.text)[3], "G90G17G00X5.Y7.");
    EXPECT_EQ(result.lineCount, 13u);
}

TEST(NcProgramTest, CoordinateForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {10.0, "10."},    {32.5, "32.5"},   {-3.0, "-3."},        {0.0, "0."},
        {12.3456, "12.3456"}, {-0.25, "-0.25"}, {1e20, "1E20."},  {123456789.0, "123456789."},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNcCoordinate(c.value), c.text) << c.value;
}

// The coordinate form takes a shortcut for short values; it must agree with the general form
// everywhere, including long fractions, outline fractions of 1/65536 and the range edges.
TEST(NcProgramTest, CoordinateFormAgreesWithGeneralForm) {
    std::vector<double> values = {0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 0.001, 0.00099999999999999,
                                  1e14, 99999999999999.9, 99999999999999.98, 999999999999999.9,
                                  1e15, 0.0001, 0.00009999, 123456789012.345, 5e-324, 1.7e308};
    std::mt19937_64 random(1234);
    std::uniform_int_distribution<int64_t> fixed(-(int64_t{1} << 40), int64_t{1} << 40);
    std::uniform_real_distribution<double> real(-2000.0, 2000.0);
    std::uniform_int_distribution<int> exponent(-8, 17);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(fixed(random)) / 65536.0);
        values.push_back(real(random));
        values.push_back(std::round(real(random) * 1000.0) / 1000.0);
        values.push_back(real(random) * std::pow(10.0, exponent(random)));
    }
    for (double v : values) {
        for (double value : {v, -v}) {
            std::string expected = FormatGeneral(value);
            if (expected.find('.') == std::string::npos) expected += '.';
            ASSERT_EQ(FormatNcCoordinate(value), expected) << std::hexfloat << value;
        }
    }
    EXPECT_EQ(FormatNcCoordinate(-0.0), "0.");
}

// The centring round trip also has a shortcut; it must give what the "0.###" text reads back as,
// carries and halves included.
TEST(NcProgramTest, RoundToThousandthsAgreesWithTheTextRoundTrip) {
    std::vector<double> values = {1.0005, 1.0004999, 2.0015, 9.9995, 9.9996, 99.9999, 999.99951,
                                  0.0015, 0.0005, 0.0004, 0.001, 195.0, 207.34375, 0.1 + 0.2,
                                  12345678901.2345, 99999999999999.9, 1e14, 1e-3, 0.00099999};
    std::mt19937_64 random(99);
    std::uniform_int_distribution<int64_t> fixed(-(int64_t{1} << 30), int64_t{1} << 30);
    std::uniform_int_distribution<int> offset(-5000, 5000);
    std::uniform_int_distribution<int64_t> tenThousandths(-100000000, 100000000);
    std::uniform_real_distribution<double> real(-3000.0, 3000.0);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(fixed(random)) / 65536.0 + offset(random) * 0.5);
        values.push_back(static_cast<double>(tenThousandths(random)) / 10000.0);
        values.push_back(real(random));
    }
    for (double v : values) {
        for (double value : {v, -v}) {
            const std::optional<double> expected = TryStrToFloat(FormatFixed3(value));
            ASSERT_TRUE(expected);
            ASSERT_EQ(RoundToThousandths(value), *expected) << std::hexfloat << value;
        }
    }
    EXPECT_EQ(RoundToThousandths(9.9996), 10.0);
    EXPECT_EQ(RoundToThousandths(-999.9995), -1000.0);
}

TEST(NcProgramTest, NegativeCoordinatesPassThroughWithoutCentring) {
    const NcResult result =
        MakeNcProgramFromText("-10 -20 \n-5 -20 \n-5 -2.5 \n-10 -20 \n\n", Options(false));
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> lines = ProgramLines(result.text);
    EXPECT_EQ(lines[3], "G90G17G00X-10.Y-20.");
    EXPECT_EQ(lines[7], "X-5.Y-20.");
    EXPECT_EQ(lines[8], "X-5.Y-2.5");
    EXPECT_EQ(result.maxX, -5.0);
    EXPECT_EQ(result.maxY, -2.5);
}

TEST(NcProgramTest, CentringANegativeDrawingUsesHalfTheWorkAreaPlusTheAdjustment) {
    // Maxima never fall below 0, so the offset is WorkX * 0.5 + OriginToX.
    const NcResult result = MakeNcProgramFromText("-10 -20 \n-5 -20 \n-10 -20 \n\n",
                                                  Options(false, NcCentring{450, 150, 3, -2}));
    ASSERT_EQ(result.status, 0) << result.error;
    const std::vector<std::string> lines = ProgramLines(result.text);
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
    const std::vector<std::string> expectedBody = {
        "G01Z-0.1F900", "X5.", "Y5.", "X0.Y0.",
        // The next contour starts where the last ended: lift and plunge with nothing between.
        "G00Z3.", "G01Z-0.1F900", "Y7.", "Y0.", "G00Z50."};
    std::vector<std::string> lines = ProgramLines(changed.text);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end() - 5), expectedBody);

    // All coordinates: every visited point gives one line with both words.
    const NcResult all = MakeNcProgramFromText(text, Options(false));
    lines = ProgramLines(all.text);
    const std::vector<std::string> expectedAll = {
        "G01Z-0.1F900", "X5.Y0.", "X5.Y0.", "X5.Y5.", "X0.Y0.", "G00Z3.", "X0.Y0.",
        "G01Z-0.1F900", "X0.Y7.", "X0.Y0.", "G00Z50."};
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
    EXPECT_EQ(lines[2], "G92X0Y0Z50.5.");
    EXPECT_EQ(lines[4], "SabcM03");
    EXPECT_EQ(CountLinesStartingWith(lines, "G01Z-0.1F1200"), 2u);
    EXPECT_EQ(lines[lines.size() - 6], "G00Z50.5.");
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
    EXPECT_EQ(result.maxX, c.maxX);
    EXPECT_EQ(result.maxY, c.maxY);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NcMaximaTest,
    ::testing::Values(
        MaximaCase{"LaterContourIsLarger", "1 1 \n2 3 \n1 1 \n\n9 4 \n8 12.5 \n9 4 \n\n", false, 9, 12.5},
        MaximaCase{"FirstLineCountsWithoutCentring", "100 5 \n1 1 \n2 9 \n\n", false, 100, 9},
        // With centring the pass starts at line 1 (line 0 normally returns as a closing point).
        MaximaCase{"FirstLineSkippedWithCentring", "100 5 \n1 1 \n2 9 \n\n", true, 2, 9},
        MaximaCase{"NegativeWithoutCentring", "-4 -6 \n-5 -7 \n-4 -6 \n\n", false, -4, -6},
        MaximaCase{"NeverBelowZeroWithCentring", "-4 -6 \n-5 -7 \n-4 -6 \n\n", true, 0, 0},
        MaximaCase{"LastLineReadWhenNotASeparator", "1 1 \n\n7 8 ", false, 7, 8}),
    [](const ::testing::TestParamInfo<MaximaCase>& info) { return std::string(info.param.name); });

struct ParseCase {
    const char* name;
    const char* line;
    bool ok;
    double x;
    double y;
};

class ParsePointLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePointLineTest, ReadsOrRefuses) {
    const ParseCase& c = GetParam();
    const std::optional<NcPoint> point = ParsePointLine(c.line);
    ASSERT_EQ(point.has_value(), c.ok);
    if (c.ok) {
        EXPECT_EQ(point->x, c.x);
        EXPECT_EQ(point->y, c.y);
        EXPECT_EQ(ParseCoordinate(c.line, 1), c.x);
        EXPECT_EQ(ParseCoordinate(c.line, 2), c.y);
    } else {
        EXPECT_FALSE(ParseCoordinate(c.line, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParsePointLineTest,
    ::testing::Values(ParseCase{"AsWritten", "10 20 ", true, 10, 20},
                      ParseCase{"Fractions", "-3.5 0.125 ", true, -3.5, 0.125},
                      ParseCase{"NoBlankAfterY", "10 20", true, 10, 20},
                      ParseCase{"ControlCharsTrimmed", "\t10\t 20\t ", true, 10, 20},
                      ParseCase{"MoreNumbersIgnored", "10 20 30 ", true, 10, 20},
                      ParseCase{"TextAfterLastBlankNotRead", "10 20 note", true, 10, 20},
                      ParseCase{"Empty", "", false, 0, 0},
                      ParseCase{"OneNumber", "10", false, 0, 0},
                      ParseCase{"OneNumberAndBlank", "10 ", false, 0, 0},
                      ParseCase{"OnlyBlanks", "   ", false, 0, 0},
                      ParseCase{"LeadingBlank", " 10 20 ", false, 0, 0},
                      ParseCase{"TwoBlanksBetween", "10  20 ", false, 0, 0},
                      ParseCase{"TwoBlanksAfterY", "10 20  ", false, 0, 0},
                      ParseCase{"LetterInX", "1.5x 3 ", false, 0, 0},
                      ParseCase{"LetterInY", "10 y ", false, 0, 0},
                      ParseCase{"LetterInUnterminatedY", "10 2y", false, 0, 0},
                      ParseCase{"UnreadableThirdPiece", "10 20 x ", false, 0, 0},
                      ParseCase{"Overflow", "1e999 0 ", false, 0, 0},
                      ParseCase{"NotANumber", "nan 0 ", false, 0, 0},
                      ParseCase{"Infinity", "0 inf ", false, 0, 0},
                      ParseCase{"CommaDecimal", "1,5 2 ", false, 0, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseCoordinateTest, OnlyFirstAndSecondNumberExist) {
    EXPECT_FALSE(ParseCoordinate("10 20 30 ", 0));
    EXPECT_FALSE(ParseCoordinate("10 20 30 ", 3));
}

struct ErrorCase {
    const char* name;
    const char* text;
    std::size_t lineNumber;  // 0: the empty-text message
    const char* lineText;
};

class NcErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(NcErrorTest, RefusedWithMessageAndNoProgram) {
    const ErrorCase& c = GetParam();
    for (bool centred : {false, true}) {
        const std::optional<NcCentring> center =
            centred ? std::optional<NcCentring>(NcCentring{}) : std::nullopt;
        const NcResult result = MakeNcProgramFromText(c.text, Options(true, center));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error, c.lineNumber == 0 ? NcEmptyTextMessage()
                                                  : NcUnreadableLineMessage(c.lineNumber, c.lineText));
        EXPECT_TRUE(result.text.empty());
        EXPECT_EQ(result.lineCount, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NcErrorTest,
    ::testing::Values(
        ErrorCase{"EmptyText", "", 0, ""},
        ErrorCase{"SeparatorFirst", "\n10 20 \n10 20 \n\n", 1, ""},
        ErrorCase{"TwoSeparators", "10 20 \n30 20 \n\n\n30 40 \n\n", 4, ""},
        // The separator second to last makes the final separator the next contour's first point.
        ErrorCase{"SeparatorSecondToLast", "10 20 \n30 20 \n\n\n", 4, ""},
        ErrorCase{"UnreadableNumber", "10 20 \n1.5x 3 \n10 20 \n\n", 2, "1.5x 3 "},
        ErrorCase{"UnreadableFirstLine", " 10 20 \n10 20 \n\n", 1, " 10 20 "},
        ErrorCase{"TwoBlanksInARow", "10 20 \n10  20 \n\n", 2, "10  20 "},
        ErrorCase{"FewerThanTwoNumbers", "10 20 \n30 \n10 20 \n\n", 2, "30 "},
        ErrorCase{"LineOfBlanks", "10 20 \n   \n10 20 \n\n", 2, "   "},
        ErrorCase{"BadFirstPointOfLaterContour", "1 1 \n2 2 \n\nx 3 \n\n", 4, "x 3 "},
        ErrorCase{"CrLfLinesCountedOnce", "1 1\r\n2 2\r\n\r\n3 q\r\n\r\n", 4, "3 q"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(NcErrorTest, MessageNamesLineAndText) {
    EXPECT_EQ(NcUnreadableLineMessage(12, "1.5x 3 "), "座標ﾃｷｽﾄの 12 行目を読めません: \"1.5x 3 \"");
}

TEST(NcErrorTest, LongLineIsCutAtACharacterBoundary) {
    std::string line = "1 ";
    for (int i = 0; i < 40; ++i) line += "あ";  // three bytes each
    line += " ";
    const NcResult result = MakeNcProgramFromText("0 0 \n" + line + "\n0 0 \n\n", Options(true));
    ASSERT_EQ(result.status, 1);
    // 60 bytes hold "1 " and 19 whole characters; the 20th would be split.
    std::string shown = "1 ";
    for (int i = 0; i < 19; ++i) shown += "あ";
    EXPECT_EQ(result.error, "座標ﾃｷｽﾄの 2 行目を読めません: \"" + shown + "...\"");
}

}  // namespace
}  // namespace tracemill
