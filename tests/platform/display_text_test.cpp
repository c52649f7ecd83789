/*
 * Checks that DisplayText leaves well-formed UTF-8 readable and turns control characters and bytes
 * outside valid UTF-8 into visible escapes, one table row per test.
 */
#include "platform/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tracemill {
namespace {

struct DisplayCase {
    const char* name;
    std::string text;
    std::string shown;
};

// Makes a failing test print the row's name instead of its raw bytes.
void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

class DisplayTextTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextTest, Shows) { EXPECT_EQ(DisplayText(GetParam().text), GetParam().shown); }

// A backslash is doubled so that a typed "\x41" cannot be mistaken for an escaped byte. Bad
// sequences are escaped byte by byte, and ASCII among them stays: 0x57 in the Shift JIS row shows
// as W.
INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayTextTest,
    ::testing::Values(
        DisplayCase{"PlainPath", "/home/u/座標ﾃｷｽﾄ.txt", "/home/u/座標ﾃｷｽﾄ.txt"},
        DisplayCase{"Empty", "", ""},
        DisplayCase{"TerminalEscape", "a\x1b[2Jb", "a\\e[2Jb"},
        DisplayCase{"Nul", std::string("x\0y", 3), "x\\x00y"},
        DisplayCase{"LineBreaksAndTab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        DisplayCase{"BellAndDelete", "\a\x7f", "\\x07\\x7F"},
        DisplayCase{"Backslash", "C:\\x41", "C:\\\\x41"},
        DisplayCase{"C1Control", "a\xc2\x9b" "b", "a\\xC2\\x9Bb"},
        DisplayCase{"StrayContinuation", "\x80z", "\\x80z"},
        DisplayCase{"ShiftJisBytes", "\x8d\xc0\x95\x57", "\\x8D\\xC0\\x95W"},
        DisplayCase{"Overlong", "\xc0\xaf", "\\xC0\\xAF"},
        DisplayCase{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        DisplayCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        DisplayCase{"CutShort", "ok\xe3\x81", "ok\\xE3\\x81"},
        DisplayCase{"FourByteKept", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tracemill
