/*
 * Checks the way from a chosen name and a text to a saved file. Completing the extension and
 * ending the lines are tested by tables of strings; the saves themselves mostly go to a temporary
 * folder, where the tests then look at the bytes, the permission bits, the links and the list of
 * names. That list counts as much as the content, because a temporary file left behind shows up
 * there as an extra name. A refused save has to throw FileCreateError and leave what was there
 * before.
 */
#include "output/save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/text_lines.h"
#include "support/temp_folder.h"

namespace tracemill {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

struct ExtensionCase {
    const char* name;
    const char* chosen;
    const char* extension;
    const char* target;
};

class CompleteExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(CompleteExtensionTest, Target) {
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(CompleteExtension(c.chosen, c.extension), c.target);
}

// The extension is looked for in the file name alone, in either case and at any place in it, so
// letters.bmp.old stays as it is while the folder job.nc does not count. Its dot is part of the
// match: bnc becomes bnc.nc. A name that has it keeps its own spelling, and an extension that is
// added goes on in lower case, so prog with .NC gives prog.nc.
INSTANTIATE_TEST_SUITE_P(
    Names, CompleteExtensionTest,
    ::testing::Values(
        ExtensionCase{"Added", "/home/u/letters", ".bmp", "/home/u/letters.bmp"},
        ExtensionCase{"RelativeAdded", "prog", ".nc", "prog.nc"},
        ExtensionCase{"LowerKept", "/home/u/letters.bmp", ".bmp", "/home/u/letters.bmp"},
        ExtensionCase{"UpperKept", "/home/u/LETTERS.BMP", ".bmp", "/home/u/LETTERS.BMP"},
        ExtensionCase{"MixedKept", "/home/u/Letters.Bmp", ".bmp", "/home/u/Letters.Bmp"},
        ExtensionCase{"InsideNameKept", "/home/u/letters.bmp.old", ".bmp", "/home/u/letters.bmp.old"},
        ExtensionCase{"FolderNameIgnored", "/data/job.nc/prog", ".nc", "/data/job.nc/prog.nc"},
        ExtensionCase{"OtherExtensionForNc", "/d/name.txt", ".nc", "/d/name.txt.nc"},
        ExtensionCase{"OtherExtensionForTxt", "/d/name.nc", ".txt", "/d/name.nc.txt"},
        ExtensionCase{"BitmapNameForText", "/d/a.bmp", ".txt", "/d/a.bmp.txt"},
        ExtensionCase{"LettersWithoutDot", "/d/bnc", ".nc", "/d/bnc.nc"},
        ExtensionCase{"AddedInLowerCase", "/d/prog", ".NC", "/d/prog.nc"},
        ExtensionCase{"JapaneseAdded", "/home/u/文字", ".nc", "/home/u/文字.nc"},
        ExtensionCase{"JapaneseKept", "/home/u/文字.NC", ".nc", "/home/u/文字.NC"},
        ExtensionCase{"JapaneseFolderIgnored", "/home/ﾃﾞｰﾀ.txt/座標", ".txt",
                      "/home/ﾃﾞｰﾀ.txt/座標.txt"}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

struct TextBytesCase {
    const char* name;
    const char* page;
    const char* bytes;
};

class TextFileBytesTest : public ::testing::TestWithParam<TextBytesCase> {};

TEST_P(TextFileBytesTest, EveryLineEndsWithCrLf) {
    EXPECT_EQ(TextFileBytes(GetParam().page), GetParam().bytes);
}

// A line feed ends a line, with or without a carriage return before it, and a last line lacking
// one is ended too. An empty text has no line and stays empty, whereas "1 2 \n\n3 4 \n\n" has
// four, two of them blank, and gets four CR LF pairs.
INSTANTIATE_TEST_SUITE_P(
    Pages, TextFileBytesTest,
    ::testing::Values(TextBytesCase{"Empty", "", ""},
                      TextBytesCase{"LastLineWithoutBreak", "a", "a\r\n"},
                      TextBytesCase{"LastLineWithBreak", "10 20 \n", "10 20 \r\n"},
                      TextBytesCase{"EmptyLinesKept", "1 2 \n\n3 4 \n\n", "1 2 \r\n\r\n3 4 \r\n\r\n"},
                      TextBytesCase{"CrLfNotDoubled", "a\r\nb\r\n", "a\r\nb\r\n"},
                      TextBytesCase{"JapaneseUtf8", "座標ﾃｷｽﾄ\nｱ", "座標ﾃｷｽﾄ\r\nｱ\r\n"}),
    [](const ::testing::TestParamInfo<TextBytesCase>& info) { return std::string(info.param.name); });

class SaveFileTest : public ::testing::Test {
protected:
    // The directory iterator gives names in no set order, so they are sorted to compare with a
    // fixed list. Names starting with a dot are included.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Follows a symbolic link to its file. The mask drops the file type and keeps the permission
    // bits; the struct starts zeroed, so a failed stat shows as mode 0.
    static mode_t Mode(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    // Runs the write, expecting it to fail with the message naming the target and saying why.
    static void ExpectRefused(const fs::path& target, std::string_view bytes, int why) {
        try {
            WriteFileAtomically(target, bytes);
            // Records the failure and lets the test go on. An exception of another type is not
            // caught below and fails the test by itself.
            ADD_FAILURE() << "written: " << target;
        } catch (const FileCreateError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "ファイル " + target.string() + " を作成できません: " + FileErrorReason(why));
            EXPECT_EQ(error.path(), target);
            EXPECT_EQ(error.error(), why) << target;
        }
    }

    TempFolder temp_;
    // Declared after temp_ because members are initialised in order of declaration, and this one
    // calls into it.
    const fs::path& folder_ = temp_.path();
};

TEST_F(SaveFileTest, TextFileBytesOnDisk) {
    const fs::path target = folder_ / "座標.txt";
    WriteTextFile(target, "10 20 \n文字 \n\n");
    EXPECT_EQ(ReadBytes(target), "10 20 \r\n文字 \r\n\r\n");  // no byte-order mark
    EXPECT_EQ(Entries(), std::vector<std::string>{"座標.txt"});

    const fs::path empty = folder_ / "empty.nc";
    WriteTextFile(empty, "");
    ASSERT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);

    // Lines are handed over without their ends; the blank one still gets its own CR LF.
    const fs::path fromLines = folder_ / "lines.nc";
    WriteTextFile(fromLines, std::vector<std::string_view>{"%", "", "M30"});
    EXPECT_EQ(ReadBytes(fromLines), "%\r\n\r\nM30\r\n");
}

// A text of many pieces, most of them going to the file round the writer's buffer and the
// last through it, arrives whole and in order.
TEST_F(SaveFileTest, LongTextOnDiskIsItsSavedForm) {
    std::string page;
    for (int i = 0; page.size() < 300000; ++i)
        page += (i % 5 == 0 ? "G01 X" : "10 ") + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
    // Without a line break, so that the end of the last line has to be added.
    page += "M30";
    const fs::path target = folder_ / "prog.nc";
    WriteTextFile(target, page);
    EXPECT_EQ(ReadBytes(target), TextFileBytes(page));
    EXPECT_EQ(ReadBytes(target), JoinLinesCrLf(SplitLines(page)));
}

TEST_F(SaveFileTest, ReplacesExistingFileAndKeepsItsPermissions) {
    const fs::path target = folder_ / "letters.bmp";
    // Much longer than the six new bytes, so any rest of the old content would show.
    WriteBytes(target, std::string(5000, 'o'));
    ::chmod(target.c_str(), 0640);
    // The length is given because of the zero bytes: from the literal alone the string would stop
    // after "BM".
    const std::string bytes("BM\0\0\x01\xff", 6);
    WriteFileAtomically(target, bytes);
    EXPECT_EQ(ReadBytes(target), bytes);
    EXPECT_EQ(Mode(target), 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"letters.bmp"});
}

TEST_F(SaveFileTest, ReadOnlyTargetIsLeftAsItWas) {
    const fs::path target = folder_ / "prog.nc";
    WriteBytes(target, "old\r\n");
    ::chmod(target.c_str(), 0444);
    // Renaming over a file asks for write permission on the folder only, so mode 0444 would not
    // stop a replacement by itself. The refusal has to come from looking at the target.
    ExpectRefused(target, "new\r\n", EACCES);
    EXPECT_EQ(ReadBytes(target), "old\r\n");
    EXPECT_EQ(Mode(target), 0444u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"prog.nc"});
}

