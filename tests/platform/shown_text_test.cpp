/*
 * Checks how text is made fit for display, with one table of inputs, byte limits and expected
 * results run through a single comparison. Control characters and bytes that are not valid UTF-8
 * must come out as visible escapes, and text over the limit is cut and marked with dots.
 */
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tracemill {
namespace {

struct ShownCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownTextTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextTest, Shows) {
    EXPECT_EQ(ShownText(GetParam().text, GetParam().maxBytes), GetParam().shown);
}

// The three dots come on top of the limit, and a cut never splits a character: in "abあ" the last
// one fills bytes 3 to 5, so a limit of 4 falls back to "ab...".
INSTANTIATE_TEST_SUITE_P(
    Table, ShownTextTest,
    testing::Values(
        ShownCase{"Plain", "10 20 ", 60, "10 20 "}, ShownCase{"Japanese", "座標ﾃｷｽﾄ", 60, "座標ﾃｷｽﾄ"},
        ShownCase{"EscapeSequence", "\x1B[2J\x1B]0;title\x07", 60, "\\x1B[2J\\x1B]0;title\\x07"},
        ShownCase{"Nul", std::string("a\0b", 3), 60, "a\\x00b"},
        ShownCase{"TabAndDelete", "a\tb\x7F", 60, "a\\x09b\\x7F"},
        // U+009B is a one-character escape introducer for some terminals.
        ShownCase{"C1Control",
                  "a\xC2\x9B"
                  "2J",
                  60, "a\\u009B2J"},
        ShownCase{"InvalidByte", "a\xFF\xFE", 60, "a\\xFF\\xFE"},
        ShownCase{"OverlongForm", "\xC0\xAF", 60, "\\xC0\\xAF"},
        ShownCase{"CutShortCharacter", "a\xE3\x81", 60, "a\\xE3\\x81"},
        ShownCase{"Surrogate", "\xED\xA0\x80", 60, "\\xED\\xA0\\x80"},
        ShownCase{"NoCutAtTheLimit", "abcd", 4, "abcd"},
        ShownCase{"CutAfterTheLimit", "abcde", 4, "abcd..."},
        ShownCase{"CutBeforeASplitCharacter", "abあ", 4, "ab..."}, ShownCase{"Empty", "", 60, ""}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tracemill
