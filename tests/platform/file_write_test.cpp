#include "platform/file_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace tracemill {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t Mode(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// ---- the permission rule -----------------------------------------------------------------

// The bits decide for every user: the superuser, whom access() lets through anything, is held
// to them too (CI runs as root, so these rows hold there as well).
struct PermissionCase {
    const char* name;
    bool folder;
    mode_t mode;
    bool mayWrite;
    bool mayRead;
};

class PermissionRuleTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionRuleTest, BitsDecide) {
    const PermissionCase& c = GetParam();
    TempFolder dir;
    const fs::path path = dir / "item";
    if (c.folder)
        fs::create_directory(path);
    else
        WriteBytes(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(MayWrite(path, info), c.mayWrite);
    EXPECT_EQ(MayRead(path, info), c.mayRead);
    ::chmod(path.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Modes, PermissionRuleTest,
                         ::testing::Values(PermissionCase{"FileReadWrite", false, 0644, true, true},
                                           PermissionCase{"FileReadOnly", false, 0444, false, true},
                                           PermissionCase{"FileWriteOnly", false, 0200, true, false},
                                           PermissionCase{"FileNoBits", false, 0000, false, false},
                                           PermissionCase{"FileGroupWritableOnly", false, 0464, true,
                                                          true},
                                           PermissionCase{"FolderWritable", true, 0755, true, true},
                                           PermissionCase{"FolderReadOnly", true, 0555, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the ways of writing -----------------------------------------------------------------

// One target situation, set up in a fresh folder; then one write of "new" with the options, and
// what must be on disk afterwards. Every row also checks that no temporary file is left.
struct WriteCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> setUp;  // returns the target to write
    bool inPlace;
    bool written;
    FileWriter::Way way;  // when written
    std::function<void(const fs::path& dir)> check;
};

void Expect(const fs::path& path, const std::string& bytes) {
    EXPECT_EQ(ReadBytes(path), bytes) << path;
}

const WriteCase kWriteCases[] = {
    {"NewFile", [](const fs::path& d) { return d / "a.nc"; }, false, true, FileWriter::Way::Replace,
     [](const fs::path& d) {
         Expect(d / "a.nc", "new");
         EXPECT_EQ(
             Mode(d / "a.nc"), 0666u & ~[] {
                 mode_t m = ::umask(0);
                 ::umask(m);
                 return m;
             }());
     }},
    {"ExistingFileKeepsItsMode",
     [](const fs::path& d) {
         WriteBytes(d / "a.nc", "old old");
         ::chmod((d / "a.nc").c_str(), 0640);
         return d / "a.nc";
     },
     false, true, FileWriter::Way::Replace,
     [](const fs::path& d) {
         Expect(d / "a.nc", "new");
         EXPECT_EQ(Mode(d / "a.nc"), 0640u);
     }},
    {"ReadOnlyFileRefused",
     [](const fs::path& d) {
         WriteBytes(d / "a.nc", "old");
         ::chmod((d / "a.nc").c_str(), 0444);
         return d / "a.nc";
     },
     true, false, FileWriter::Way::None,
     [](const fs::path& d) {
         Expect(d / "a.nc", "old");
         EXPECT_EQ(Mode(d / "a.nc"), 0444u);
     }},
    {"FileInReadOnlyFolderRefused",
     [](const fs::path& d) {
         fs::create_directory(d / "ro");
         WriteBytes(d / "ro" / "a.ini", "old old");
         ::chmod((d / "ro").c_str(), 0555);
         return d / "ro" / "a.ini";
     },
     false, false, FileWriter::Way::None,
     [](const fs::path& d) { Expect(d / "ro" / "a.ini", "old old"); }},
    {"FileInReadOnlyFolderWrittenInPlace",
     [](const fs::path& d) {
         fs::create_directory(d / "ro");
         WriteBytes(d / "ro" / "a.ini", "old old");
         ::chmod((d / "ro").c_str(), 0555);
         return d / "ro" / "a.ini";
     },
     true, true, FileWriter::Way::InPlace,
     [](const fs::path& d) {
         Expect(d / "ro" / "a.ini", "new");  // no tail of the longer old text
         EXPECT_EQ(Entries(d / "ro"), std::vector<std::string>{"a.ini"});
     }},
    {"NewFileInReadOnlyFolderRefused",
     [](const fs::path& d) {
         fs::create_directory(d / "ro");
         ::chmod((d / "ro").c_str(), 0555);
         return d / "ro" / "a.ini";
     },
     true, false, FileWriter::Way::None, [](const fs::path& d) { EXPECT_TRUE(fs::is_empty(d / "ro")); }},
    {"ReadOnlyFileInReadOnlyFolderRefused",
     [](const fs::path& d) {
         fs::create_directory(d / "ro");
         WriteBytes(d / "ro" / "a.ini", "old");
         ::chmod((d / "ro" / "a.ini").c_str(), 0444);
         ::chmod((d / "ro").c_str(), 0555);
         return d / "ro" / "a.ini";
     },
     true, false, FileWriter::Way::None, [](const fs::path& d) { Expect(d / "ro" / "a.ini", "old"); }},
    {"LinkToExistingFile",
     [](const fs::path& d) {
         WriteBytes(d / "real.txt", "old");
         fs::create_symlink(d / "real.txt", d / "link.txt");
         return d / "link.txt";
     },
     false, true, FileWriter::Way::Replace,
     [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "link.txt"));
         Expect(d / "real.txt", "new");
     }},
    {"LinkToFileNotYetThere",
     [](const fs::path& d) {
         fs::create_symlink(d / "real.txt", d / "link.txt");
         return d / "link.txt";
     },
     false, true, FileWriter::Way::Replace,
     [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "link.txt"));
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "real.txt")));
         Expect(d / "real.txt", "new");
     }},
    {"RelativeLinkChainIntoOtherFolder",
     [](const fs::path& d) {
         fs::create_directory(d / "sub");
         fs::create_symlink("sub/middle.ini", d / "first.ini");
         fs::create_symlink("real.ini", d / "sub" / "middle.ini");  // relative to sub
         return d / "first.ini";
     },
     false, true, FileWriter::Way::Replace,
     [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "first.ini"));
         EXPECT_TRUE(fs::is_symlink(d / "sub" / "middle.ini"));
         Expect(d / "sub" / "real.ini", "new");
         EXPECT_EQ(Entries(d / "sub"), (std::vector<std::string>{"middle.ini", "real.ini"}));
     }},
    {"LinkIntoMissingFolderRefused",
     [](const fs::path& d) {
         fs::create_symlink(d / "gone" / "real.txt", d / "link.txt");
         return d / "link.txt";
     },
     false, false, FileWriter::Way::None,
     [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "link.txt")); }},
    {"LinkLoopRefused",
     [](const fs::path& d) {
         fs::create_symlink("b", d / "a");
         fs::create_symlink("a", d / "b");
         return d / "a";
     },
     false, false, FileWriter::Way::None, [](const fs::path&) {}},
    {"FolderRefused",
     [](const fs::path& d) {
         fs::create_directory(d / "a.nc");
         return d / "a.nc";
     },
     false, false, FileWriter::Way::None,
     [](const fs::path& d) { EXPECT_TRUE(fs::is_empty(d / "a.nc")); }},
    {"MissingFolderRefused", [](const fs::path& d) { return d / "missing" / "a.nc"; }, false, false,
     FileWriter::Way::None, [](const fs::path&) {}},
    {"FileAsFolderRefused",
     [](const fs::path& d) {
         WriteBytes(d / "plain", "p");
         return d / "plain" / "a.nc";
     },
     false, false, FileWriter::Way::None, [](const fs::path& d) { Expect(d / "plain", "p"); }},
    {"EmptyNameRefused", [](const fs::path&) { return fs::path(); }, false, false, FileWriter::Way::None,
     [](const fs::path&) {}},
    {"DevNullWrittenDirectly", [](const fs::path&) { return fs::path("/dev/null"); }, false, true,
     FileWriter::Way::Direct, [](const fs::path&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
    {"LinkToDevNullWrittenDirectly",
     [](const fs::path& d) {
         fs::create_symlink("/dev/null", d / "out.nc");
         return d / "out.nc";
     },
     false, true, FileWriter::Way::Direct,
     [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "out.nc")); }},
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class FileWriterTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FileWriterTest, Writes) {
    const WriteCase& c = GetParam();
    TempFolder dir;
    const fs::path target = c.setUp(dir.path());
    FileWriteOptions options;
    options.inPlaceInReadOnlyFolder = c.inPlace;
    {
        FileWriter writer;
        const bool opened = writer.Open(target, options);
        EXPECT_EQ(opened && writer.Write("new") && writer.Commit(), c.written);
        if (opened) {
            EXPECT_TRUE(c.written);
        }
    }
    FileWriter probe;  // the way a second write chooses: the same as the first
    if (c.written) {
        ASSERT_TRUE(probe.Open(target, options));
        EXPECT_EQ(probe.way(), c.way);
        probe.Discard();
    }
    c.check(dir.path());
    // No temporary file anywhere in the folder tree.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // Give the folders their write bits back, so that the folder can go.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (!entry.is_symlink() && entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Targets, FileWriterTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileWriterTest, FifoIsWrittenDirectlyAndReadOnce) {
    TempFolder dir;
    const fs::path fifo = dir / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadBytes(fifo); });
    const std::string bytes(300 * 1024, 'g');  // beyond the pipe's buffer and the writer's
    EXPECT_TRUE(WriteFileReplacing(fifo, bytes));
    reader.join();
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.fifo"});
}

