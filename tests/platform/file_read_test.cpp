#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <csignal>
#include <fstream>
#include <thread>

#include "support/temp_folder.h"

namespace tracemill {
namespace {

namespace fs = std::filesystem;
using Status = FileReadResult::Status;
using testing_support::TempFolder;
using testing_support::WriteBytes;

struct ReadCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> setUp;
    std::size_t cap;
    Status status;
    std::string bytes;
};

const ReadCase kReadCases[] = {
    {"Regular",
     [](const fs::path& d) {
         WriteBytes(d / "a", "10 20 \r\n");
         return d / "a";
     },
     100, Status::Ok, "10 20 \r\n"},
    {"Empty",
     [](const fs::path& d) {
         WriteBytes(d / "a", "");
         return d / "a";
     },
     100, Status::Ok, ""},
    {"ExactlyTheCap",
     [](const fs::path& d) {
         WriteBytes(d / "a", "12345");
         return d / "a";
     },
     5, Status::Ok, "12345"},
    {"OneByteOverTheCap",
     [](const fs::path& d) {
         WriteBytes(d / "a", "123456");
         return d / "a";
     },
     5, Status::TooLarge, ""},
    // A sparse file far beyond the cap is refused by its size, without reading.
    {"HugeRegularFile",
     [](const fs::path& d) {
         WriteBytes(d / "a", "");
         fs::resize_file(d / "a", std::uintmax_t{1} << 40);
         return d / "a";
     },
     std::size_t{1} << 30, Status::TooLarge, ""},
    {"EndlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); }, 200000, Status::TooLarge,
     ""},
    {"EmptyDevice", [](const fs::path&) { return fs::path("/dev/null"); }, 10, Status::Ok, ""},
    {"LargerThanOneChunk",
     [](const fs::path& d) {
         WriteBytes(d / "a", std::string(300000, 'q'));
         return d / "a";
     },
     300000, Status::Ok, std::string(300000, 'q')},
    {"Missing", [](const fs::path& d) { return d / "missing"; }, 10, Status::Missing, ""},
    {"Folder", [](const fs::path& d) { return d; }, 10, Status::Unreadable, ""},
    // No read bit: not read, whoever runs the program (the superuser included).
    {"NoReadBit",
     [](const fs::path& d) {
         WriteBytes(d / "a", "secret");
         ::chmod((d / "a").c_str(), 0200);
         return d / "a";
     },
     10, Status::Unreadable, ""},
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadFileCappedTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFileCappedTest, Reads) {
    const ReadCase& c = GetParam();
    TempFolder dir;
    const FileReadResult result = ReadFileCapped(c.setUp(dir.path()), c.cap);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.bytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Sources, ReadFileCappedTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO (or a pipe, /dev/stdin, a process substitution) can be read once only: everything
// must come from the one open, however the writer splits it.
TEST(ReadFileCappedStreamTest, FifoIsReadInOneOpen) {
    TempFolder dir;
    const fs::path fifo = dir / "in.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = "[font]\nWorkX=600\n" + std::string(200000, ';');
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        for (std::size_t at = 0; at < text.size(); at += 7000)
            out << text.substr(at, 7000) << std::flush;
    });
    const FileReadResult result = ReadFileCapped(fifo, 1 << 20);
    writer.join();
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.bytes, text);
}

TEST(ReadFileCappedStreamTest, EndlessFifoStopsAtTheCap) {
    TempFolder dir;
    const fs::path fifo = dir / "in.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        const std::string block(4096, 'z');
        while (out << block << std::flush) {
        }  // until the reader closes its end
    });
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    const FileReadResult result = ReadFileCapped(fifo, 100000);
    EXPECT_EQ(result.status, Status::TooLarge);
    writer.join();
    ::signal(SIGPIPE, previous);
}

// A text holds no NUL: /dev/zero, or a stream that turns out to be no text, is refused at the
// first block that shows it, whatever the cap, instead of being read up to it.
TEST(ReadFileCappedStreamTest, TextStopsAtTheFirstNul) {
    const FileReadResult zero = ReadFileCapped("/dev/zero", std::size_t{1} << 40, FileContent::Text);
    EXPECT_EQ(zero.status, Status::NotText);
    EXPECT_TRUE(zero.bytes.empty());

    TempFolder dir;
    const fs::path fifo = dir / "in.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::size_t sent = 0;
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out << "1 2 \n" << std::string(100, '\0') << std::flush;
        const std::string block(4096, '\0');
        while (sent < (std::size_t{64} << 20) && out << block << std::flush) sent += block.size();
    });
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    const FileReadResult result = ReadFileCapped(fifo, std::size_t{1} << 30, FileContent::Text);
    EXPECT_EQ(result.status, Status::NotText);
    writer.join();
    ::signal(SIGPIPE, previous);
    EXPECT_LT(sent, std::size_t{1} << 20) << "read on after the first NUL";

    // Any bytes, when bytes are asked for; a text without NUL is read as before.
    TempFolder files;
    WriteBytes(files / "bin", std::string("a\0b", 3));
    EXPECT_EQ(ReadFileCapped(files / "bin", 10).bytes, std::string("a\0b", 3));
    EXPECT_EQ(ReadFileCapped(files / "bin", 10, FileContent::Text).status, Status::NotText);
    WriteBytes(files / "text", "1 2 \n");
    EXPECT_EQ(ReadFileCapped(files / "text", 10, FileContent::Text).bytes, "1 2 \n");
}

}  // namespace
}  // namespace tracemill
