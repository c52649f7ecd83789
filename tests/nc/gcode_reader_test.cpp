/*
 * Feeds short NC programs as text to ReadToolPath and checks the ToolPath that comes back: the
 * start position, the moves with their kind, feed and source line, and the line and message where
 * reading stops. An errorLine of 0 means the text was read through. Straight moves are compared
 * exactly, arcs by their length within a tolerance, and programs from the generator by their
 * number of moves. A second form of ReadToolPath passes the moves to a callback in batches; the
 * kept path of the same text is the standard it is held to.
 */
#include "nc/gcode_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "nc/nc_program.h"

namespace tracemill {
namespace {

// The line end is added after the last line too, so element i of the list is line i + 1 of the
// program. The line numbers expected below depend on this.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(GcodeReaderTest, ReadsTheGeneratorsProgramAsTheMachineRunsIt) {
    // The worked two-contour program with changed coordinates only: the reader must fill in
    // the axis that a line leaves out from the position before it.
    const std::string program = Join({"%",
                                      "O1321",
                                      "G92X0Y0Z50.",
                                      "G90G17G00X10.Y20.",
                                      "S9000M03",
                                      "Z3.M08",
                                      "G01Z-0.1F900",
                                      "X30.",
                                      "Y40.",
                                      "X10.Y20.",
                                      "G00Z3.",
                                      "X50.",
                                      "G01Z-0.1F900",
                                      "X60.",
                                      "Y32.5",
                                      "X50.Y20.",
                                      "G00Z50.",
                                      "M09",
                                      "M05",
                                      "X0Y0",
                                      "M30",
                                      "%"});
    const ToolPath path = ReadToolPath(program);
    ASSERT_EQ(path.errorLine, 0u) << path.error;
    EXPECT_EQ(path.start.x, 0.0);
    EXPECT_EQ(path.start.y, 0.0);
    EXPECT_EQ(path.start.z, 50.0);

    // line counts from 1 and includes the "%" mark and lines that move nothing, such as
    // "S9000M03".
    struct Expected {
        double x, y, z;
        MoveKind kind;
        uint32_t line;
    };
    const MoveKind R = MoveKind::Rapid, F = MoveKind::Feed;
    const std::vector<Expected> expected = {
        {10, 20, 50, R, 4},    {10, 20, 3, R, 6},     {10, 20, -0.1, F, 7},    {30, 20, -0.1, F, 8},
        {30, 40, -0.1, F, 9},  {10, 20, -0.1, F, 10}, {10, 20, 3, R, 11},      {50, 20, 3, R, 12},
        {50, 20, -0.1, F, 13}, {60, 20, -0.1, F, 14}, {60, 32.5, -0.1, F, 15}, {50, 20, -0.1, F, 16},
        {50, 20, 50, R, 17},   {0, 0, 50, R, 20}};
    // The loop below indexes path.moves by the expected count, so a difference in size must end
    // the test here.
    ASSERT_EQ(path.moves.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "move " << i);
        const ToolMove& m = path.moves[i];
        EXPECT_EQ(m.to.x, expected[i].x);
        EXPECT_EQ(m.to.y, expected[i].y);
        EXPECT_EQ(m.to.z, expected[i].z);
        EXPECT_EQ(m.kind, expected[i].kind);
        EXPECT_EQ(m.line, expected[i].line);
        EXPECT_EQ(m.feed, expected[i].kind == F ? 900.0 : 0.0);
    }
}