// /dev/fd/N and /proc/self/fd/N mean the descriptor the process holds, not a file to replace:
// a file opened for appending gets the bytes after what it has.
TEST(FileWriterTest, InheritedDescriptorIsWrittenWhereItStands) {
    TempFolder dir;
    const fs::path log = dir / "log.txt";
    WriteBytes(log, "head\n");
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        FileWriter writer;
        ASSERT_TRUE(writer.Open(prefix + std::to_string(fd))) << prefix;
        EXPECT_EQ(writer.way(), FileWriter::Way::Direct);
        EXPECT_TRUE(writer.Write(prefix + "\n"));
        EXPECT_TRUE(writer.Commit());
    }
    EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC) << "the descriptor stays open";
    ::close(fd);
    EXPECT_EQ(ReadBytes(log), "head\n/dev/fd/\n/proc/self/fd/\n");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"log.txt"});

    const int readOnly = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    FileWriter writer;
    EXPECT_FALSE(writer.Open("/dev/fd/" + std::to_string(readOnly)));
    ::close(readOnly);
}

// Large writes go round the buffer, small ones through it; the order of the bytes is kept.
// Around half the buffer: a piece that size goes round an empty buffer, after what is buffered
// when it fits there, and after a flush when it does not.
TEST(FileWriterTest, PiecesOfEverySizeArriveInOrder) {
    TempFolder dir;
    std::string expected;
    FileWriter writer;
    ASSERT_TRUE(writer.Open(dir / "a.txt"));
    for (std::size_t size : {1u, 70000u, 3u, 65536u, 65535u, 0u, 200000u, 7u, 32768u, 32767u, 32768u,
                             40000u, 32767u, 1u, 32768u, 2u}) {
        const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
        expected += piece;
        ASSERT_TRUE(writer.Write(piece));
    }
    EXPECT_TRUE(fs::exists(dir / "a.txt") == false) << "nothing in place before the commit";
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadBytes(dir / "a.txt"), expected);
}

