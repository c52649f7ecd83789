#include "platform/messages.h"

#include "platform/language.h"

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

// The placeholders of a text in their order: "%s" as 's', "%%" as '%'.
std::string Placeholders(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && (text[i + 1] == 's' || text[i + 1] == '%')) out += text[++i];
    return out;
}

// Every Japanese text has its English one: present, valid UTF-8, without a Japanese character
// left in it, and with the same arguments, since both are filled from one list in one order.
TEST(MessageTableTest, EveryTextHasItsEnglishOne) {
    for (int i = 0; i < static_cast<int>(Msg::kCount); ++i) {
        const auto id = static_cast<Msg>(i);
        const std::string_view japanese = MessageTextIn(id, Language::Japanese);
        const std::string_view english = MessageTextIn(id, Language::English);
        EXPECT_FALSE(english.empty()) << "message " << i;
        std::u32string codes;
        ASSERT_TRUE(DecodeAll(english, codes)) << "message " << i;
        for (char32_t c : codes)
            EXPECT_FALSE((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
                         (c >= 0xFF00 && c <= 0xFFEF))
                << "message " << i << " is not all English: " << english;
        EXPECT_EQ(Placeholders(english), Placeholders(japanese))
            << "message " << i << ": " << japanese << " / " << english;
        EXPECT_EQ(english.back() == '\n', japanese.back() == '\n') << "message " << i;
    }
}

// Sets a language for one test and puts the default back, whatever the test does.
class LanguageScope {
public:
    explicit LanguageScope(Language language) : before_(CurrentLanguage()) { SetLanguage(language); }
    ~LanguageScope() { SetLanguage(before_); }

private:
    Language before_;
};

TEST(MessageLanguageTest, MessagesFollowTheLanguageSetAndJapaneseIsTheDefault) {
    EXPECT_EQ(CurrentLanguage(), Language::Japanese);
    {
        LanguageScope english(Language::English);
        EXPECT_EQ(Message(Msg::FileNotCreated, std::filesystem::path("/x/a.nc")),
                  "Cannot create file /x/a.nc");
        EXPECT_EQ(WithReason(Message(Msg::FileNotCreated, std::filesystem::path("/x/a.nc")),
                             FileErrorReason(ENOSPC)),
                  "Cannot create file /x/a.nc: The disk is full");
        EXPECT_EQ(Message(Msg::GlyphBufferTooSmall, "U+3042", 120u, -1),
                  "The outline of character U+3042 does not fit in the buffer (120 bytes needed, "
                  "only -1 bytes given)");
        EXPECT_EQ(Message(Msg::StepOverOutOfRange),
                  "Give the step-over as 1 to 100 % of the tool diameter");
    }
    EXPECT_EQ(Message(Msg::FileNotCreated, std::filesystem::path("/x/a.nc")),
              "ファイル /x/a.nc を作成できません");
}

struct LocaleCase {
    const char* name;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class LanguageOfLocaleTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageOfLocaleTest, FirstSetVariableDecides) {
    const LocaleCase& c = GetParam();
    EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.expected);
}

constexpr auto kJa = Language::Japanese;
constexpr auto kEn = Language::English;

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageOfLocaleTest,
    testing::Values(LocaleCase{"NothingSet", nullptr, nullptr, nullptr, kJa},
                    LocaleCase{"LangEnglish", nullptr, nullptr, "en_US.UTF-8", kEn},
                    LocaleCase{"LangBareEn", nullptr, nullptr, "en", kEn},
                    LocaleCase{"LangEnglishModifier", nullptr, nullptr, "en@quot", kEn},
                    LocaleCase{"LangJapanese", nullptr, nullptr, "ja_JP.UTF-8", kJa},
                    LocaleCase{"LangC", nullptr, nullptr, "C.UTF-8", kJa},
                    // Not English, though it starts with the same two letters.
                    LocaleCase{"LangOtherLanguageStartingEn", nullptr, nullptr, "enx_XX", kJa},
                    LocaleCase{"MessagesOverLang", nullptr, "ja_JP.UTF-8", "en_GB.UTF-8", kJa},
                    LocaleCase{"MessagesEnglish", nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", kEn},
                    LocaleCase{"AllOverEverything", "C", "en_US.UTF-8", "en_US.UTF-8", kJa},
                    LocaleCase{"AllEnglish", "en_US.UTF-8", "ja_JP.UTF-8", nullptr, kEn},
                    // An empty variable counts as unset, as the C library takes it.
                    LocaleCase{"EmptyAllSkipped", "", nullptr, "en_US.UTF-8", kEn},
                    LocaleCase{"EmptyMessagesSkipped", "", "", "en_US.UTF-8", kEn}));

TEST(LanguageByCodeTest, TakesOnlyTheExactCodes) {
    EXPECT_EQ(LanguageByCode("ja"), Language::Japanese);
    EXPECT_EQ(LanguageByCode("en"), Language::English);
    for (const char* other : {"", "EN", "en_US", "english", "jp", " en"})
        EXPECT_EQ(LanguageByCode(other), std::nullopt) << other;
}

TEST(MessageTableTest, UsageEndsWithItsLastLine) {
    const std::string_view usage = MessageText(Msg::Usage);
    ASSERT_FALSE(usage.empty());
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_NE(usage.find("--help"), std::string_view::npos);
}

}  // namespace
}  // namespace tracemill