TEST_F(SaveFileTest, UnwritableTargetsAreRefused) {
    ExpectRefused(folder_ / "missing" / "prog.nc", "x", ENOENT);
    fs::create_directory(folder_ / "sub.nc");
    ExpectRefused(folder_ / "sub.nc", "x", EISDIR);
    // A trailing slash leaves the path without a file name, yet the reason must still be that it
    // is a folder.
    ExpectRefused(folder_ / "sub.nc" / "", "x", EISDIR);
    ExpectRefused(fs::path(), "x", EINVAL);
    WriteBytes(folder_ / "plain", "p");
    ExpectRefused(folder_ / "plain" / "prog.nc", "x", ENOTDIR);  // a file where a folder should be
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // within the braces.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"plain", "sub.nc"}));
    EXPECT_TRUE(fs::is_empty(folder_ / "sub.nc"));
}

// A write that fails half-way (here a file-size limit standing in for a full disk) must leave
// neither a damaged target nor the temporary file behind.
TEST_F(SaveFileTest, FailureWhileWritingLeavesTargetAndFolderAsTheyWere) {
    const fs::path target = folder_ / "prog.nc";
    WriteBytes(target, "old\r\n");
    const std::string bytes(64 * 1024, 'x');

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which is the reason the message below must give.
    const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so that it can be raised again without privileges. Of the
    // 65536 bytes no more than 4096 fit, and the save fails part of the way through.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        WriteFileAtomically(target, bytes);
    } catch (const FileCreateError& error) {
        message = error.what();
    }
    // Nothing may be printed while the limit is in force.
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(message, "ファイル " + target.string() + " を作成できません: ファイルが大きすぎます");
    EXPECT_EQ(ReadBytes(target), "old\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"prog.nc"});
}