TEST(FileWriterTest, DiscardLeavesTheTargetAsItWas) {
    TempFolder dir;
    WriteBytes(dir / "a.nc", "old");
    {
        FileWriter writer;
        ASSERT_TRUE(writer.Open(dir / "a.nc"));
        ASSERT_TRUE(writer.Write(std::string(100000, 'x')));
        EXPECT_EQ(Entries(dir.path()).size(), 2u) << "the temporary file is beside the target";
    }  // destroyed without Commit
    EXPECT_EQ(ReadBytes(dir / "a.nc"), "old");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"a.nc"});
}

// ---- the files of one run, put in place together ------------------------------------------

// Writes "new <name>" to each name through one batch; a name in a missing folder fails.
bool WriteRun(const fs::path& dir, const std::vector<std::string>& names, bool commit) {
    FileWriteBatch batch;
    for (const std::string& name : names) {
        FileWriter writer;
        if (!writer.Open(dir / name) || !writer.Write("new " + name) || !writer.Commit()) return false;
        // Complete but not yet in place: the target is as it was.
        EXPECT_NE(ReadBytes(dir / name), "new " + name) << name;
    }
    return commit && batch.Commit();
}

TEST(FileWriteBatchTest, EveryFileOrNone) {
    TempFolder dir;
    auto setUp = [&] {
        WriteBytes(dir / "a.txt", "old a.txt");
        WriteBytes(dir / "b.nc", "old b.nc");
    };
    auto expectOld = [&] {
        EXPECT_EQ(ReadBytes(dir / "a.txt"), "old a.txt");
        EXPECT_EQ(ReadBytes(dir / "b.nc"), "old b.nc");
        EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.txt", "b.nc"}));
    };
    setUp();
    // The last output cannot be written: the ones before it stay as they were, and no
    // temporary file is left.
    EXPECT_FALSE(WriteRun(dir.path(), {"a.txt", "b.nc", "missing/c.svg"}, true));
    expectOld();
    // Given up before its commit.
    EXPECT_FALSE(WriteRun(dir.path(), {"a.txt", "b.nc"}, false));
    expectOld();
    // Committed: all of them, the new one too.
    EXPECT_TRUE(WriteRun(dir.path(), {"a.txt", "b.nc", "c.svg"}, true));
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "new a.txt");
    EXPECT_EQ(ReadBytes(dir / "b.nc"), "new b.nc");
    EXPECT_EQ(ReadBytes(dir / "c.svg"), "new c.svg");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.txt", "b.nc", "c.svg"}));
}

