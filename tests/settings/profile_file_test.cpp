/*
 * Exercises a sectioned key=value text file in three stages: finding and converting values,
 * changing the text in place, and loading from and saving to disk. The first two stages run on
 * strings, as FromText takes the text and Text gives it back, so the tables can spell out exact
 * bytes and line ends. Written text is also parsed afresh, which ties the writing rules to the
 * reading rules. The disk tests work in a temporary folder and look at the bytes, links and
 * permissions left after Save, and at how Load and TryLoad differ when a file cannot be read.
 */
#include "settings/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <string>

#include "support/temp_folder.h"

namespace tracemill {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// ---- reading an integer ----------------------------------------------------------------

struct IntegerCase {
    // Becomes the last part of the test's name, where googletest accepts just letters, digits and
    // underscores and wants no duplicates within a table.
    const char* name;
    const char* line;  // the key line as it stands in the file
    int32_t expected;  // with 450 as the fallback
};

// Googletest finds this by the argument's namespace, so it has to stay beside the struct; without
// it a failure would print the struct as raw bytes.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class ReadIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadIntegerTest, ReadsOrFallsBack) {
    // The line goes under a section header of its own, so a row can break the key or its value
    // without losing the section.
    ProfileFile file = ProfileFile::FromText(std::string("[font]\r\n") + GetParam().line + "\r\n");
    EXPECT_EQ(file.ReadInteger("font", "WorkX", 450), GetParam().expected) << GetParam().line;
}

// No accepted row yields 450, so that result means the value was refused. Hexadecimal 258 is 2*256
// + 5*16 + 8 = 600. Eight hexadecimal digits are taken as a 32-bit pattern, which makes $FFFFFFFF
// -1, while a ninth digit is refused; decimal 2147483648 is one past the largest int32_t and falls
// back. Blanks are dropped outside the quotation marks but not inside them, so the quoted " 600"
// is no number.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadIntegerTest,
    testing::Values(IntegerCase{"Decimal", "WorkX=600", 600}, IntegerCase{"Letters", "WorkX=abc", 450},
                    IntegerCase{"ZeroXHex", "WorkX=0x258", 600},
                    IntegerCase{"DollarHex", "WorkX=$258", 600},
                    IntegerCase{"BareXIsNotHexHere", "WorkX=x258", 450},
                    IntegerCase{"BlanksAround", "WorkX=  600  ", 600},
                    IntegerCase{"TabsAround", "WorkX=\t600\t", 600},
                    IntegerCase{"BlanksAroundEquals", "WorkX = 600", 600},
                    IntegerCase{"DoubleQuoted", "WorkX=\"600\"", 600},
                    IntegerCase{"SingleQuoted", "WorkX='600'", 600},
                    IntegerCase{"BlanksInsideQuotes", "WorkX=\" 600\"", 450},
                    IntegerCase{"Empty", "WorkX=", 450}, IntegerCase{"Fraction", "WorkX=1.5", 450},
                    IntegerCase{"TrailingCharacters", "WorkX=600px", 450},
                    IntegerCase{"Negative", "WorkX=-20", -20}, IntegerCase{"PlusSign", "WorkX=+20", 20},
                    IntegerCase{"Min", "WorkX=-2147483648", std::numeric_limits<int32_t>::min()},
                    IntegerCase{"TooLarge", "WorkX=2147483648", 450},
                    IntegerCase{"AllOnesPattern", "WorkX=$FFFFFFFF", -1},
                    IntegerCase{"NineHexDigits", "WorkX=0x100000000", 450},
                    IntegerCase{"MixedCaseKey", "workx=600", 600}, IntegerCase{"NoEquals", "WorkX", 450},
                    IntegerCase{"CommentedOut", ";WorkX=600", 450},
                    IntegerCase{"OtherKeyWithSamePrefix", "WorkXY=600", 450}),
    [](const testing::TestParamInfo<IntegerCase>& info) { return std::string(info.param.name); });

// ---- finding sections and keys ---------------------------------------------------------