TEST(GcodeReaderTest, GeneratedProgramsOfEveryNumberFormReadBack) {
    // Fractions, negative values, exponent forms and centred thousandths all as the generator
    // writes them.
    const std::string coordinates =
        "0.0000152587890625 -3 \n123.5 2.5 \n-12.25 0.00001 \n0.0000152587890625 -3 \n\n"
        "7 7 \n8 7 \n7 7 \n\n";
    // The contours have four and three points, which give three and two cuts after their first
    // points. Leaving out unchanged words and shifting the coordinates must not alter the number
    // of moves, so one count serves the four combinations.
    for (bool changedOnly : {false, true}) {
        for (bool centred : {false, true}) {
            SCOPED_TRACE(testing::Message() << "changedOnly " << changedOnly << " centred " << centred);
            NcOptions options;
            options.changedOnly = changedOnly;
            if (centred) options.center = NcCentring{450, 150, 3, -4};
            const NcResult nc = MakeNcProgramFromText(coordinates, options);
            ASSERT_EQ(nc.status, 0) << nc.error;
            const ToolPath path = ReadToolPath(nc.text);
            EXPECT_EQ(path.errorLine, 0u) << path.error;
            // Approach, down to Z3, plunge, three cuts, lift, rapid, plunge, two cuts, up to the
            // start height, return: no point repeats the one before it.
            EXPECT_EQ(path.moves.size(), 13u);
        }
    }
}

// The value of a number word is the double nearest to its decimal text, whatever its length.
TEST(GcodeReaderTest, NumbersReadAsTheNearestDouble) {
    // When no move was read, NaN is returned in place of an access to moves[0]; it equals nothing,
    // so the comparison fails. For "0." the target is the start position itself, so a move of no
    // length must still be listed.
    auto readX = [](const std::string& number) {
        const ToolPath path = ReadToolPath("G92X0Y0Z0.\nG00X" + number + "\n");
        EXPECT_EQ(path.errorLine, 0u) << path.error;
        return path.moves.empty() ? std::nan("") : path.moves[0].to.x;
    };
    // The reference value comes from std::from_chars, which rounds to the nearest double but does
    // not accept a leading plus. The sign is therefore removed first, from a copy of the text.
    auto nearest = [](std::string text) {
        if (text[0] == '+') text.erase(0, 1);
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    // Several entries have more digits than a 64-bit integer can hold, and others have long runs
    // of zeros before or after the point. Their magnitudes stay below 1e9, the limit at which the
    // reader refuses a number.
    const char* const numbers[] = {"0.",
                                   "-0.",
                                   "+3.25",
                                   "0.1",
                                   "-28430.172",
                                   "123456.789",
                                   "0.0000152587890625",
                                   "999999999.999999",
                                   "-999999999.9999990000000000001",
                                   "123456789.0123456789012345",
                                   "00000000000000000000000000012.5",
                                   "0.0000000000000000000001",
                                   "0.00000000000000000000001",
                                   "0.000000000000000000000000000000000000000000000000000001"};
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        const double x = readX(number);
        EXPECT_EQ(x, nearest(number));
        // 0.0 and -0.0 compare equal, so the line above cannot tell them apart; "-0." needs this
        // check of the sign bit.
        EXPECT_EQ(std::signbit(x), number[0] == '-');
    }
    // Coordinates as the generator writes them: up to six decimals, either sign.
    std::mt19937_64 random(12);
    // Indexed by the number of decimals, 0 to 6. The modulus 7 below has to match the number of
    // entries.
    constexpr int64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    for (int i = 0; i < 2000; ++i) {
        const int decimals = static_cast<int>(random() % 7);
        // Below the coordinates' limit, 1e9, in magnitude.
        const int64_t reach = 1000000000 * kScale[decimals];
        // The remainder runs from 0 to 2 * reach - 2, so units lies between -(reach - 1) and reach
        // - 1. With one decimal, reach is 10000000000 and the largest number is 999999999.9. The
        // largest modulus, just under 2e15, fits easily in 64 bits.
        const int64_t units =
            static_cast<int64_t>(random() % static_cast<uint64_t>(2 * reach - 1)) - (reach - 1);
        std::string number = std::to_string(units);
        if (decimals > 0) {
            const bool minus = number[0] == '-';
            std::string digits = number.substr(minus ? 1 : 0);
            // Zeros are added until one digit stands before the point. For units -5 with 3
            // decimals, "5" becomes "0005", the point goes in at index 1, and the result is
            // "-0.005".
            if (digits.size() <= static_cast<std::size_t>(decimals))
                digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
            digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
            number = (minus ? "-" : "") + digits;
        }
        // Stops at the first number that differs, so one fault does not print up to 2000 failures.
        ASSERT_EQ(readX(number), nearest(number)) << number;
    }
}

