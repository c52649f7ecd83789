#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tracemill {
namespace {

struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class TextLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(TextLinesTest, CountsAndSplits) {
    const LinesCase& c = GetParam();
    EXPECT_EQ(CountLines(c.text), c.lines.size());
    auto views = SplitLines(c.text);
    std::vector<std::string> got(views.begin(), views.end());
    EXPECT_EQ(got, c.lines);
    std::string crLf;
    EXPECT_TRUE(ForEachCrLfPiece(c.text, [&](std::string_view piece) {
        crLf += piece;
        return true;
    }));
    EXPECT_EQ(crLf, JoinLinesCrLf(views));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextLinesTest,
    testing::Values(LinesCase{"Empty", "", {}}, LinesCase{"OneUnterminated", "a", {"a"}},
                    LinesCase{"OneTerminated", "a\n", {"a"}},
                    LinesCase{"OneTerminatedCrLf", "a\r\n", {"a"}},
                    LinesCase{"FinalEmptyLine", "a\n\n", {"a", ""}}, LinesCase{"OnlyBreak", "\n", {""}},
                    LinesCase{"OnlyCrLf", "\r\n", {""}},
                    LinesCase{"MixedEnds", "1 2 \r\n3 4 \n\r\nx", {"1 2 ", "3 4 ", "", "x"}},
                    LinesCase{"EmptyLinesBetween", "a\n\n\nb\n", {"a", "", "", "b"}},
                    // A lone CR ends no line; it stays part of the text of its line.
                    LinesCase{"LoneCr", "a\rb\n", {"a\rb"}},
                    LinesCase{"CrBeforeCrLf", "a\r\r\n", {"a\r"}},
                    LinesCase{"TrailingCrUnterminated", "a\r", {"a\r"}},
                    LinesCase{"Multibyte", "ｱｲｳ\r\n日本\n", {"ｱｲｳ", "日本"}}),
    [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

TEST(TextLinesJoinTest, EveryLineGetsItsEnding) {
    std::vector<std::string_view> lines{"G00", "", "M30"};
    EXPECT_EQ(JoinLinesCrLf(lines), "G00\r\n\r\nM30\r\n");
    EXPECT_EQ(JoinLinesCrLf({}), "");
}

// Joining and splitting again gives the same lines, also when the last one is empty; this is
// what a page does when a stage writes lines and the next stage reads them back.
TEST(TextLinesJoinTest, SplitUndoesJoin) {
    std::vector<std::string_view> lines{"a", "", "b c", ""};
    std::string lf = "a\n\nb c\n\n";
    std::string crlf = JoinLinesCrLf(lines);
    EXPECT_EQ(SplitLines(lf), lines);
    EXPECT_EQ(SplitLines(crlf), lines);
    EXPECT_EQ(CountLines(lf), lines.size());
}

TEST(TextLinesLargeTest, HundredThousandLines) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "12.5 7 \r\n";
    text += "last";
    EXPECT_EQ(CountLines(text), 100001u);
    auto lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 100001u);
    EXPECT_EQ(lines.front(), "12.5 7 ");
    EXPECT_EQ(lines.back(), "last");
}

// A saved text is handed over in pieces; lines longer than a piece, pieces ending inside a
// CR LF and a sink that gives up must not change or lose a byte.
TEST(TextLinesCrLfTest, PiecesMakeTheWholeSavedText) {
    std::string text;
    for (int i = 0; i < 30000; ++i) text += (i % 3 ? "12.5 7 \n" : "0 0 \r\n");
    text += std::string(200000, 'x') + "\n\n" + std::string(65535, 'y') + "\r\nlast";
    std::string joined;
    std::size_t pieces = 0;
    ASSERT_TRUE(ForEachCrLfPiece(text, [&](std::string_view piece) {
        EXPECT_FALSE(piece.empty());
        joined += piece;
        ++pieces;
        return true;
    }));
    EXPECT_GT(pieces, 4u);
    EXPECT_EQ(joined, JoinLinesCrLf(SplitLines(text)));

    std::size_t calls = 0;
    EXPECT_FALSE(ForEachCrLfPiece(text, [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u);
}

// The text in a block of exactly its size, so that a sanitizer build sees any read before its
// first byte or past its last.
std::string SavedForm(std::string_view text) {
    const std::vector<char> exact(text.begin(), text.end());
    std::string joined;
    EXPECT_TRUE(
        ForEachCrLfPiece(std::string_view(exact.data(), exact.size()), [&](std::string_view piece) {
            EXPECT_FALSE(piece.empty());
            joined += piece;
            return true;
        }));
    return joined;
}

// Line ends met at every position of the sixteen-byte steps the conversion takes, a CR at the
// end of one step before an LF at the start of the next among them: random texts of CR, LF and
// other bytes, of every length up to a few steps.
TEST(TextLinesCrLfTest, AnyMixOfLineEndsSavesAsItsLines) {
    std::mt19937 random(5);
    const char alphabet[] = {'\r', '\n', 'a', ' ', '\xEF'};
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<std::size_t>(random() % 100), 'x');
        const unsigned spread = 2 + random() % 4;  // how often line ends come
        for (char& c : text) c = alphabet[random() % spread];
        ASSERT_EQ(SavedForm(text), JoinLinesCrLf(SplitLines(text))) << testing::PrintToString(text);
    }
}

// Where a piece ends depends on how much the text grows on the way: a text of LFs alone doubles,
// one of CR LF or of CRs alone does not grow, and random mixes fall between. Each over a piece
// or two, its last line with or without an end.
TEST(TextLinesCrLfTest, PieceEndsFallAnywhere) {
    auto repeat = [](std::string_view unit, std::size_t size) {
        std::string text;
        while (text.size() < size) text += unit;
        return text;
    };
    std::vector<std::string> texts;
    for (std::size_t size :
         {std::size_t{32 * 1024 + 5}, std::size_t{64 * 1024 + 1}, std::size_t{150001}}) {
        for (std::string_view unit : {"\n", "\r\n", "\r", "\r\n\n", "7\n"}) {
            texts.push_back(repeat(unit, size));
            texts.push_back(texts.back() + "M30");
        }
    }
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        std::string text(64 * 1024 + random() % (96 * 1024), 'x');
        const char alphabet[] = {'\n', '\r', '1', ' '};
        const unsigned spread = 2 + random() % 3;
        for (char& c : text) c = alphabet[random() % spread];
        texts.push_back(std::move(text));
    }
    for (const std::string& text : texts)
        ASSERT_EQ(SavedForm(text), JoinLinesCrLf(SplitLines(text))) << text.size() << " bytes";
}
}  // namespace
}  // namespace tracemill