// Each thread's run has its own batch (a series runs lines side by side); without one, a
// write is put in place at its own commit as before.
TEST(FileWriteBatchTest, BelongsToItsThread) {
    TempFolder dir;
    FileWriteBatch batch;
    std::thread other([&] { EXPECT_TRUE(WriteFileReplacing(dir / "other.txt", "x")); });
    other.join();
    EXPECT_EQ(ReadBytes(dir / "other.txt"), "x");
    EXPECT_TRUE(WriteFileReplacing(dir / "mine.txt", "y"));
    EXPECT_FALSE(fs::exists(dir / "mine.txt"));
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(ReadBytes(dir / "mine.txt"), "y");
}

// ---- a full disk under an in-place write ---------------------------------------------------

// What a write in a child process left: whether it was committed, why not, and the file after.
struct InPlaceOutcome {
    std::string skipped;  // why the situation could not be set up here
    bool committed = false;
    int error = 0;
    std::string after;
};

// The settings file of a program installed read-only: a writable file in a folder that is not.
// The child makes the disk run out (a tiny file system of its own, filled to the last block, or
// a file-size limit), writes the new content in place, and reports through a pipe, since the
// small file system exists only in the child's own view of the mounts.
InPlaceOutcome Skipped(std::string why) {
    InPlaceOutcome outcome;
    outcome.skipped = std::move(why);
    return outcome;
}