TEST(GcodeReaderTest, AcceptsBlanksBetweenWordsLineEndsAndEmptyLines) {
    // Also covers the short forms G0 and G1 and numbers without a decimal point.
    const ToolPath path =
        ReadToolPath("%\r\n\r\nG92 X0 Y0 Z5.\r\n  G0 X1 Y2  \r\nG1 Z-1 F100\r\n\r\nM30\r\n%\r\n");
    ASSERT_EQ(path.errorLine, 0u) << path.error;
    ASSERT_EQ(path.moves.size(), 2u);
    EXPECT_EQ(path.moves[0].line, 4u);
    EXPECT_EQ(path.moves[1].kind, MoveKind::Feed);
    EXPECT_EQ(path.moves[1].feed, 100.0);
}

// name becomes part of the test's name, so it must be unique in the table and use only letters,
// digits and underscores. reason is the exact text expected in brackets in the message.
struct BadLineCase {
    const char* name;
    const char* line;    // stands as line 4, after a header that reads
    const char* reason;  // "" for a line that is not read at all
};

class GcodeBadLineTest : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(GcodeBadLineTest, StopsAtTheLineAndNamesIt) {
    const BadLineCase& c = GetParam();
    // The header leaves G00 in force and gives no F, which is why the row "G01X2." fails for want
    // of a feed. The "X9.Y9." after the bad line would read as a move by itself, so it shows up in
    // the count if reading goes on.
    const std::string program = std::string("%\nG92X0Y0Z50.\nG00X1.Y1.\n") + c.line + "\nX9.Y9.\n";
    const ToolPath path = ReadToolPath(program);
    EXPECT_EQ(path.errorLine, 4u);
    // The moves before the line stay; nothing after it is taken.
    ASSERT_EQ(path.moves.size(), 1u);
    // The 4 is fixed because the header takes three lines. The whole message is compared, so a
    // change of wording in the reader has to be made here as well.
    std::string expected = "NCﾌﾟﾛｸﾞﾗﾑの 4 行目を読めません";
    if (*c.reason) expected += std::string(" (") + c.reason + ")";
    expected += std::string(": \"") + c.line + "\"";
    EXPECT_EQ(path.error, expected);
}

// The limit itself is outside the range: 1000000000 is refused for an axis and for F alike. F0 is
// also below 0.001 but has its own message, so the reader must test for zero or less first.
// Exponent forms are refused as unreadable, without the range reason, even when the value is
// small.
INSTANTIATE_TEST_SUITE_P(
    Lines, GcodeBadLineTest,
    ::testing::Values(
        BadLineCase{"Incremental", "G91X5.", ""}, BadLineCase{"OtherPlane", "G18", ""},
        BadLineCase{"ArcWithoutCentre", "G02X5.Y5.F100", ""}, BadLineCase{"ToolChange", "M06", ""},
        BadLineCase{"ToolWord", "T1", ""}, BadLineCase{"CommentNotClosed", "(engrave", ""},
        BadLineCase{"LowerCaseWord", "x10.", ""}, BadLineCase{"AxisWithoutNumber", "X", ""},
        BadLineCase{"TwoPoints", "X1..", ""}, BadLineCase{"TwoSigns", "X--1.", ""},
        BadLineCase{"ExponentWithoutDigits", "X1E", ""}, BadLineCase{"RepeatedAxis", "X1.X2.", ""},
        BadLineCase{"TwoMotions", "G00G01X2.", ""}, BadLineCase{"FractionalGCode", "G1.0X2.", ""},
        BadLineCase{"SpindleOnAndOff", "M03M05", ""}, BadLineCase{"MarkWithWords", "%X1.", ""},
        // What the generator writes for a Z move distance typed as 50.5.
        BadLineCase{"PointAppendedToFraction", "G00Z50.5.", ""},
        BadLineCase{"FeedZero", "G01X2.F0", "送り速度 F が 0 以下です"},
        // Numbers no machine takes: an exponent is a word of its own to a controller, and a
        // value beyond the coordinates' limit would make the figures infinite.
        BadLineCase{"ExponentForm", "G00X1E20.", ""}, BadLineCase{"SmallExponentForm", "X-1.5E-5", ""},
        BadLineCase{"HugeZ", "G00Z1e300.", ""},
        BadLineCase{"AxisAtTheLimit", "G00X1000000000.",
                    "数値が加工できる範囲を超えています (±1000000000 未満)"},
        BadLineCase{"AxisFarBeyond", "X-179769313486231570000000000000000000.",
                    "数値が加工できる範囲を超えています (±1000000000 未満)"},
        BadLineCase{"FeedBeyond", "G01X2.F1000000000",
                    "数値が加工できる範囲を超えています (±1000000000 未満)"},
        BadLineCase{"SpindleBeyond", "S2147483647M03",
                    "数値が加工できる範囲を超えています (±1000000000 未満)"},
        BadLineCase{"FeedTiny", "G01X2.F0.0009", "送り速度 F が 0.001 より小さい値です"},
        BadLineCase{"FeedMoveWithoutFeed", "G01X2.", "送り速度 F がありません"},
        BadLineCase{"G92WithoutAxes", "G92", "G92 に座標がありません"},
        // It shifts the coordinates without a move: the next move's length would be measured
        // across the shift.
        BadLineCase{"SecondG92", "G92X0Y0Z10.", "2つ目の G92 です"}),
    [](const ::testing::TestParamInfo<BadLineCase>& info) { return std::string(info.param.name); });

