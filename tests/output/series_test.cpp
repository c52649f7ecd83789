/*
 * Tests the path from a list of lettering texts to a finished run: bytes are split into numbered
 * lines, line texts become file names through patterns, lines whose outputs would collide are
 * marked, and the rest run on several threads with one report. SeriesLine links the stages,
 * carrying a number, a text and an error; a line whose error is already set is reported as failed
 * without being run. The naming tests build lines by hand, make a SeriesNames from them and only
 * then call MarkNameClashes, which fills in the errors. The run tests capture the report in memory
 * and use an atomic flag to force lines to finish out of order.
 */
#include "output/series.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "trace/lettering_text.h"

namespace tracemill {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// The lines of a list as "number:text" or "number!" for a line with an error.
std::vector<std::string> Listed(std::string_view bytes) {
    std::vector<std::string> out;
    for (const SeriesLine& line : SplitSeriesList(bytes)) {
        // A failing line shows only its number, so table rows with "!" check where the error
        // falls, not its wording or the kept text.
        out.push_back(std::to_string(line.number) + (line.error.empty() ? ":" + line.text : "!"));
    }
    return out;
}

struct ListCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class SplitSeriesListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(SplitSeriesListTest, Lines) { EXPECT_EQ(Listed(GetParam().bytes), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Lists, SplitSeriesListTest,
    ::testing::Values(ListCase{"LfWithoutFinalBreak", "a\nb", {"1:a", "2:b"}},
                      ListCase{"CrLfFromWindows", "a\r\nb\r\n", {"1:a", "2:b"}},
                      ListCase{"CrAloneFromOldMacs", "a\rb\r", {"1:a", "2:b"}},
                      ListCase{"MixedBreaks", "a\r\n\rb\n\nc", {"1:a", "3:b", "5:c"}},
                      ListCase{"EmptyLinesSkippedButCounted", "\n\na\n\n\nb\n\n", {"3:a", "6:b"}},
                      ListCase{
                          "ByteOrderMarkDropped", "\xEF\xBB\xBFNo. 1\nNo. 2", {"1:No. 1", "2:No. 2"}},
                      ListCase{"ByteOrderMarkOnlyAtTheStart",
                               "a\n\xEF\xBB\xBF"
                               "b",
                               {"1:a",
                                "2:\xEF\xBB\xBF"
                                "b"}},
                      ListCase{"BlanksAreText", " \n\t", {"1: ", "2:\t"}},
                      ListCase{"NothingButBreaks", "\r\n\n\r", {}}, ListCase{"Empty", "", {}},
                      ListCase{"BadUtf8KeptWithItsNumber",
                               "ok\n\xFF\xFEx\nfine\xC3\n\xE6\x9D\xB1",
                               {"1:ok", "2!", "3!", "4:\xE6\x9D\xB1"}}),
    [](const auto& info) { return info.param.name; });

TEST(SplitSeriesList, BadLineSaysWhichByte) {
    // 0xC3 must be followed by a continuation byte, and "(" is not one. It is the third byte
    // counting from 1, hence the "3" looked for in the error; the text is kept as read.
    const auto lines = SplitSeriesList("ab\xC3(\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "ab\xC3(");
    EXPECT_NE(lines[0].error.find("3"), std::string::npos) << lines[0].error;
}

struct NameTextCase {
    const char* name;
    // A std::string, not a C string, so that a row can hold a NUL.
    std::string text;
    std::string expected;
};

class FileNameTextTest : public ::testing::TestWithParam<NameTextCase> {};

TEST_P(FileNameTextTest, Text) { EXPECT_EQ(FileNameText(GetParam().text), GetParam().expected); }

// Only a dot at the front is replaced: "../../etc/passwd" gives "_." for the first "..", then "_"
// for the slash, and the second ".." stays since it is no longer at the front. Replacement goes by
// character, not byte, so the two bytes C2 85 become a single underscore. The NUL row passes its
// length of 10, as the text would otherwise end after "a". Braces may stay because SeriesNames
// does not expand substituted text again.
INSTANTIATE_TEST_SUITE_P(
    Texts, FileNameTextTest,
    ::testing::Values(
        NameTextCase{"PlainKept", "No. 0001", "No. 0001"},
        NameTextCase{"JapaneseKept", "東京都（港区）", "東京都（港区）"},
        NameTextCase{"SlashReplaced", "A/B/C", "A_B_C"}, NameTextCase{"ParentFolder", "..", "_."},
        NameTextCase{"ParentFolderPath", "../../etc/passwd", "_._.._etc_passwd"},
        NameTextCase{"CurrentFolder", ".", "_"}, NameTextCase{"HiddenFile", ".profile", "_profile"},
        NameTextCase{"InnerDotsKept", "a..b.", "a..b."},
        NameTextCase{"NulAndControls", std::string("a\0b\tc\x1B[2J\x7F", 10), "a_b_c_[2J_"},
        NameTextCase{"C1Control",
                     "a\xC2\x85"
                     "b",
                     "a_b"},
        NameTextCase{"RefusedOnFatSticks", "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        NameTextCase{"BidiOverrideAndZeroWidth", "x\xE2\x80\xAEgnp.exe\xE2\x80\x8B", "x_gnp.exe_"},
        NameTextCase{"LineSeparator",
                     "a\xE2\x80\xA8"
                     "b",
                     "a_b"},
        NameTextCase{"BracesKept", "{n}{text}", "{n}{text}"}),
    [](const auto& info) { return info.param.name; });

TEST(FileNameText, LongTextCutAtCharacterBoundary) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "東";  // 3 bytes each
    const std::string name = FileNameText(text);
    // 40 whole characters of 3 bytes fill the 120 bytes exactly.
    EXPECT_EQ(name.size(), 120u);
    EXPECT_EQ(name, text.substr(0, 120));
    // The last character would take bytes 120 to 122; it is dropped whole, leaving 119 bytes,
    // instead of being cut after its first byte.
    EXPECT_EQ(FileNameText(std::string(119, 'a') + "東"), std::string(119, 'a'));
    EXPECT_EQ(FileNameText(std::string(500, '.')).size(), kMostNameTextBytes);
}

// Whatever the line holds, the name part stays one harmless file name component.
TEST(FileNameText, AnyTextGivesOneSafeComponent) {
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(14);
    // Mixes characters to be kept with separators, controls and direction marks, in UTF-8 lengths
    // from 1 to 4 bytes. No surrogates are in the pool, so the encoder below needs no check for
    // them.
    const std::vector<char32_t> pool = {U'a',          U'.', U'/',    U'\\',     U'\0',     U'\n',
                                        U'\r',         U' ', U'東',   U'\u202E', U'\u0085', U'\uFEFF',
                                        U'\U0001F600', U':', U'\x7F', U'-'};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // At least one character, because an empty text is not what this test is about; the
        // longest, 60 characters of up to 4 bytes, can exceed the length limit.
        const int length = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) {
            const char32_t c = pool[random() % pool.size()];
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else if (c < 0x800) {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                // For 東, U+6771, the top 4 bits give E6, the middle 6 give 9D and the low 6 give
                // B1.
                text += static_cast<char>(0xE0 | (c >> 12));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                text += static_cast<char>(0xF0 | (c >> 18));
                text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        const std::string name = FileNameText(text);
        SCOPED_TRACE(text);
        ASSERT_FALSE(name.empty());
        ASSERT_LE(name.size(), kMostNameTextBytes);
        ASSERT_NE(name.front(), '.');
        // The length 6 is needed: without it the set would end at the NUL, and only the slash and
        // backslash would be looked for.
        ASSERT_EQ(name.find_first_of(std::string("/\\\0\n\r\x7F", 6)), std::string::npos);
        ASSERT_EQ(name.find("\xE2\x80\xAE"), std::string::npos);
        // Serves as a UTF-8 check here: a name cut inside a character would be refused.
        ASSERT_TRUE(NormaliseLettering(name).has_value()) << "not UTF-8";
    }
}

// Takes the numbers as given, so that tests can leave gaps as skipped empty lines do; the errors
// start empty.
std::vector<SeriesLine> Lines(std::initializer_list<std::pair<std::size_t, std::string>> rows) {
    std::vector<SeriesLine> lines;
    for (const auto& [number, text] : rows) lines.push_back({number, text, {}});
    return lines;
}

TEST(SeriesNames, NumberPaddedToTheWidthOfTheLargest) {
    struct Case {
        std::size_t largest;
        std::size_t number;
        const char* expected;
    };
    for (const Case& c : {Case{9, 3, "out/3.nc"}, Case{10, 3, "out/03.nc"}, Case{1000, 7, "out/0007.nc"},
                          Case{1000, 1000, "out/1000.nc"}, Case{123456, 42, "out/000042.nc"}}) {
        const auto lines = Lines({{c.number, "x"}, {c.largest, "y"}});
        EXPECT_EQ(SeriesNames(lines).For("out/{n}.nc", lines[0]), c.expected) << c.largest;
    }
}

TEST(SeriesNames, FieldsAndTheRestOfThePattern) {
    const auto lines = Lines({{3, "../A/{n}"}, {12, "B"}});
    const SeriesNames names(lines);
    // Substituted text is never read as a pattern again; other braces stay as written.
    EXPECT_EQ(names.For("{n}-{text}-{n}.txt", lines[0]), "03-_._A_{n}-03.txt");
    // "{n" is not closed before the next brace, so it stays as written, while the {text} inside it
    // is still replaced by B.
    EXPECT_EQ(names.For("{x}{n{text}}{", lines[1]), "{x}{nB}{");
    // Field names are case-sensitive, and an absolute pattern passes through unchanged.
    EXPECT_EQ(names.For("/abs/{N}/{TEXT}", lines[1]), "/abs/{N}/{TEXT}");
    // Either field is enough to tell lines apart; a field in capitals, with blanks inside or cut
    // short does not count.
    EXPECT_TRUE(PatternNamesEachLine("out/{text}.bmp"));
    EXPECT_TRUE(PatternNamesEachLine("{n}"));
    EXPECT_FALSE(PatternNamesEachLine("out/{N}.bmp"));
    EXPECT_FALSE(PatternNamesEachLine("out/{ n }{tex}.bmp"));
}

TEST(MarkNameClashes, LaterLineFailsInsteadOfOverwriting) {
    auto lines = Lines({{1, "Sato"}, {2, "Ito"}, {3, "Sato"}, {4, "a/b"}, {5, "a_b"}, {6, "Kato"}});
    lines[1].error = "failed before";
    const SeriesNames names(lines);
    // The second pattern holds {n} and so differs on each line; the clashes found here come from
    // --nc alone.
    MarkNameClashes(lines, names, {{"--nc", "out/{text}.nc"}, {"--font-bmp", "out/./{text}-{n}.bmp"}});
    EXPECT_EQ(lines[0].error, "");
    EXPECT_EQ(lines[1].error, "failed before");
    EXPECT_NE(lines[2].error.find("out/Sato.nc"), std::string::npos) << lines[2].error;
    // The message names the earlier line that holds the name. The blanks around the number keep it
    // from matching digits inside another number.
    EXPECT_NE(lines[2].error.find(" 1 "), std::string::npos) << lines[2].error;
    EXPECT_EQ(lines[3].error, "");
    EXPECT_NE(lines[4].error.find(" 4 "), std::string::npos) << lines[4].error;
    EXPECT_EQ(lines[5].error, "");
}

TEST(MarkNameClashes, NamesEqualOnlyAfterNormalisingClash) {
    auto lines = Lines({{1, "x"}, {2, "1"}});
    const SeriesNames names(lines);
    // Both lines would write out/1.txt: the first through its --txt, the second through its --nc.
    MarkNameClashes(lines, names, {{"--txt", "out/{n}.txt"}, {"--nc", "out/sub/../{n}/../{text}.txt"}});
    EXPECT_EQ(lines[0].error, "");
    // The message quotes the name as the pattern gave it, not the normalised form used for the
    // comparison.
    EXPECT_NE(lines[1].error.find("out/sub/../2/../1.txt"), std::string::npos) << lines[1].error;
    EXPECT_NE(lines[1].error.find(" 1 "), std::string::npos) << lines[1].error;
}

TEST(MarkNameClashes, FailedLineLeavesItsNamesFree) {
    auto lines = Lines({{1, "same"}, {2, "same"}, {3, "same"}});
    lines[0].error = "not UTF-8";
    const SeriesNames names(lines);
    MarkNameClashes(lines, names, {{"--txt", "{text}.txt"}});
    EXPECT_EQ(lines[1].error, "");
    EXPECT_NE(lines[2].error.find(" 2 "), std::string::npos) << lines[2].error;
}

// Two different patterns that come out as one name on some lines, or a line's name that is an
// input: that line fails, naming both options, before anything is written; the rest go on.
TEST(MarkNameClashes, OutputsOfOneLineMeetingEachOtherOrAnInput) {
    TempFolder dir;
    const fs::path before = fs::current_path();
    // The patterns and the settings name are relative, so the folder must be current while
    // MarkNameClashes looks at the files; link.x can be recognised as s.ini only from there.
    fs::current_path(dir.path());
    WriteBytes("s.ini", "[nc]\n");
    fs::create_symlink("s.ini", "link.x");
    struct Row {
        const char* name;
        std::string text;
        std::string error;  // the line's error, empty when it runs
    };
    // The position of a row is its line number, so "1" must stay first and "5" fifth: only there
    // do {text}.x and {n}.x give the same name. Adding a row in between would change what the last
    // one tests.
    const Row rows[] = {
        {"TextIsItsOwnNumber", "1", "--txt と --nc は同じファイル 1.x です"},
        {"OtherText", "B", ""},
        {"TextIsTheSettings", "s.ini", "--settings と --dxf は同じファイル s.ini です"},
        {"TextIsALinkToTheSettings", "link", "--settings と --txt は同じファイル link.x です"},
        {"AnotherNumber", "5", "--txt と --nc は同じファイル 5.x です"},
    };
    std::vector<SeriesLine> lines;
    for (const Row& row : rows) lines.push_back({lines.size() + 1, row.text, {}});
    const SeriesNames names(lines);
    MarkNameClashes(lines, names, {{"--txt", "{text}.x"}, {"--nc", "{n}.x"}, {"--dxf", "{text}"}},
                    {{"--settings", "s.ini"}});
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder goes.
    fs::current_path(before);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].error, rows[i].error) << rows[i].name;
}

TEST(SeriesJobs, Limits) {
    // For 0 the test fixes only the lower bound, not the number chosen.
    EXPECT_GE(SeriesJobs(0, 1000), 1u);
    EXPECT_EQ(SeriesJobs(3, 1000), 3u);
    // More threads than lines would be idle, so 8 for 5 lines gives 5; yet no lines at all still
    // gives 1.
    EXPECT_EQ(SeriesJobs(8, 5), 5u);
    EXPECT_EQ(SeriesJobs(100000, 100000), kMostSeriesJobs);
    EXPECT_EQ(SeriesJobs(4, 0), 1u);
}

// What a report wrote, with the stream closed.
class Captured {
public:
    // The stream stores its buffer address and size through these two pointers, so the object must
    // stay in place while the stream is open.
    Captured() : file_(open_memstream(&data_, &size_)) {}
    ~Captured() {
        // The stream must be closed before its buffer is freed, as closing still flushes into it;
        // the buffer belongs to the caller and comes from malloc.
        if (file_) std::fclose(file_);
        std::free(data_);
    }
    std::FILE* file() { return file_; }
    std::string Text() {
        // The buffer address and size are only up to date after a flush.
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    // Declared before file_ because members are initialised in that order: set after
    // open_memstream had run, these defaults could overwrite what it stored.
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

std::vector<SeriesLine> Numbered(std::size_t count) {
    std::vector<SeriesLine> lines;
    for (std::size_t i = 1; i <= count; ++i) lines.push_back({i, "L" + std::to_string(i), {}});
    return lines;
}

TEST(RunSeries, EveryLineOnceAndOneWorkerPerThread) {
    const auto lines = Numbered(500);
    // Indexed by line number, which starts at 1, so slot 0 stays unused. The counters are atomic
    // because several workers add to them.
    std::vector<std::atomic<int>> runs(lines.size() + 1);
    std::atomic<int> workers{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    Captured out;
    SeriesReport report(out.file(), false);
    const std::size_t failed = RunSeries(
        lines, 4,
        [&]() -> SeriesLineRun {
            ++workers;
            const auto self = std::this_thread::get_id();
            // self is captured by value, since the factory's local is gone by the time the worker
            // runs its lines. The check inside requires a worker to be made on the same thread
            // that later uses it.
            return [&, self](const SeriesLine& line) {
                EXPECT_EQ(std::this_thread::get_id(), self);
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    threads.insert(self);
                }
                ++runs[line.number];
                return std::string();
            };
        },
        report);
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(workers.load(), 4);
    for (std::size_t i = 1; i <= lines.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << i;
    EXPECT_EQ(out.Text(), "");
}

// Line 2 finishes last, yet the failures come out in line order, each with its number, and the
// run goes on after each.
TEST(RunSeries, FailuresReportedInLineOrderAndTheRunGoesOn) {
    auto lines = Numbered(5);
    lines[3].error = "bad bytes";
    std::atomic<bool> laterDone{false};
    std::atomic<int> ran{0};
    Captured out;
    SeriesReport report(out.file(), false);
    const std::size_t failed = RunSeries(
        lines, 2,
        [&]() -> SeriesLineRun {
            return [&](const SeriesLine& line) -> std::string {
                ++ran;
                if (line.number == 2) {
                    while (!laterDone) std::this_thread::yield();
                    return "second";
                }
                if (line.number == 3) throw std::runtime_error("third");
                if (line.number == 5) {
                    laterDone = true;
                    throw std::bad_alloc();
                }
                return {};
            };
        },
        report);
    EXPECT_EQ(failed, 4u);
    EXPECT_EQ(ran.load(), 4);  // line 4 failed before it could run
    const std::string text = out.Text();
    const std::size_t second = text.find("tracemill: 2 行目: second\n");
    const std::size_t third = text.find("tracemill: 3 行目: third\n");
    const std::size_t fourth = text.find("tracemill: 4 行目: bad bytes\n");
    // The wording of bad_alloc differs between standard libraries, so only the prefix is looked
    // for.
    const std::size_t fifth = text.find("tracemill: 5 行目: ");
    ASSERT_NE(second, std::string::npos) << text;
    // A missing message gives npos, the largest value, which would pass as the right side of one
    // comparison but fail as the left side of the next. Only the last position therefore needs a
    // check of its own.
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
    EXPECT_LT(fourth, fifth);
    EXPECT_NE(fifth, std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("tracemill: 5 行のうち 4 行を作成できませんでした\n")) << text;
}

// A line's warnings and figures come out with its number and in line order, before its
// failure if it failed, however the threads finish.
TEST(RunSeries, NotesToldWithTheirLineInLineOrder) {
    const auto lines = Numbered(4);
    std::atomic<bool> laterDone{false};
    Captured out;
    SeriesReport report(out.file(), false);
    RunSeries(
        lines, 3,
        [&]() -> SeriesLineRun {
            return [&](const SeriesLine& line) {
                SeriesOutcome outcome;
                switch (line.number) {
                case 1:
                    while (!laterDone) std::this_thread::yield();
                    // A note of several lines is split so that each carries the line number, and
                    // its final break adds no empty line.
                    outcome.notes = {"first warning", "figures A\nfigures B\n"};
                    break;
                case 3:
                    outcome.notes = {"third warning"};
                    outcome.error = "third failed";
                    break;
                case 4:
                    outcome.notes = {"fourth warning"};
                    laterDone = true;
                    break;
                default: break;
                }
                return outcome;
            };
        },
        report);
    EXPECT_EQ(out.Text(),
              "tracemill: 1 行目: first warning\n"
              "tracemill: 1 行目: figures A\n"
              "tracemill: 1 行目: figures B\n"
              "tracemill: 3 行目: third warning\n"
              "tracemill: 3 行目: third failed\n"
              "tracemill: 4 行目: fourth warning\n"
              "tracemill: 4 行のうち 1 行を作成できませんでした\n");
}

TEST(RunSeries, WorkerThatCannotStartFailsTheLinesItTakes) {
    const auto lines = Numbered(6);
    std::atomic<int> made{0};
    std::atomic<int> ran{0};
    Captured out;
    SeriesReport report(out.file(), false);
    const std::size_t failed = RunSeries(
        lines, 1,
        [&]() -> SeriesLineRun {
            // Only the first call throws. If the factory were tried again, the second call would
            // succeed and lines would run, which the count of 0 below rules out.
            if (made++ == 0) throw std::runtime_error("no font");
            return [&](const SeriesLine&) {
                ++ran;
                return std::string();
            };
        },
        report);
    EXPECT_EQ(failed, 6u);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_NE(out.Text().find("tracemill: 6 行目: no font\n"), std::string::npos);
}

TEST(SeriesReport, CounterOnATerminalOnly) {
    const auto lines = Numbered(3);
    for (bool progress : {false, true}) {
        Captured out;
        SeriesReport report(out.file(), progress);
        // The same calls are made in both modes, so the two expected texts differ only by the
        // counter and the codes that clear it.
        report.Progress(1, 3);
        report.Failed(lines[1], "why");
        report.Progress(2, 3);
        report.Progress(3, 3);
        report.Finish(1, 3);
        const std::string failures =
            "tracemill: 2 行目: why\ntracemill: 3 行のうち 1 行を作成できませんでした\n";
        if (progress) {
            // The failure overwrites the counter; the counter ends its line before the summary.
            EXPECT_EQ(out.Text(),
                      "\r1/3\r\x1B[Ktracemill: 2 行目: why\n\r2/3\r3/3\n"
                      "tracemill: 3 行のうち 1 行を作成できませんでした\n");
        } else {
            EXPECT_EQ(out.Text(), failures);
        }
    }
}

}  // namespace
}  // namespace tracemill
