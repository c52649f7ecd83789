#include "platform/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace tracemill {
namespace {

// Users (and their manuals) know these texts word for word; they must not drift.
struct FixedCase {
    const char* name;
    std::string shown;
    const char* expected;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class FixedTextTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextTest, ReadsExactly) { EXPECT_EQ(GetParam().shown, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, FixedTextTest,
    testing::Values(
        FixedCase{"NotAnInteger", Message(Msg::NotAnInteger, "abc"), "'abc' は整数ではありません"},
        FixedCase{"SettingsNotWritable", Message(Msg::SettingsNotWritable, "/x/tracemill.ini"),
                  "/x/tracemill.ini に書き込めません"},
        FixedCase{"FileNotCreated", Message(Msg::FileNotCreated, std::filesystem::path("/x/a.nc")),
                  "ファイル /x/a.nc を作成できません"},
        FixedCase{"NoString", Message(Msg::NoString), "加工文字列が指定されていません"},
        FixedCase{"NoData", Message(Msg::NoData), "ﾃﾞｰﾀが存在しません"},
        FixedCase{"ConfirmDefaults", Message(Msg::ConfirmDefaults),
                  "ﾃﾞﾌｫﾙﾄ値をｾｯﾄします。よろしいですか ?"},
        FixedCase{"FatalError", Message(Msg::FatalError), "FatalError"},
        FixedCase{"IntegerArguments", Message(Msg::GlyphBufferTooSmall, "U+3042", 120u, -1),
                  "文字 U+3042 のｱｳﾄﾗｲﾝがﾊﾞｯﾌｧに入りません (120 ﾊﾞｲﾄ必要、-1 ﾊﾞｲﾄしかありません)"},
        FixedCase{"ArgumentsInOrder", Message(Msg::GiveNotBoth, "--size", "--points"),
                  "--size と --points は同時に指定できません"},
        // An argument is inserted as it is, even when it looks like a placeholder itself.
        FixedCase{"ArgumentNotExpanded", Message(Msg::NotAnInteger, "%s%%"),
                  "'%s%%' は整数ではありません"},
        FixedCase{"WithReason", WithReason(Message(Msg::FontSizeNotSet), "invalid pixel size"),
                  "ﾌｫﾝﾄｻｲｽﾞを設定できません: invalid pixel size"},
        FixedCase{"WithoutReason", WithReason(Message(Msg::FontSizeNotSet), ""),
                  "ﾌｫﾝﾄｻｲｽﾞを設定できません"}));

// Decodes UTF-8 well enough for the table's own texts; returns false on a broken sequence.
bool DecodeAll(std::string_view text, std::u32string& out) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size() + (extra == 0)) return false;  // cut short
        char32_t code = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        out += code;
        i += extra + 1;
    }
    return true;
}

// Every id has a text, in valid UTF-8, and the program's own texts write katakana in the
// half-width forms, except the word "ファイル", which every message spells as the oldest one
// ("ファイル %s を作成できません") does, never "ﾌｧｲﾙ".
TEST(MessageTableTest, EveryTextPresentAndInHalfWidthKatakana) {
    const std::u32string fullWidthFile = U"ファイル";
    for (int i = 0; i < static_cast<int>(Msg::kCount); ++i) {
        const auto id = static_cast<Msg>(i);
        const std::string_view text = MessageText(id);
        EXPECT_FALSE(text.empty()) << "message " << i;
        std::u32string codes;
        ASSERT_TRUE(DecodeAll(text, codes)) << "message " << i;
        if (id != Msg::Usage) {
            EXPECT_EQ(text.find("ﾌｧｲﾙ"), std::string_view::npos)
                << "message " << i << " spells ﾌｧｲﾙ in half width: " << text;
        }
        for (std::size_t at; (at = codes.find(fullWidthFile)) != std::u32string::npos;)
            codes.erase(at, fullWidthFile.size());
        for (char32_t c : codes)
            EXPECT_FALSE(c >= 0x30A1 && c <= 0x30FC)
                << "message " << i << " has a full-width katakana: " << text;
    }
}

// A failed write says why after the message naming the file; the reasons come from errno.
TEST(FileErrorReasonTest, NamesTheCommonCausesAndAnyOtherByItsName) {
    EXPECT_EQ(FileErrorReason(0), "");
    EXPECT_EQ(FileErrorReason(ENOSPC), "ﾃﾞｨｽｸに空きがありません");
    EXPECT_EQ(FileErrorReason(EACCES), "書き込む権限がありません");
    EXPECT_EQ(FileErrorReason(EPERM), "書き込む権限がありません");
    EXPECT_EQ(FileErrorReason(EROFS), "読み取り専用のファイルｼｽﾃﾑです");
    EXPECT_EQ(FileErrorReason(EXDEV), "ｼｽﾃﾑのｴﾗｰ EXDEV");
    EXPECT_EQ(WithReason(Message(Msg::FileNotCreated, std::filesystem::path("/x/a.nc")),
                         FileErrorReason(ENOSPC)),
              "ファイル /x/a.nc を作成できません: ﾃﾞｨｽｸに空きがありません");
}

TEST(MessageTableTest, UsageEndsWithItsLastLine) {
    const std::string_view usage = MessageText(Msg::Usage);
    ASSERT_FALSE(usage.empty());
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_NE(usage.find("--help"), std::string_view::npos);
}

}  // namespace
}  // namespace tracemill