TEST(GcodeReaderTest, MovesNeedTheStartPositionAndAKindOfMotion) {
    ToolPath path = ReadToolPath("%\nG00X1.Y1.\n");
    EXPECT_EQ(path.errorLine, 2u);
    EXPECT_EQ(path.error, "NCﾌﾟﾛｸﾞﾗﾑの 2 行目を読めません (G92 より前の移動です): \"G00X1.Y1.\"");
    // There is a start position here but no G00 or G01 yet; the reader must not assume a motion.
    path = ReadToolPath("G92X0Y0Z5.\nX1.Y1.\n");
    EXPECT_EQ(path.errorLine, 2u);
    EXPECT_EQ(path.error, "NCﾌﾟﾛｸﾞﾗﾑの 2 行目を読めません (G00 か G01 がありません): \"X1.Y1.\"");
}

TEST(GcodeReaderTest, NothingButTheEndMarkAfterM30) {
    // Empty lines and the "%" mark may follow M30.
    EXPECT_EQ(ReadToolPath("G92X0Y0Z5.\nM30\n%\n\n").errorLine, 0u);
    const ToolPath path = ReadToolPath("G92X0Y0Z5.\nG00X1.\nM30\n%\nG00X5.\n");
    EXPECT_EQ(path.errorLine, 5u);
    EXPECT_EQ(path.error, "NCﾌﾟﾛｸﾞﾗﾑの 5 行目を読めません (M30 の後の指令です): \"G00X5.\"");
    EXPECT_EQ(path.moves.size(), 1u);
}

TEST(GcodeReaderTest, LongLineIsCutInTheMessageAtACharacterBoundary) {
    // The line starts with 59 one-byte characters, and each "ﾜ" takes three bytes in UTF-8. The
    // expected message ends after those 59, so a character that does not fit whole is dropped, not
    // split.
    const std::string line = "X" + std::string(58, '1') + "ﾜﾜ";
    const ToolPath path = ReadToolPath("G92X0Y0Z5.\n" + line + "\n");
    EXPECT_EQ(path.errorLine, 2u);
    EXPECT_EQ(path.error, "NCﾌﾟﾛｸﾞﾗﾑの 2 行目を読めません: \"X" + std::string(58, '1') + "...\"");
}

// program is a std::string, not a pointer to a literal, because some rows are built by
// LongProgram.
struct StreamCase {
    const char* name;
    std::string program;
};