struct LayoutCase {
    const char* name;
    std::string text;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

// Each text holds WorkX=600 in [font] and CurveKind=2 in [txt], written differently.
TEST_P(LayoutTest, ReadsTheSameValues) {
    // Both values are asked for with a fallback of 0, which neither of them equals.
    ProfileFile file = ProfileFile::FromText(GetParam().text);
    EXPECT_EQ(file.ReadInteger("font", "WorkX", 0), 600);
    EXPECT_EQ(file.ReadInteger("txt", "CurveKind", 0), 2);
    // Each key is also asked for in the other's section. Getting the fallback shows that a lookup
    // stops at the section's end and does not run on through the file.
    EXPECT_EQ(file.ReadInteger("font", "CurveKind", -1), -1);
    EXPECT_EQ(file.ReadInteger("txt", "WorkX", -1), -1);
}

// Several rows carry decoys: WorkX is 1 in [other] or ahead of any section, 5 in a comment, and
// 700 or 800 in the repeats. A reader that picks the wrong line therefore returns a number that
// tells which one it took. The text after the closing bracket in "[txt] ; curves" must not spoil
// the section's name.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutTest,
    testing::Values(
        LayoutCase{"CrLfCompact", "[font]\r\nWorkX=600\r\n[txt]\r\nCurveKind=2\r\n"},
        LayoutCase{"LfCompact", "[font]\nWorkX=600\n[txt]\nCurveKind=2\n"},
        // Line ends as the coordinate text takes them: a CR alone ends a line too.
        LayoutCase{"CrOnly", "[font]\rWorkX=600\r[txt]\rCurveKind=2\r"},
        LayoutCase{"MixedLineEnds", "[font]\r\nWorkX=600\r[txt]\nCurveKind=2\r\n"},
        LayoutCase{"BlankLinesBetween",
                   "\r\n[font]\r\n\r\nWorkX=600\r\n\r\n\r\n[txt]\r\nCurveKind=2\r\n\r\n"},
        LayoutCase{"NoFinalLineBreak", "[font]\nWorkX=600\n[txt]\nCurveKind=2"},
        LayoutCase{"MixedCase", "[FONT]\nworkx=600\n[Txt]\nCURVEKIND=2\n"},
        LayoutCase{"ByteOrderMark", "\xEF\xBB\xBF[font]\r\nWorkX=600\r\n[txt]\r\nCurveKind=2\r\n"},
        LayoutCase{"CommentsAndUnknownSections",
                   "; written by hand\n[other]\nWorkX=1\n[font]\n; WorkX=5\nWorkX=600\n"
                   "[txt] ; curves\nCurveKind=2\n"},
        LayoutCase{"IndentedAndPadded", "  [ font ]  \n   WorkX = 600\n\t[txt]\n\tCurveKind\t=\t2\n"},
        LayoutCase{"KeyBeforeAnySection", "WorkX=1\n[font]\nWorkX=600\n[txt]\nCurveKind=2\n"},
        // The first of two equal keys, and the first of two equal sections, count.
        LayoutCase{"RepeatedKeyAndSection",
                   "[font]\nWorkX=600\nWorkX=700\n[txt]\nCurveKind=2\n[font]\nWorkX=800\n"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(ProfileReadTest, StringsAndBooleans) {
    // The Name line is unwrapped in two steps: the outer blanks go first, then the double
    // quotation marks, which leaves the single ones as part of the value.
    ProfileFile file = ProfileFile::FromText(
        "[nc]\nProgNo=\nName=  \"'quoted'\"  \nOdd=\"half\nTwo=2\nZero=0\nWord=abc\n");
    // Present but empty is an empty text, not a missing key.
    EXPECT_EQ(file.ReadString("nc", "ProgNo"), std::string());
    // A missing key and a missing section give the same answer, so a caller need not check for the
    // section first.
    EXPECT_EQ(file.ReadString("nc", "Missing"), std::nullopt);
    EXPECT_EQ(file.ReadString("none", "ProgNo"), std::nullopt);
    // One pair of quotation marks goes, the inner pair stays; an unpaired one stays.
    EXPECT_EQ(file.ReadString("nc", "Name"), "'quoted'");
    EXPECT_EQ(file.ReadString("nc", "Odd"), "\"half");

    // The number 2 counts as true, so the test is not for 1 alone. Word holds no number and is
    // asked with both fallbacks, which shows that the caller's fallback decides and not a fixed
    // answer.
    EXPECT_TRUE(file.ReadBool("nc", "Two", false));
    EXPECT_FALSE(file.ReadBool("nc", "Zero", true));
    EXPECT_TRUE(file.ReadBool("nc", "Word", true));
    EXPECT_FALSE(file.ReadBool("nc", "Word", false));
    EXPECT_TRUE(file.ReadBool("nc", "Missing", true));
}

// ---- writing ---------------------------------------------------------------------------

TEST(ProfileWriteTest, ReplacesInPlaceAndKeepsEveryOtherByte) {
    // Section and key are spelled in another case than the call below uses, and [mine] has a WorkX
    // too, which has to stay 1.
    const std::string before =
        "; settings\r\n[FONT]\r\n  workx = 450\r\nWorkY=150\r\n\r\n[mine]\r\nWorkX=1\r\n";
    ProfileFile file = ProfileFile::FromText(before);
    // Everything after the equals sign is replaced, including the blank there, while the indent,
    // the key's own spelling and the blank before the sign stay: "  workx = 450" becomes "  workx
    // =600".
    file.WriteString("font", "WorkX", "600");
    EXPECT_EQ(file.Text(),
              "; settings\r\n[FONT]\r\n  workx =600\r\nWorkY=150\r\n\r\n[mine]\r\nWorkX=1\r\n");
}

struct AppendCase {
    const char* name;
    std::string before;
    std::string after;  // once nc/ProgNo=O1 and font/WorkY=150 have been written
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class ProfileAppendTest : public testing::TestWithParam<AppendCase> {};

TEST_P(ProfileAppendTest, AddsKeysToTheirSectionAndSectionsAtTheEnd) {
    ProfileFile file = ProfileFile::FromText(GetParam().before);
    // The order of these two calls shows in the result: when both sections are missing, [nc] is
    // created first and so stands ahead of [font].
    file.WriteString("nc", "ProgNo", "O1");
    file.WriteString("font", "WorkY", "150");
    EXPECT_EQ(file.Text(), GetParam().after);
    // What was written reads back.
    ProfileFile again = ProfileFile::FromText(file.Text());
    EXPECT_EQ(again.ReadString("nc", "ProgNo"), "O1");
    EXPECT_EQ(again.ReadInteger("font", "WorkY", 0), 150);
}

// A new key goes straight after the last key of its section, or after the header if the section is
// empty, so blank lines and comments that follow stay below it. A new section goes at the end with
// a blank line before it, except in an empty file. New lines take the file's own line end, CR LF
// when there is none to copy. In the mixed row that is the first line's CR, yet WorkY gets CR LF:
// a lone CR before the blank line's LF would read as one line end and swallow the blank line.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileAppendTest,
    testing::Values(
        AppendCase{"EmptyFileGetsCrLf", "", "[nc]\r\nProgNo=O1\r\n\r\n[font]\r\nWorkY=150\r\n"},
        AppendCase{"LfFileStaysLf", "[font]\nWorkX=600\n\n; end\n",
                   "[font]\nWorkX=600\nWorkY=150\n\n; end\n\n[nc]\nProgNo=O1\n"},
        AppendCase{"CrLfFileStaysCrLf", "[font]\r\nWorkX=600\r\n",
                   "[font]\r\nWorkX=600\r\nWorkY=150\r\n\r\n[nc]\r\nProgNo=O1\r\n"},
        AppendCase{"CrFileStaysCr", "[font]\rWorkX=600\r",
                   "[font]\rWorkX=600\rWorkY=150\r\r[nc]\rProgNo=O1\r"},
        // A file of mixed endings: the new line's CR must not join the blank line's LF.
        AppendCase{"CrLineBeforeAnLfBlankLine", "[font]\rWorkX=600\r\n\n; end\n",
                   "[font]\rWorkX=600\r\nWorkY=150\r\n\n; end\n\r[nc]\rProgNo=O1\r"},
        AppendCase{"BeforeTheNextSection", "[font]\nWorkX=600\n[nc]\n",
                   "[font]\nWorkX=600\nWorkY=150\n[nc]\nProgNo=O1\n"},
        AppendCase{"AfterTheLastKeyNotTheComment", "[font]\nWorkX=600\n; the nc part\n[nc]\n",
                   "[font]\nWorkX=600\nWorkY=150\n; the nc part\n[nc]\nProgNo=O1\n"},
        AppendCase{"LastLineWithoutBreak", "[font]\nWorkX=600",
                   "[font]\nWorkX=600\nWorkY=150\n\n[nc]\nProgNo=O1\n"},
        AppendCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[nc]\r\n",
                   "\xEF\xBB\xBF[nc]\r\nProgNo=O1\r\n\r\n[font]\r\nWorkY=150\r\n"}),
    [](const testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

// Values that the read rules would change are written so that they come back as they were;
// a line break in a value must not be able to start a line of its own.
TEST(ProfileWriteTest, AwkwardValuesComeBackAsWritten) {
    struct Row {
        const char* value;
        const char* read_back;
    };
    // Written bare, " O1 " would lose its blanks and a quoted "a" its quotation marks when read.
    // In the last row CR and LF each turn into one blank, so a CR LF comes back as two; that is
    // the one value here that is not returned unchanged.
    const Row rows[] = {
        {"O1321", "O1321"},
        {"", ""},
        {" O1 ", " O1 "},
        {"'a'", "'a'"},
        {"\"a\"", "\"a\""},
        {"\"a", "\"a"},
        {"a=b", "a=b"},
        {"; not a comment", "; not a comment"},
        {"O1\r\n[font]\r\nWorkX=5", "O1  [font]  WorkX=5"},
    };
    for (const Row& row : rows) {
        ProfileFile file = ProfileFile::FromText("[font]\r\nWorkX=600\r\n");
        file.WriteString("nc", "ProgNo", row.value);
        ProfileFile again = ProfileFile::FromText(file.Text());
        EXPECT_EQ(again.ReadString("nc", "ProgNo"), row.read_back) << "value: " << row.value;
        // The section that was there before must still read the same, whatever value was written
        // next to it.
        EXPECT_EQ(again.ReadInteger("font", "WorkX", 0), 600) << "value: " << row.value;
    }
}

// ---- loading and saving ----------------------------------------------------------------

TEST(ProfileSaveTest, SavesNewAndReplacesExistingFiles) {
    TempFolder dir;
    const fs::path path = dir / "a.ini";
    // A file that is not there counts as an empty one and not as a failure: Load gives empty text,
    // and TryLoad still gives a value.
    EXPECT_TRUE(ProfileFile::Load(path).Text().empty());
    ASSERT_TRUE(ProfileFile::TryLoad(path).has_value());

    ProfileFile file;
    file.WriteString("font", "WorkX", "600");
    ASSERT_TRUE(file.Save(path));
    EXPECT_EQ(ReadBytes(path), "[font]\r\nWorkX=600\r\n");

    ::chmod(path.c_str(), 0640);
    // The mode was set to 0640 just above, which a newly created file would not normally have, so
    // a save that swaps in a new file without copying the mode is noticed.
    ProfileFile loaded = ProfileFile::Load(path);
    loaded.WriteString("font", "WorkX", "700");
    ASSERT_TRUE(loaded.Save(path));
    EXPECT_EQ(ReadBytes(path), "[font]\r\nWorkX=700\r\n");
    // The word struct is required, because stat is also the name of the function called next.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // st_mode holds the file type as well; the mask leaves the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file's permissions are kept";
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ProfileSaveTest, SavingThroughALinkUpdatesItsTarget) {
    TempFolder dir;
    const fs::path target = dir / "real.ini";
    const fs::path link = dir / "link.ini";
    WriteBytes(target, "[font]\nWorkX=1\n");
    fs::create_symlink(target, link);
    ProfileFile file = ProfileFile::Load(link);
    file.WriteString("font", "WorkX", "2");
    // Save gets the link's path but has to write where it points. Renaming a new file onto the
    // link's own path would leave a plain file there and the old text in the target, and the two
    // checks below would catch that.
    ASSERT_TRUE(file.Save(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "[font]\nWorkX=2\n");
}

// A link made ahead of the file (settings kept in a dotfiles folder, say) stays a link.
TEST(ProfileSaveTest, SavingThroughALinkToAFileNotYetThereCreatesIt) {
    TempFolder dir;
    // The folder is made here and just the file is lacking, since Save does not create folders.
    fs::create_directory(dir / "dotfiles");
    const fs::path link = dir / "link.ini";
    // A relative link target is resolved from the folder that holds the link, not from the working
    // directory, so the file must turn up under dir.
    fs::create_symlink("dotfiles/tracemill.ini", link);
    // Nothing exists behind the link yet, so this starts from empty text, which is why the saved
    // file has CR LF line ends.
    ProfileFile file = ProfileFile::Load(link);
    file.WriteString("font", "WorkX", "2");
    ASSERT_TRUE(file.Save(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(dir / "dotfiles" / "tracemill.ini"), "[font]\r\nWorkX=2\r\n");
}

// Far more than any settings file: not read (and so not overwritten with only what was read).
TEST(ProfileSaveTest, OversizedFileIsNotRead) {
    TempFolder dir;
    const fs::path path = dir / "a.ini";
    // The two lines take 7 + 8 = 15 bytes, so the file is 15 bytes over the cap. The semicolons
    // form one long comment, so size is the sole reason to refuse it.
    WriteBytes(path, "[font]\nWorkX=1\n" + std::string(kMaxProfileBytes, ';'));
    EXPECT_FALSE(ProfileFile::TryLoad(path).has_value());
    // Load turns the refusal into an empty file, and the fallback comes back; a caller that must
    // tell "too large" from "empty" needs TryLoad.
    EXPECT_EQ(ProfileFile::Load(path).ReadInteger("font", "WorkX", 450), 450);
    // This device never reaches an end and reports no useful size, so checking the size before
    // reading would not be enough.
    EXPECT_FALSE(ProfileFile::TryLoad("/dev/zero").has_value());
    // 15 + cap - 16 is one byte under the cap.
    WriteBytes(path, "[font]\nWorkX=1\n" + std::string(kMaxProfileBytes - 16, ';'));
    EXPECT_EQ(ProfileFile::Load(path).ReadInteger("font", "WorkX", 450), 1) << "up to the cap is read";
}

TEST(ProfileSaveTest, ReportsWhatCannotBeWritten) {
    TempFolder dir;
    ProfileFile file;
    file.WriteString("font", "WorkX", "600");
    // The parent folder does not exist, and Save reports that instead of making it.
    EXPECT_FALSE(file.Save(dir / "missing-folder" / "a.ini"));
    fs::create_directory(dir / "folder.ini");
    EXPECT_FALSE(file.Save(dir / "folder.ini"));
    // Something is there but cannot be read as a file, so unlike a missing path it gives no value.
    EXPECT_FALSE(ProfileFile::TryLoad(dir / "folder.ini").has_value());
}

TEST(ProfileSaveTest, ReadOnlyFileIsNotReplaced) {
    TempFolder dir;
    const fs::path path = dir / "a.ini";
    WriteBytes(path, "[font]\nWorkX=1\n");
    ::chmod(path.c_str(), 0444);
    // Mode 0444 still lets the file be read, so the failure below comes from saving alone.
    ProfileFile file = ProfileFile::Load(path);
    file.WriteString("font", "WorkX", "2");
    // The folder is writable, so renaming a new file over this one would succeed whatever its
    // mode; Save has to respect the file's own permission.
    EXPECT_FALSE(file.Save(path));
    EXPECT_EQ(ReadBytes(path), "[font]\nWorkX=1\n");
}

TEST(ProfileSaveTest, WritableFileInReadOnlyFolderIsWrittenInPlace) {
    TempFolder dir;
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    const fs::path path = folder / "a.ini";
    // The old value is three characters longer than the new one, so overwriting without cutting
    // the file would leave remains.
    WriteBytes(path, "[font]\nWorkX=1000\n");
    ::chmod(folder.c_str(), 0555);
    // With the folder at 0555 no temporary file can be made in it or renamed there, which leaves
    // writing into the existing file as the way to save.
    ProfileFile file = ProfileFile::Load(path);
    file.WriteString("font", "WorkX", "2");
    EXPECT_TRUE(file.Save(path));
    EXPECT_EQ(ReadBytes(path), "[font]\nWorkX=2\n") << "shorter text leaves no tail of the old";
    // A new file needs a change to the folder itself, so here there is no way round its mode. The
    // kernel does not hold root to these bits; the check presumes an ordinary user.
    EXPECT_FALSE(file.Save(folder / "new.ini"));
}

}  // namespace
}  // namespace tracemill