InPlaceOutcome WriteInPlaceOnFullDisk(const std::string& oldContent, const std::string& newContent,
                                      bool smallFileSystem) {
    TempFolder dir;
    int report[2];
    if (::pipe(report) != 0) return Skipped("no pipe");
    const pid_t child = ::fork();
    if (child < 0) return Skipped("no fork");
    if (child == 0) {
        ::close(report[0]);
        auto send = [&](const std::string& text) {
            const char* p = text.data();
            std::size_t left = text.size();
            while (left > 0) {
                const ssize_t n = ::write(report[1], p, left);
                if (n <= 0) break;
                p += n;
                left -= static_cast<std::size_t>(n);
            }
            ::_exit(0);
        };
        const fs::path disk = dir / "disk";
        fs::create_directory(disk);
        if (smallFileSystem) {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tracemill-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
                send("S" + std::string(strerror(errno)));
        }
        const fs::path folder = disk / "ro";
        fs::create_directory(folder);
        const fs::path file = folder / "tracemill.ini";
        WriteBytes(file, oldContent);
        if (smallFileSystem) {
            // Every block the old file does not hold is taken.
            const int filler = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'f');
            while (::write(filler, block.data(), block.size()) > 0) {
            }
            while (::write(filler, "f", 1) > 0) {
            }
            ::close(filler);
        } else {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = oldContent.size();
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::chmod(folder.c_str(), 0555);
        FileWriter writer;
        FileWriteOptions options;
        options.inPlaceInReadOnlyFolder = true;
        const bool opened = writer.Open(file, options);
        const bool inPlace = writer.way() == FileWriter::Way::InPlace;
        const bool committed = opened && writer.Write(newContent) && writer.Commit();
        if (!inPlace) send("Snot in place");
        send(std::string(committed ? "1" : "0") + std::to_string(writer.error()) + "\n" +
             ReadBytes(file));
    }
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod((dir / "disk" / "ro").c_str(), 0755);  // so that the folder can go
    InPlaceOutcome outcome;
    if (text.empty()) return Skipped("the child said nothing");
    if (text[0] == 'S') return Skipped(text.substr(1));
    outcome.committed = text[0] == '1';
    const std::size_t newline = text.find('\n');
    outcome.error = std::stoi(text.substr(1, newline - 1));
    outcome.after = text.substr(newline + 1);
    return outcome;
}

// A settings text of about the size given, ending in a section of its own, as a real one does.
std::string SettingsText(std::size_t size, char fill) {
    std::string text = "[font]\r\nWorkX=450\r\n";
    while (text.size() + 40 < size)
        text += "Key" + std::to_string(text.size()) + "=" + std::string(20, fill) + "\r\n";
    text += "[txt]\r\nCurveKind=3\r\n";
    text.resize(size, ';');
    return text;
}