// A program of many moves, which the reader hands over in several batches: rapid and feed moves
// in turn, a half-way G92 among them.
std::string LongProgram(int moves, bool stopLate) {
    std::string text = "G92X0Y0Z10.\n";
    for (int i = 0; i < moves; ++i) {
        // The remainders 97, 89 and 7 have no common factor, so a position comes back only after
        // 60431 lines. A move that is lost, doubled or out of order therefore shows in the
        // comparison.
        text += (i % 3 == 0 ? "G00X" : "G01F500X") + std::to_string(i % 97) + "Y" +
                std::to_string(i % 89) + "Z" + std::to_string(i % 7 - 3) + "\n";
        if (i == moves / 2) text += "G92Z100.\n";
    }
    if (stopLate) text += "G91\nX1.\n";
    return text;
}

class GcodeStreamTest : public ::testing::TestWithParam<StreamCase> {};

// Read without keeping the moves, a program gives the moves the kept path holds, in order, each
// batch from where the move before it ended, and stops at the same line with the same message.
TEST_P(GcodeStreamTest, HandsOverTheMovesTheKeptPathHolds) {
    const std::string& program = GetParam().program;
    const ToolPath kept = ReadToolPath(program);
    std::vector<ToolMove> streamed;
    std::vector<std::pair<std::size_t, ToolPosition>> batchStarts;  // first move's index, from
    const ToolPath read =
        ReadToolPath(program, [&](const ToolPosition& from, std::span<const ToolMove> moves) {
            // The callback must not be called with nothing to hand over.
            EXPECT_FALSE(moves.empty());
            // Has to come before the insert: the size of streamed is then still the index of this
            // batch's first move.
            batchStarts.emplace_back(streamed.size(), from);
            // A span does not own its elements, so the moves are copied for the comparison after
            // reading.
            streamed.insert(streamed.end(), moves.begin(), moves.end());
        });
    // With a callback the returned path carries only the start and the error details; the moves
    // went to the callback.
    EXPECT_TRUE(read.moves.empty());
    EXPECT_EQ(read.errorLine, kept.errorLine);
    EXPECT_EQ(read.error, kept.error);
    EXPECT_EQ(read.start.z, kept.start.z);
    // Guards the indexing of kept.moves in both loops below.
    ASSERT_EQ(streamed.size(), kept.moves.size());
    for (std::size_t i = 0; i < streamed.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "move " << i);
        EXPECT_EQ(streamed[i].to.x, kept.moves[i].to.x);
        EXPECT_EQ(streamed[i].to.y, kept.moves[i].to.y);
        EXPECT_EQ(streamed[i].to.z, kept.moves[i].to.z);
        EXPECT_EQ(streamed[i].kind, kept.moves[i].kind);
        EXPECT_EQ(streamed[i].feed, kept.moves[i].feed);
        EXPECT_EQ(streamed[i].line, kept.moves[i].line);
    }
    for (const auto& [first, from] : batchStarts) {
        SCOPED_TRACE(testing::Message() << "batch from move " << first);
        // A batch whose first move has index 5 must start from where move 4 ended; the first batch
        // starts from the program's start position.
        const ToolPosition expected = first == 0 ? kept.start : kept.moves[first - 1].to;
        EXPECT_EQ(from.x, expected.x);
        EXPECT_EQ(from.y, expected.y);
        EXPECT_EQ(from.z, expected.z);
    }
}

