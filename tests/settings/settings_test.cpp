/*
 * Checks the settings table, the reading and writing of the settings file, and the choice of that
 * file's path. Most tests walk kSettingDefs and compare two Settings records field by field
 * through each row's member pointer, so a new row is covered without a new assertion. AllChanged
 * supplies the counterpart to a default record: a field that was skipped, reset or misread shows
 * as a difference between the two. ReadAll turns a loaded profile into a record, page by page, and
 * the write tests feed their output back through it. Tests that write do so in a temporary folder
 * of their own, while the fixtures are only read.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "settings/colors.h"
#include "settings/profile_file.h"
#include "support/temp_folder.h"

namespace tracemill {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// TRACEMILL_TEST_DATA has to be defined by the build as a string or path expression; no default is
// given here.
const fs::path kData = fs::path(TRACEMILL_TEST_DATA) / "settings";

// The row holds a pointer to member inside a variant, so the visit instantiates one comparison per
// field type. Doubles are compared with ==, without tolerance, so a real that loses a digit on its
// way through the file counts as different.
bool SameField(const Settings& a, const Settings& b, const SettingDef& def) {
    return std::visit([&](auto member) { return a.*member == b.*member; }, def.member);
}

// A record in which every field differs from its default.
Settings AllChanged() {
    // A setting added to the table must also be given a non-default value here. RowsAreConsistent
    // fails for a row whose field is equal in both records, because the reset and round-trip tests
    // could not notice an error in it.
    Settings s;
    s.FontWorkX = 600;
    s.FontWorkY = -200;
    s.FontBmpBgColor = 255;
    s.OutlineBmpLineColor = 0xA4A0A0;
    s.OutlineBmpBgColor = 100;
    s.OutlineBmpLineWidth = 3;
    // Deliberately a kind the dialog has no button for: reading and writing carry the integer as
    // it is, and the range is judged elsewhere.
    s.TxtCurveKind = 7;
    s.TxtSplineDivNum = 12;
    s.TxtCurveTolerance = 0.125;
    s.TxtVertical = true;
    s.TxtLines = true;
    s.TxtLineSpacing = "1.5";
    s.TxtAlign = 3;
    // Has no exact binary form, so it comes back equal only if enough digits are written; 0.125
    // above is exact and would not show a shortened number.
    s.TxtTracking = -0.05;
    s.TxtKerning = true;
    s.TxtHeight = "7.5mm";
    s.TxtHeightOf = 2;
    s.TxtArcRadius = 30;
    s.TxtArcSide = 2;
    s.TxtArcAngle = "-30";
    s.TxtMirror = true;
    s.TxtRotate = -90;
    s.NcOutputPosKind = 1;
    s.NcCenterWork = false;
    // The smallest 32-bit integer is spelled as a difference because 2147483648 does not fit an
    // int, so a plain -2147483648 would be the negation of a wider type. With the next line it
    // covers both ends of the range.
    s.NcOriginToX = -2147483647 - 1;
    s.NcOriginToY = 2147483647;
    // The outer blanks, the quotes and the half-width kana each have to survive the file, whose
    // reader strips padding and quotes from numbers.
    s.NcProgNo = "  ﾌﾟﾛｸﾞﾗﾑ 'x' ";
    s.NcZMoveDistance = 30;
    s.NcMoveSpeed = 1200;
    s.NcRoundSpeed = 12000;
    s.NcRapidSpeed = 2500;
    s.NcMachineKind = 3;
    s.NcUnitKind = 3;
    s.NcOrderKind = 2;
    s.ToolKind = 2;
    s.ToolDiameter = 3.175;
    s.ToolAngle = 60;
    s.ToolTip = 0.2;
    s.ToolPlungeFeed = 120;
    s.ToolOperation = 4;
    s.ToolDepth = 3;
    s.ToolStepDown = 0.75;
    s.ToolStepOver = 50;
    s.ToolTabCount = 4;
    s.ToolTabWidth = 3;
    s.ToolTabHeight = 1;
    s.ToolFinish = 0.1;
    s.ToolEntry = 2;
    s.ToolClearMargin = 5;
    s.WindowLanguage = 3;
    return s;
}

// ---- the table -------------------------------------------------------------------------

// The table is the single description of the settings; these are the rules that tie
// its columns together, so that a wrong row shows here and not as a misread file.
TEST(SettingDefsTest, RowsAreConsistent) {
    // Keys are collected as section/key, since the same key may stand in two sections: BmpBgColor
    // is in both [font] and [outline].
    std::set<std::string> keys, fields;
    std::set<const void*> members;
    // Lies below every page number that is zero or more, so the first row passes the order check.
    int last_page = -1;
    const Settings defaults;
    const Settings changed = AllChanged();
    for (const SettingDef& def : kSettingDefs) {
        SCOPED_TRACE(def.field);
        EXPECT_STREQ(def.section, PageName(def.page));
        // Equal is allowed because consecutive rows share a page; only a step back to an earlier
        // page fails.
        EXPECT_GE(static_cast<int>(def.page), last_page) << "pages in file order";
        last_page = static_cast<int>(def.page);
        std::string prefix = def.section;
        // The field name is the section with a capital first letter, followed by the key: "nc" and
        // "OriginToX" give "NcOriginToX". The cast is needed because toupper is undefined for
        // negative char values.
        prefix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(prefix[0])));
        EXPECT_EQ(std::string(def.field), prefix + def.key);
        EXPECT_TRUE(keys.insert(std::string(def.section) + "/" + def.key).second);
        EXPECT_TRUE(fields.insert(def.field).second);
        // Each row reaches a field of its own, and the kind fits the field's type.
        EXPECT_FALSE(SameField(defaults, changed, def)) << "row points at an unchanged field";
        // The variant tells the field's C++ type and def.kind tells how it is treated; comparing
        // the two as booleans catches a mismatch in either direction. Integer fields get no such
        // check, as more than one kind, Choice among them, can sit on an integer.
        const bool is_bool = std::holds_alternative<bool Settings::*>(def.member);
        const bool is_text = std::holds_alternative<std::string Settings::*>(def.member);
        const bool is_real = std::holds_alternative<double Settings::*>(def.member);
        EXPECT_EQ(is_bool, def.kind == SettingKind::Boolean);
        EXPECT_EQ(is_text, def.kind == SettingKind::Text);
        EXPECT_EQ(is_real, def.kind == SettingKind::Real);
    }
    EXPECT_EQ(fields.size(), kSettingDefs.size());
    // Together with the order check this shows that the table runs through to the last page in
    // kSettingPages.
    EXPECT_EQ(last_page, static_cast<int>(kSettingPages.back()));
}

// The dialog's words of every row in both languages, as many choices in each, and no Japanese
// left in the English (but the language list's own name for Japanese).
TEST(SettingDefsTest, EveryWordHasItsEnglish) {
    const auto hasJapanese = [](std::string_view text) {
        // Every Japanese character is three bytes in UTF-8, led by 0xE3 to 0xEF.
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0xE3; });
    };
    // Choices are one string with '|' between them, so n choices hold n - 1 bars: "a|b|c" counts
    // 2.
    const auto count = [](std::string_view text) { return std::count(text.begin(), text.end(), '|'); };
    int words = 0;
    for (const SettingDef& def : kSettingDefs) {
        SCOPED_TRACE(def.field);
        for (const LabelText* text : {&def.label.caption, &def.label.hint, &def.label.choices}) {
            // A text may be missing, but then in both languages; half a pair fails here and is
            // then skipped, so that no null pointer reaches the string code below.
            EXPECT_EQ(text->japanese == nullptr, text->english == nullptr);
            if (!text->japanese || !text->english) continue;
            ++words;
            EXPECT_STRNE(text->english, "");
            std::string english = text->english;
            if (text == &def.label.choices) {
                EXPECT_EQ(count(text->japanese), count(english));
                // The row's own number of choices must agree with its words, or the list would
                // offer too few or too many entries.
                EXPECT_EQ(count(english) + 1, def.choices);
            }
            // Removes the one allowed Japanese name, nine bytes in UTF-8, before the scan. Only
            // the first occurrence goes, so a second one would still be reported.
            if (const std::size_t own = english.find("日本語"); own != std::string::npos)
                english.erase(own, std::string_view("日本語").size());
            EXPECT_FALSE(hasJapanese(english)) << english;
            EXPECT_STREQ(LabelIn(*text, Language::Japanese), text->japanese);
            EXPECT_STREQ(LabelIn(*text, Language::English), text->english);
        }
        if (def.kind == SettingKind::Choice && def.label.caption.japanese) {
            EXPECT_TRUE(def.label.choices.japanese) << "a list without its words shows the option's";
        }
    }
    // A floor against passing on nothing: with the texts gone from the table, each row would be
    // skipped above and the loop would find no fault.
    EXPECT_GE(words, 40);
}

// Runs once for each page in kSettingPages.
class PageDefaultsTest : public testing::TestWithParam<SettingPage> {};

TEST_P(PageDefaultsTest, ResetsOnlyThatPage) {
    const Settings defaults;
    const Settings changed = AllChanged();
    // Starts with no field at its default, so a field found at its default afterwards can only
    // have been reset by the call. For the Nc page, NcMoveSpeed goes from 1200 back to 900 while
    // FontWorkX stays 600.
    Settings s = changed;
    SetPageDefaultValues(s, GetParam());
    for (const SettingDef& def : kSettingDefs) {
        if (def.page == GetParam()) {
            EXPECT_TRUE(SameField(s, defaults, def)) << def.field << " is back to its default";
        } else {
            EXPECT_TRUE(SameField(s, changed, def)) << def.field << " is left alone";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageDefaultsTest, testing::ValuesIn(kSettingPages),
                         [](const testing::TestParamInfo<SettingPage>& info) {
                             // The page name becomes part of the test name, so it has to be unique
                             // and made only of characters GoogleTest accepts there.
                             return std::string(PageName(info.param));
                         });

// The fixed positions matter as well as the values: index 9 must stay Red and index 15 White, so
// inserting a colour in front of them fails here.
TEST(PickerColorsTest, TwentyDistinctColoursFromBlackToMediumGray) {
    std::set<Color> values;
    std::set<std::string> names;
    for (const NamedColor& c : kPickerColors) {
        EXPECT_TRUE(values.insert(c.value).second) << c.name;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        // No bit above the low 24 may be set, which also rules out negative values.
        EXPECT_EQ(c.value & ~0xFFFFFF, 0) << c.name;
    }
    EXPECT_STREQ(kPickerColors.front().name, "Black");
    EXPECT_EQ(kPickerColors.front().value, 0x000000);
    EXPECT_STREQ(kPickerColors[9].name, "Red");
    // Red being 255 puts the red part in the lowest byte. Sky blue, 0xF0CAA6, is therefore blue
    // F0, green CA and red A6, the reverse of the usual web notation.
    EXPECT_EQ(kPickerColors[9].value, 255);
    EXPECT_STREQ(kPickerColors[15].name, "White");
    EXPECT_EQ(kPickerColors[15].value, 16777215);
    EXPECT_STREQ(kPickerColors[17].name, "Sky blue");
    EXPECT_EQ(kPickerColors[17].value, 0xF0CAA6);
    EXPECT_STREQ(kPickerColors.back().name, "Medium gray");
    EXPECT_EQ(kPickerColors.back().value, 0xA4A0A0);
}

// ---- reading the file ------------------------------------------------------------------

Settings ReadAll(const ProfileFile& file, Settings s = Settings()) {
    // Takes the record by value and lets each page overwrite what the file supplies. Whatever the
    // file lacks stays as passed in, which is a default record unless the caller gives another.
    for (SettingPage page : kSettingPages) ReadPage(file, page, s);
    return s;
}

TEST(ReadPageTest, FileWithOnlyTheFontSection) {
    const fs::path path = kData / "font_only.ini";
    const std::string before = ReadBytes(path);
    // Stops at once on an empty fixture, which would otherwise satisfy the unchanged-bytes check
    // at the end without proving anything.
    ASSERT_FALSE(before.empty());
    Settings expected;
    expected.FontWorkX = 600;
    const Settings s = ReadAll(ProfileFile::Load(path));
    // Compares all rows and not just the font page, so a missing section is shown to leave its
    // fields at their defaults.
    for (const SettingDef& def : kSettingDefs) EXPECT_TRUE(SameField(s, expected, def)) << def.field;
    EXPECT_EQ(ReadBytes(path), before) << "reading does not touch the file";
}

// The same non-default values written four ways: CR LF with blank lines, LF without, mixed
// letter case with comments and a foreign section, and hexadecimal, quoted and padded values.
class FixtureLayoutTest : public testing::TestWithParam<const char*> {};

TEST_P(FixtureLayoutTest, ReadsAlike) {
    const Settings s = ReadAll(ProfileFile::Load(kData / GetParam()));
    // One expectation serves all four files; fields not set here must come out at their defaults
    // from each layout. A value changed in one fixture has to be changed in the other three and
    // here.
    Settings expected;
    expected.FontWorkX = 600;
    expected.FontWorkY = 200;
    expected.FontBmpBgColor = 255;
    expected.OutlineBmpLineColor = 100;
    expected.OutlineBmpLineWidth = 2;
    expected.TxtCurveKind = 1;
    expected.TxtSplineDivNum = 8;
    expected.NcOutputPosKind = 1;
    expected.NcCenterWork = false;
    expected.NcOriginToX = -10;
    expected.NcProgNo = "O0001";
    expected.NcRoundSpeed = 12000;
    for (const SettingDef& def : kSettingDefs) EXPECT_TRUE(SameField(s, expected, def)) << def.field;
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureLayoutTest,
                         testing::Values("spaced_crlf.ini", "compact_lf.ini", "mixed_case.ini",
                                         "odd_values.ini"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // Drops the extension because GoogleTest does not accept a dot in a
                             // test name: "compact_lf.ini" becomes "compact_lf".
                             return name.substr(0, name.find('.'));
                         });

TEST(ReadPageTest, FallbackIsTheFieldsCurrentValue) {
    ProfileFile file =
        ProfileFile::FromText("[font]\nWorkX=abc\nWorkY=\n[nc]\nCenterWork=2\nProgNo=\nMoveSpeed=1.5\n");
    // Starts from non-default values so that keeping the field can be told from resetting it: an
    // unreadable WorkX must leave 600, not the default 450.
    Settings s = AllChanged();
    // Set to false so that the true expected below can only come from CenterWork=2 in the file.
    s.NcCenterWork = false;
    s = ReadAll(file, s);
    EXPECT_EQ(s.FontWorkX, 600) << "unreadable keeps the field";
    EXPECT_EQ(s.FontWorkY, -200) << "empty keeps the field";
    EXPECT_TRUE(s.NcCenterWork) << "any non-zero integer is true";
    EXPECT_EQ(s.NcProgNo, "") << "a present empty text is empty";
    // 1.5 is not cut to 1; a fraction is unreadable for an integer field, which keeps its value.
    EXPECT_EQ(s.NcMoveSpeed, 1200);
    EXPECT_EQ(s.TxtCurveKind, 7) << "missing keeps the field";

    // The reverse direction: this record starts from the defaults, where centring is on, and the 0
    // in the file turns it off.
    s = ReadAll(ProfileFile::FromText("[nc]\nCenterWork=0\n"));
    EXPECT_FALSE(s.NcCenterWork);
}

// A file written before the tolerance, vertical and rapid-rate keys existed reads their
// defaults, whatever else it holds.
TEST(ReadPageTest, FileWithoutTheNewerKeysReadsTheirDefaults) {
    const Settings s = ReadAll(
        ProfileFile::FromText("[txt]\r\nCurveKind=4\r\nSplineDivNum=8\r\n[nc]\r\nRoundSpeed=12000\r\n"));
    EXPECT_EQ(s.TxtCurveKind, 4);
    EXPECT_EQ(s.TxtCurveTolerance, 0.01);
    EXPECT_FALSE(s.TxtVertical);
    // The [nc] section is present but lacks this key, so the fallback works key by key and not
    // section by section.
    EXPECT_EQ(s.NcRapidSpeed, 5000);
}

// The tolerance is the one fraction in the file: what reads as a finite number is taken, and
// anything else keeps the field, as an unreadable integer does.
TEST(ReadPageTest, ToleranceValues) {
    struct Case {
        const char* name;
        const char* value;
        // The 0.125 rows are the refused ones: it is the value AllChanged puts in the field, and
        // no text in this table spells it.
        double expected;
    } const cases[] = {
        {"plain", "0.05", 0.05},       {"padded", "  0.2  ", 0.2},
        {"quoted", "\"0.3\"", 0.3},    {"exponent", "1e-3", 0.001},
        {"whole", "2", 2.0},           {"negative-kept-for-the-stage-to-refuse", "-0.5", -0.5},
        {"comma", "0,05", 0.125},      {"empty", "", 0.125},
        {"infinite", "inf", 0.125},    {"not-a-number", "nan", 0.125},
        {"too-large", "1e999", 0.125}, {"trailing-text", "0.05mm", 0.125},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so that a number accepted in one cannot pass for the kept
        // value in the next.
        Settings s = AllChanged();
        ReadPage(ProfileFile::FromText(std::string("[txt]\nCurveTolerance=") + c.value + "\n"),
                 SettingPage::Txt, s);
        EXPECT_EQ(s.TxtCurveTolerance, c.expected) << c.name;
    }
}

TEST(ReadPageTest, ReadsOnlyItsOwnPage) {
    ProfileFile file = ProfileFile::FromText("[font]\nWorkX=600\n[nc]\nRoundSpeed=1\n");
    Settings s;
    ReadPage(file, SettingPage::Nc, s);
    // The file says 600, but only the Nc page was asked for, so the default stays.
    EXPECT_EQ(s.FontWorkX, 450);
    EXPECT_EQ(s.NcRoundSpeed, 1);
}

// ---- writing the file ------------------------------------------------------------------

TEST(WriteSettingsTest, DefaultFileText) {
    TempFolder dir;
    const fs::path path = dir / "tracemill.ini";
    WriteSettings(path, Settings());
    // Pins the exact bytes of a newly created file: CR LF line ends, a blank line between
    // sections, keys in table order, booleans as 0 or 1, reals without trailing zeros, and an
    // empty text as a bare "Key=". A new or moved table row needs the same change here.
    EXPECT_EQ(ReadBytes(path),
              "[font]\r\n"
              "WorkX=450\r\n"
              "WorkY=150\r\n"
              "BmpBgColor=16777215\r\n"
              "\r\n"
              "[outline]\r\n"
              "BmpLineColor=0\r\n"
              "BmpBgColor=16777215\r\n"
              "BmpLineWidth=1\r\n"
              "\r\n"
              "[txt]\r\n"
              "CurveKind=3\r\n"
              "SplineDivNum=5\r\n"
              "CurveTolerance=0.01\r\n"
              "Vertical=0\r\n"
              "Lines=0\r\n"
              "LineSpacing=1.2\r\n"
              "Align=1\r\n"
              "Tracking=0\r\n"
              "Kerning=0\r\n"
              "Height=\r\n"
              "HeightOf=1\r\n"
              "ArcRadius=0\r\n"
              "ArcSide=1\r\n"
              "ArcAngle=\r\n"
              "Mirror=0\r\n"
              "Rotate=0\r\n"
              "\r\n"
              "[nc]\r\n"
              "OutputPosKind=2\r\n"
              "CenterWork=1\r\n"
              "OriginToX=0\r\n"
              "OriginToY=0\r\n"
              "ProgNo=O1321\r\n"
              "ZMoveDistance=50\r\n"
              "MoveSpeed=900\r\n"
              "RoundSpeed=9000\r\n"
              "RapidSpeed=5000\r\n"
              "MachineKind=1\r\n"
              "UnitKind=1\r\n"
              "OrderKind=1\r\n"

              "\r\n"
              "[tool]\r\n"
              "Kind=1\r\n"
              "Diameter=1\r\n"
              "Angle=90\r\n"
              "Tip=0\r\n"
              "PlungeFeed=300\r\n"
              "Operation=1\r\n"
              "Depth=1\r\n"
              "StepDown=1\r\n"
              "StepOver=40\r\n"
              "TabCount=0\r\n"
              "TabWidth=2\r\n"
              "TabHeight=0.5\r\n"
              "Finish=0\r\n"
              "Entry=1\r\n"
              "ClearMargin=0\r\n"
              "\r\n"
              "[window]\r\n"
              "Language=1\r\n");
    // Writing the same values again changes nothing.
    const std::string first = ReadBytes(path);
    // This call meets an existing file, so it goes through updating in place, where the first had
    // to create the file. Equal bytes show that no key is added twice and no blank line piles up.
    WriteSettings(path, Settings());
    EXPECT_EQ(ReadBytes(path), first);
}

TEST(WriteSettingsTest, EveryValueComesBack) {
    TempFolder dir;
    const fs::path path = dir / "tracemill.ini";
    const Settings written = AllChanged();
    WriteSettings(path, written);
    const Settings read = ReadAll(ProfileFile::Load(path));
    for (const SettingDef& def : kSettingDefs) EXPECT_TRUE(SameField(read, written, def)) << def.field;
    // Looks at the raw text as well, because the reader is more lenient than the writer: any
    // non-zero integer reads as true, so the comparison above would also pass if true were written
    // as 2.
    const ProfileFile file = ProfileFile::Load(path);
    EXPECT_EQ(file.ReadString("nc", "CenterWork"), "0");
    EXPECT_EQ(file.ReadString("nc", "OriginToX"), "-2147483648");
    EXPECT_EQ(file.ReadString("font", "BmpBgColor"), "255");
    EXPECT_EQ(file.ReadString("txt", "CurveTolerance"), "0.125");
    EXPECT_EQ(file.ReadString("txt", "Vertical"), "1");
}

TEST(WriteSettingsTest, KeepsForeignLinesAndAddsWhatIsMissing) {
    TempFolder dir;
    const fs::path path = dir / "tracemill.ini";
    WriteBytes(path,
               "; my notes\n"
               "[Font]\n"
               "workx=600\n"
               "Extra=keep me\n"
               "\n"
               "[plugins]\n"
               "Path=/opt/x\n");
    Settings s;
    s.FontWorkX = 700;
    WriteSettings(path, s);
    const std::string text = ReadBytes(path);
    // Section and key are matched without regard to case, and the file's own spelling is kept:
    // only the value after "workx=" changes. The missing font keys go after the section's last
    // line but before its blank line, so they do not end up under [plugins].
    EXPECT_EQ(text.substr(0, text.find("[plugins]")),
              "; my notes\n"
              "[Font]\n"
              "workx=700\n"
              "Extra=keep me\n"
              "WorkY=150\n"
              "BmpBgColor=16777215\n"
              "\n");
    // Sections the file lacks are appended after its last one, each set off by a blank line; the
    // foreign section keeps its place and content.
    EXPECT_NE(text.find("[plugins]\nPath=/opt/x\n\n[outline]\nBmpLineColor=0\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "an LF file stays LF";
    EXPECT_EQ(ReadAll(ProfileFile::Load(path)).FontWorkX, 700);
}

TEST(WriteSettingsTest, UnwritablePathRaisesWithThePath) {
    TempFolder dir;
    // The parent folder does not exist and must not be created by the writer. The Japanese file
    // name shows that the path enters the message with its bytes unchanged.
    const fs::path path = dir / "no-such-folder" / "設定.ini";
    try {
        WriteSettings(path, Settings());
        FAIL() << "no exception";
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(std::string(e.what()), path.string() + " に書き込めません: ﾌｫﾙﾀﾞがありません");
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(WriteSettingsTest, ReadOnlyFileRaisesAndStaysAsItWas) {
    TempFolder dir;
    const fs::path path = dir / "tracemill.ini";
    // Needs an ordinary user to be meaningful: the 0444 mode set next does not stop root from
    // writing.
    WriteBytes(path, "[font]\r\nWorkX=600\r\n");
    ::chmod(path.c_str(), 0444);
    try {
        WriteSettings(path, Settings());
        ADD_FAILURE() << "no exception";
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(std::string(e.what()), path.string() + " に書き込めません: 書き込む権限がありません");
    }
    // The old bytes must still be whole, so the failure has to come before anything is truncated.
    EXPECT_EQ(ReadBytes(path), "[font]\r\nWorkX=600\r\n");
}

TEST(WriteSettingsTest, UnreadableFileIsNotOverwritten) {
    TempFolder dir;
    const fs::path path = dir / "tracemill.ini";
    // The 0200 mode set next allows writing but not reading. The writer could open the file, yet
    // could not learn which foreign lines to keep, so it has to raise and not start from an empty
    // file.
    WriteBytes(path, "[mine]\nKeep=1\n");
    ::chmod(path.c_str(), 0200);
    EXPECT_THROW(WriteSettings(path, Settings()), SettingsWriteError);
    ::chmod(path.c_str(), 0600);
    // Readable again only since the mode was restored just above; without that step this check
    // could not see the content.
    EXPECT_EQ(ReadBytes(path), "[mine]\nKeep=1\n");
}

// ---- where the file lives --------------------------------------------------------------

TEST(SettingsFilePathTest, BesideTheExecutable) {
    TempFolder dir;
    // The name follows the executable: .ini is appended when there is no extension and otherwise
    // replaces the last one only, so "tm.v2.exe" gives "tm.v2.ini".
    EXPECT_EQ(SettingsFilePath(dir / "tracemill"), dir / "tracemill.ini");
    EXPECT_EQ(SettingsFilePath(dir / "tm.bin"), dir / "tm.ini");
    EXPECT_EQ(SettingsFilePath(dir / "tm.v2.exe"), dir / "tm.v2.ini");
}

TEST(SettingsFilePathTest, ReadOnlyFolderFallsBackToTheConfigFolder) {
    TempFolder dir;
    const fs::path bin = dir / "bin";
    // The folder is created first and then set to 0555, which lets it be entered and listed but
    // takes no new files, so the settings file cannot be made beside the executable.
    fs::create_directory(bin);
    ::chmod(bin.c_str(), 0555);

    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").c_str());
        EXPECT_EQ(SettingsFilePath(bin / "tracemill"), dir / "config" / "tracemill" / "tracemill.ini");
        // Asking for the path also creates the folder, parents included; "config" did not exist
        // before the call.
        EXPECT_TRUE(fs::is_directory(dir / "config" / "tracemill"));
    }
    {
        // Without XDG_CONFIG_HOME the path falls to .config under HOME. Each block restores the
        // environment at its end, so the three cases do not see each other's values.
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", (dir / "home").c_str());
        EXPECT_EQ(SettingsFilePath(bin / "tracemill"),
                  dir / "home" / ".config" / "tracemill" / "tracemill.ini");
    }
    {
        // A relative XDG_CONFIG_HOME is not to be used.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative");
        ScopedEnv home("HOME", (dir / "home").c_str());
        EXPECT_EQ(SettingsFilePath(bin / "tracemill"),
                  dir / "home" / ".config" / "tracemill" / "tracemill.ini");
    }
}

TEST(SettingsFilePathTest, ExistingFileInReadOnlyFolderIsStillUsed) {
    TempFolder dir;
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    // Has to be written before the folder becomes read-only. The folder's mode forbids new
    // entries, not changes to a file already there, so this file remains usable.
    WriteBytes(bin / "tracemill.ini", "[font]\n");
    ::chmod(bin.c_str(), 0555);
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").c_str());
    EXPECT_EQ(SettingsFilePath(bin / "tracemill"), bin / "tracemill.ini");
    // The fallback folder must not appear as a side effect when it is not needed.
    EXPECT_FALSE(fs::exists(dir / "config"));
}

// A run that only reads settings finds the file the window would use and creates nothing.
TEST(SettingsFilePathTest, ExistingSettingsFileOnlyFindsAndNeverCreates) {
    TempFolder dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").c_str());
    EXPECT_EQ(ExistingSettingsFile(dir / "tracemill"), std::nullopt);
    fs::create_directories(dir / "config" / "tracemill");
    WriteBytes(dir / "config" / "tracemill" / "tracemill.ini", "[font]\n");  // not the one in use
    // The folder beside the executable is writable, so the window would use a file there; the one
    // in the config folder does not count even though it exists.
    EXPECT_EQ(ExistingSettingsFile(dir / "tracemill"), std::nullopt);
    WriteBytes(dir / "tracemill.ini", "[font]\n");
    EXPECT_EQ(ExistingSettingsFile(dir / "tracemill"), dir / "tracemill.ini");
}

}  // namespace
}  // namespace tracemill