TEST_F(SaveFileTest, SymbolicLinkStaysAndItsFileGetsTheContent) {
    const fs::path real = folder_ / "real.txt";
    const fs::path link = folder_ / "link.txt";
    WriteBytes(real, "old");
    fs::create_symlink(real, link);
    // A rename onto the link's own path would put a plain file in its place, so the save has to
    // find the real file first and replace that.
    WriteFileAtomically(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// A folder without write bits takes no save, not even the superuser's: the rule is the one the
// settings file follows, and a save has no in-place fallback.
TEST_F(SaveFileTest, ReadOnlyFolderIsRefused) {
    const fs::path locked = folder_ / "locked";
    fs::create_directory(locked);
    WriteBytes(locked / "prog.nc", "old\r\n");
    ::chmod(locked.c_str(), 0555);
    // These checks do not end the test when they fail, so the write permission is still given back
    // below, and the folder can be emptied afterwards.
    ExpectRefused(locked / "prog.nc", "new\r\n", EACCES);
    ExpectRefused(locked / "new.nc", "new\r\n", EACCES);
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(ReadBytes(locked / "prog.nc"), "old\r\n");
    EXPECT_EQ(fs::directory_iterator(locked)->path().filename(), "prog.nc");
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

// A link made ahead of the file it names: the link stays and the file comes into being.
TEST_F(SaveFileTest, LinkToAFileNotYetThereStaysALink) {
    // A relative link is read from the folder it stands in, not from the current one, and may be
    // made before its target's folder exists.
    fs::create_symlink("out/prog.nc", folder_ / "prog.nc");
    fs::create_directory(folder_ / "out");
    WriteTextFile(folder_ / "prog.nc", "%\nM30\n");
    EXPECT_TRUE(fs::is_symlink(folder_ / "prog.nc"));
    EXPECT_EQ(ReadBytes(folder_ / "out" / "prog.nc"), "%\r\nM30\r\n");
}

// A device takes the bytes as they are; there is no folder of its own to put a temporary file in.
TEST_F(SaveFileTest, DevNullTakesTheSave) {
    EXPECT_NO_THROW(WriteTextFile("/dev/null", "10 20 \n"));
    EXPECT_NO_THROW(WriteFileAtomically("/dev/null", "BM"));
    // A save that renamed a file over the device, as the superuser could, would leave an ordinary
    // file here.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(SaveFileTest, VeryLongFileNameStillWorks) {
    // The name takes 253 bytes, and common Linux file systems allow 255. A temporary name made by
    // adding more than two characters to it would be refused.
    const fs::path target = folder_ / (std::string(250, 'n') + ".nc");
    WriteFileAtomically(target, "x");
    EXPECT_EQ(ReadBytes(target), "x");
    EXPECT_EQ(Entries().size(), 1u);
}

}  // namespace
}  // namespace tracemill