// The rows give no expected result, since the kept path of the same text supplies it. They vary
// the line ends, the end of the text, where reading stops and the number of moves.
INSTANTIATE_TEST_SUITE_P(
    Programs, GcodeStreamTest,
    ::testing::Values(StreamCase{"Generated",
                                 "%\nO1321\nG92X0Y0Z50.\nG90G17G00X10.Y20.\nZ3.\nG01Z-0.1F900\nX30.\n"
                                 "Y40.\nG00Z50.\nX0Y0\nM30\n%\n"},
                      StreamCase{"CrLfAndNoFinalLineEnd",
                                 "G92 X0 Y0 Z5.\r\n\r\nG0 X1 Y2\r\nG1 Z-1 F100"},
                      StreamCase{"LaterG92", "G92X0Y0Z10.\nG00X5.\nG92X0\nG00Y5.\n"},
                      StreamCase{"CarriageReturnEndingTheText", "G92X0Y0Z10.\nG00X5.\nG00Y5.\r"},
                      StreamCase{"StopsHalfWay", "G92X0Y0Z10.\nG00X5.\nG01X6.F100\nG91\nX9.\n"},
                      StreamCase{"StopsAtTheFirstLine", "X1.\nG92X0Y0Z10.\n"},
                      StreamCase{"ManyBatches", LongProgram(1000, false)},
                      StreamCase{"ManyBatchesThenStops", LongProgram(777, true)},
                      StreamCase{"ExactlyOneBatch", LongProgram(256, false)}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// An empty text is not an error, although it has neither a start position nor an M30.
TEST(GcodeReaderTest, EmptyProgramHasNoMoves) {
    const ToolPath path = ReadToolPath("");
    EXPECT_EQ(path.errorLine, 0u);
    EXPECT_TRUE(path.moves.empty());
}

}  // namespace
}  // namespace tracemill

namespace tracemill {
namespace {

// Arcs are followed as chords close enough that their length and drawing are the arc's.
TEST(GcodeReaderTest, ArcsAreFollowedAlongTheirCircle) {
    struct Row {
        const char* name;
        const char* arc;
        double length;  // of the cutting moves
    };
    // A quarter turn at radius 10, about 15.708; the whole circle is about 62.832.
    const double quarter = 10 * std::numbers::pi / 2;
    // The arcs start at X10 Y0, and I-10 J0 is the centre measured from there, which puts it at
    // the origin. A whole circle ends where it starts and must not be read as no motion. In the
    // inch row 0.3937007874 * 25.4 is 10 to within 1e-10, so it gives the same quarter, with the
    // moves in millimetres.
    const Row rows[] = {
        {"quarter counter-clockwise", "G3 X0 Y10 I-10 J0", quarter},
        {"three quarters clockwise", "G2 X0 Y10 I-10 J0", 3 * quarter},
        {"whole circle", "G3 X10 Y0 I-10 J0", 4 * quarter},
        {"inches", "G20 G3 X0 Y0.3937007874 I-0.3937007874 J0", quarter},
    };
    for (const Row& row : rows) {
        // These programs have no G92 and must still read, unlike the "%\nG00X1.Y1.\n" refused in
        // an earlier test. Z-1 puts the arc below Z0, which the length sum relies on.
        const std::string program =
            std::string("G21 G90\nG0 Z5\nG0 X10 Y0\nG1 Z-1 F100\n") + row.arc + "\nG0 Z5\nM2\n";
        const ToolPath path = ReadToolPath(program);
        ASSERT_EQ(path.error, "") << row.name;
        double length = 0;
        ToolPosition at = path.start;
        for (const ToolMove& move : path.moves) {
            // Both ends must be below Z0. The plunge from Z5 to Z-1 starts above and is left out,
            // and the lift is a rapid, so only the arc's chords are added.
            if (move.kind == MoveKind::Feed && at.z < 0 && move.to.z < 0) {
                length += std::hypot(move.to.x - at.x, move.to.y - at.y);
                // Every chord's ends on the circle about the origin.
                EXPECT_NEAR(std::hypot(move.to.x, move.to.y), 10, 1e-6) << row.name;
            }
            // Moved on for the skipped moves too; otherwise the first chord would be measured from
            // the wrong point.
            at = move.to;
        }
        // Chords fall short of the arc by a few parts in 100,000.
        EXPECT_NEAR(length, row.length, 1e-4 * row.length) << row.name;
    }
    // An arc needs its centre.
    EXPECT_NE(ReadToolPath("G21 G90\nG0 Z5\nG1 Z-1 F100\nG3 X1 Y1\nM2\n").error, "");
}

}  // namespace
}  // namespace tracemill