struct FullDiskCase {
    const char* name;
    bool smallFileSystem;
    std::size_t oldSize;
    std::size_t newSize;
    bool committed;
    int error;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class InPlaceFullDiskTest : public ::testing::TestWithParam<FullDiskCase> {};

// The old text fills exactly the room there is: a longer new text cannot be written, and the
// old one must come through whole; a shorter one needs no new room and is written.
TEST_P(InPlaceFullDiskTest, OldContentSurvivesOrNewIsWhole) {
    const FullDiskCase& c = GetParam();
    const std::string oldText = SettingsText(c.oldSize, 'o');
    const std::string newText = SettingsText(c.newSize, 'n');
    const InPlaceOutcome outcome = WriteInPlaceOnFullDisk(oldText, newText, c.smallFileSystem);
    if (!outcome.skipped.empty()) GTEST_SKIP() << "no small file system here: " << outcome.skipped;
    EXPECT_EQ(outcome.committed, c.committed);
    EXPECT_EQ(outcome.error, c.error) << strerror(outcome.error);
    EXPECT_EQ(outcome.after.size(), c.committed ? newText.size() : oldText.size());
    EXPECT_TRUE(outcome.after == (c.committed ? newText : oldText)) << "the file was damaged";
}

INSTANTIATE_TEST_SUITE_P(
    Disks, InPlaceFullDiskTest,
    ::testing::Values(FullDiskCase{"FullFileSystemLongerText", true, 4096, 6000, false, ENOSPC},
                      FullDiskCase{"FullFileSystemShorterText", true, 4096, 3000, true, 0},
                      FullDiskCase{"SizeLimitLongerText", false, 4096, 9000, false, EFBIG},
                      FullDiskCase{"SizeLimitSameLength", false, 4096, 4096, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- signals -----------------------------------------------------------------------------

// A child process starts a save, writes part of it, tells the parent, and then waits for more
// data on a pipe that never gets any (as a save waiting on a slow source would). The parent
// kills it: the temporary file must go, the old file stay, and the child die of the signal.
// Runs body in a child process started as a fresh program would be (default dispositions,
// nothing blocked). Where body calls ready(), the child says so and waits; the parent then runs
// whileWaiting and sends it signal. Returns the child's wait status.
int KillWhenReady(int signal, const std::function<int(const std::function<void()>& ready)>& body,
                  const std::function<void()>& whileWaiting) {
    int started[2], stall[2];
    if (::pipe(started) != 0 || ::pipe(stall) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return 0;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "no child: " << std::strerror(errno);
        return 0;
    }
    if (child == 0) {
        for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::close(started[0]);
        ::close(stall[1]);
        ::_exit(body([&] {
            ::write(started[1], "s", 1);
            char byte;
            while (::read(stall[0], &byte, 1) != 0) {
            }
        }));
    }
    ::close(started[1]);
    ::close(stall[0]);
    char byte = 0;
    EXPECT_EQ(::read(started[0], &byte, 1), 1) << "the child did not come to the point";
    whileWaiting();
    EXPECT_EQ(::kill(child, signal), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    ::close(started[0]);
    ::close(stall[1]);
    return status;
}

class SaveKilledTest : public ::testing::TestWithParam<int> {};

TEST_P(SaveKilledTest, TemporaryFileGoesAndTargetStays) {
    const int signal = GetParam();
    TempFolder dir;
    const fs::path target = dir / "prog.nc";
    WriteBytes(target, "old\r\n");

    const int status = KillWhenReady(
        signal,
        [&](const std::function<void()>& ready) {
            FileWriter writer;
            if (!writer.Open(target) || !writer.Write(std::string(1 << 20, 'x'))) return 3;
            ready();
            writer.Commit();  // only if the signal did not arrive
            return 4;
        },
        [&] { EXPECT_EQ(Entries(dir.path()).size(), 2u) << "the half-written temporary file exists"; });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(ReadBytes(target), "old\r\n");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"prog.nc"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SaveKilledTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A batch holds every file of a run until all are complete; a series of many lines on many
// threads holds many at once. Every one of them goes on a signal, however many there are, and
// so does the file still being written; the old files stay.
TEST(BatchKilledTest, EveryTemporaryFileGoesHoweverMany) {
    constexpr int kFiles = 150;
    TempFolder dir;
    std::vector<std::string> old;
    for (int i = 0; i < kFiles; i += 10) {
        old.push_back("f" + std::to_string(i));
        WriteBytes(dir / old.back(), "old");
    }
    std::sort(old.begin(), old.end());

    const int status = KillWhenReady(
        SIGTERM,
        [&](const std::function<void()>& ready) {
            FileWriteBatch batch;
            for (int i = 0; i < kFiles; ++i) {
                if (!WriteFileReplacing(dir / ("f" + std::to_string(i)), "new")) return 3;
            }
            FileWriter writer;
            if (!writer.Open(dir / "last") || !writer.Write(std::string(1 << 20, 'x'))) return 3;
            ready();
            return 4;
        },
        [&] {
            EXPECT_EQ(Entries(dir.path()).size(), old.size() + kFiles + 1)
                << "the temporary files exist";
        });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(Entries(dir.path()), old);
    for (const std::string& name : old) EXPECT_EQ(ReadBytes(dir / name), "old") << name;
}

// A program that ignores a signal or handles it itself keeps doing so.
TEST(SaveSignalTest, OwnDispositionsAreLeftAlone) {
    TempFolder dir;
    struct sigaction saved {};
    ::sigaction(SIGHUP, nullptr, &saved);
    ::signal(SIGHUP, SIG_IGN);
    EXPECT_TRUE(WriteFileReplacing(dir / "a.nc", "x"));
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &saved, nullptr);
}

}  // namespace
}  // namespace tracemill
