/*
 * Checks that FindFileClash reports an output that would land on an input or on another output,
 * judged by the file a name reaches and not by its spelling. A table row prepares files in a fresh
 * temporary folder, which is the current folder during the call, so that the rows can use short
 * relative names. The old current folder is put back before the first assertion, since a failing
 * ASSERT returns at once and would leave later tests in the wrong place.
 */
#include "output/name_clash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tracemill {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::WriteBytes;

struct ClashCase {
    const char* name;
    // Sets up the folder (the current folder while the names are compared) and gives the
    // inputs and outputs of the command.
    std::function<void()> setUp;
    std::vector<NamedFile> inputs;
    std::vector<NamedFile> outputs;
    // Empty where the command is to be accepted. Otherwise inputs come before outputs, and the
    // name is the path as the second option spells it: with a.svg linked to a.nc, --nc a.nc and
    // --svg a.svg give "a.svg".
    std::optional<FileClash> clash;
};

void PrintTo(const ClashCase& c, std::ostream* out) { *out << c.name; }

class FileClashTest : public ::testing::TestWithParam<ClashCase> {};

TEST_P(FileClashTest, SameFileByWhatItIsOnTheDisk) {
    const ClashCase& c = GetParam();
    TempFolder dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    // A row with nullptr has nothing to prepare; calling its empty std::function would throw.
    if (c.setUp) c.setUp();
    const std::optional<FileClash> clash = FindFileClash(c.inputs, c.outputs);
    fs::current_path(before);
    // Fatal, so that the fields below are read only when both sides hold a clash; the return after
    // it serves the rows where both are empty.
    ASSERT_EQ(clash.has_value(), c.clash.has_value());
    if (!clash) return;
    EXPECT_EQ(clash->first, c.clash->first);
    EXPECT_EQ(clash->second, c.clash->second);
    EXPECT_EQ(clash->name, c.clash->name);
}

const ClashCase kClashCases[] = {
    {"OutputOverTheCoordinateText",
     [] { WriteBytes("a.txt", "1 2 \n"); },
     {{"--nc-from", "a.txt"}},
     {{"--nc", "a.txt"}},
     FileClash{"--nc-from", "--nc", "a.txt"}},
    {"OutputOverTheSettings",
     [] {
         WriteBytes("s.ini", "[nc]\n");
         fs::create_directory("sub");
     },
     {{"--settings", "s.ini"}},
     {{"--txt", "t.txt"}, {"--nc", "./sub/../s.ini"}},
     FileClash{"--settings", "--nc", "./sub/../s.ini"}},
    {"TwoOutputsNotYetThere",
     nullptr,
     {},
     {{"--nc", "x"}, {"--dxf", "x"}},
     FileClash{"--nc", "--dxf", "x"}},
    {"TwoSpellingsOfANewFile",
     [] { fs::create_directory("sub"); },
     {},
     {{"--nc", "sub/x.nc"}, {"--stats", "./sub/../sub/x.nc"}},
     FileClash{"--nc", "--stats", "./sub/../sub/x.nc"}},
    {"LinkToTheOtherOutput",
     [] {
         WriteBytes("a.nc", "old");
         fs::create_symlink("a.nc", "a.svg");
     },
     {},
     {{"--nc", "a.nc"}, {"--svg", "a.svg"}},
     FileClash{"--nc", "--svg", "a.svg"}},
    {"LinkToAFileNotYetMade",
     [] { fs::create_symlink("later.nc", "link.svg"); },
     {},
     {{"--nc", "later.nc"}, {"--svg", "link.svg"}},
     FileClash{"--nc", "--svg", "link.svg"}},
    {"SecondHardLink",
     [] {
         // Both names are equal entries for one file and neither leads to the other, so comparing
         // resolved paths alone would miss this clash.
         WriteBytes("a.txt", "1 2 \n");
         fs::create_hard_link("a.txt", "b.txt");
     },
     {{"--nc-from", "a.txt"}},
     {{"--nc", "b.txt"}},
     FileClash{"--nc-from", "--nc", "b.txt"}},
    {"SeriesPatternsAlike",
     nullptr,
     {{"--text-file", "list.txt"}},
     {{"--nc", "{n}.x"}, {"--txt", "{n}.x"}},
     FileClash{"--nc", "--txt", "{n}.x"}},
    // Devices and pipes are written where they stand: several outputs may go there.
    {"DevNullTwice", nullptr, {}, {{"--nc", "/dev/null"}, {"--dxf", "/dev/null"}}, std::nullopt},
    {"StandardOutputAndFifo",
     [] { ::mkfifo("pipe", 0600); },
     {{"--nc-from", "pipe"}},
     {{"--nc", "-"}, {"--stats", "pipe"}, {"--svg", "pipe"}},
     std::nullopt},
    {"InputsMayRepeat",
     [] { WriteBytes("a.txt", "x"); },
     {{"--nc-from", "a.txt"}, {"--settings", "a.txt"}},
     {{"--nc", "a.nc"}},
     std::nullopt},
    {"DifferentFiles",
     [] { WriteBytes("a.txt", "x"); },
     {{"--nc-from", "a.txt"}},
     {{"--nc", "a.nc"}, {"--dxf", "a.dxf"}, {"--svg", "A.NC"}},
     std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Commands, FileClashTest, ::testing::ValuesIn(kClashCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tracemill
