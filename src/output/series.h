// Series runs: one make-data run per line of a list (names, serial numbers), the output names
// made from a pattern per line, the lines run side by side on several threads.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/name_clash.h"

namespace tracemill {

// Far more than any list of plates; keeps a wrong file (a disk image, /dev/zero) from being
// read into memory whole.
inline constexpr std::size_t kMaxSeriesListBytes = std::size_t{64} << 20;

// The most threads a series runs on, whatever is asked.
inline constexpr unsigned kMostSeriesJobs = 64;

struct SeriesLine {
    std::size_t number = 0;  // the line's number in the list, from 1, empty lines counted
    std::string text;        // without its line break
    std::string error;       // why the line cannot run at all; empty when it can
};

// The lines of a list: UTF-8, lines ending in LF, CR LF or CR, a byte-order mark at the start
// ignored. Empty lines are left out (their numbers are skipped); a line that is not UTF-8 is
// kept with its error, so that it is reported by its number.
std::vector<SeriesLine> SplitSeriesList(std::string_view bytes);

// Whether an output name pattern names each line's file apart: it holds "{n}" or "{text}".
bool PatternNamesEachLine(std::string_view pattern);

// The line's text as part of a file name, so that no line can name a file outside the folder
// the pattern names, a hidden file, or a name a FAT-formatted stick refuses: '/', '\', the
// characters : * ? " < > |, control, format and line/paragraph separator characters become
// '_', as does a '.' at the start ("..", ".profile"); the result is cut at a character boundary
// after kMostNameTextBytes bytes. text must be UTF-8.
inline constexpr std::size_t kMostNameTextBytes = 120;
std::string FileNameText(std::string_view text);

// Output names for the lines of one list: "{n}" becomes the line number padded with zeros to
// the width of the largest number in the list, "{text}" the line's FileNameText. Everything
// else in the pattern stays as written, and substituted text is never read as a pattern again.
class SeriesNames {
public:
    explicit SeriesNames(const std::vector<SeriesLine>& lines);
    std::string For(std::string_view pattern, const SeriesLine& line) const;

private:
    int width_ = 1;
};

// Marks every line that would lose a file, before any line runs: two of its own outputs that
// come out as one file (two patterns that meet on this line's number or text), an output that
// is one of the inputs (the list itself, the settings), or a file an earlier line writes (two
// plates of the same name, two texts that become the same name). Files are compared by what
// they are on the disk (FileIdentity). That line fails and the others go on. Lines already
// failed claim no names.
void MarkNameClashes(std::vector<SeriesLine>& lines, const SeriesNames& names,
                     const std::vector<NamedFile>& patterns, const std::vector<NamedFile>& inputs = {});

// The number of threads for a series of `lines` lines when `asked` were asked for (0: as many
// as the machine runs at once); at least 1.
unsigned SeriesJobs(unsigned asked, std::size_t lines);

// Reports a series run on standard error or any stream: failures and a line's warnings as
// "tracemill: <n> 行目: <message>" (each line of a message so), in the order of the lines, each
// as soon as every line before it has finished; with progress on, a "done/total" counter kept on
// one line (for a terminal), which a report clears before it is written.
class SeriesReport {
public:
    SeriesReport(std::FILE* out, bool progress) : out_(out), progress_(progress) {}
    void Failed(const SeriesLine& line, const std::string& message);
    // A warning or the figures of a line that may still have been made.
    void Noted(const SeriesLine& line, const std::string& note);
    void Progress(std::size_t done, std::size_t total);
    // The closing line: the count of failed lines, if any; ends the counter's line.
    void Finish(std::size_t failed, std::size_t total);

private:
    void Told(const SeriesLine& line, const std::string& message);

    std::FILE* out_;
    bool progress_;
    bool counterShown_ = false;
};

// What the run of one line had to say: why it failed (empty on success), and what it noted on
// the way (warnings, figures), in the order noted. Made from the message alone where nothing was
// noted.
struct SeriesOutcome {
    SeriesOutcome() = default;
    SeriesOutcome(std::string message) : error(std::move(message)) {}
    std::string error;
    std::vector<std::string> notes;
};

// Runs every line that has no error on `jobs` threads. makeWorker is called once on each
// thread, before its first line, and gives the function that runs a line there. Whatever the
// function throws fails that line only. Notes and failures are reported in line order, whatever
// the thread that ran the line. Returns the number of failed lines (those with an error
// beforehand included).
using SeriesLineRun = std::function<SeriesOutcome(const SeriesLine&)>;
std::size_t RunSeries(const std::vector<SeriesLine>& lines, unsigned jobs,
                      const std::function<SeriesLineRun()>& makeWorker, SeriesReport& report);

}  // namespace tracemill
