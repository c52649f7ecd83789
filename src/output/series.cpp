/*
 * Splits a list into numbered lines, builds each line's file names from patterns, refuses lines
 * whose names clash and runs the rest on several threads. A line's trouble travels in its error
 * field: splitting and the clash check fill it, and RunSeries reports such a line without running
 * it, so the clash check belongs between the two. The workers share a counter that hands out the
 * lines and a locked table of outcomes, from which the reports go out in list order whichever line
 * finishes first.
 */
#include "output/series.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/unicode_properties.h"
#include "trace/lettering_text.h"

namespace tracemill {

namespace fs = std::filesystem;

namespace {

// The first bad byte of text, counting from 1; nullopt when it is all UTF-8.
std::optional<std::size_t> FirstBadByte(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code;
        // Relies on DecodeUtf8 leaving pos at the bad place when it fails; adding 1 turns the
        // offset into a count from 1.
        if (!DecodeUtf8(text, pos, code)) return pos + 1;
    }
    return std::nullopt;
}

bool UnsafeInName(char32_t code) {
    switch (code) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|': return true;
    default: break;
    }
    // Controls break lines and terminals; format characters (bidirectional overrides, zero
    // widths) make a name read differently from what it is.
    return IsControlCharacter(code) || IsFormatCharacter(code) || IsLineOrParagraphSeparator(code);
}

}  // namespace

std::vector<SeriesLine> SplitSeriesList(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    std::vector<SeriesLine> lines;
    std::size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
        std::size_t next = end;
        // CR LF is taken as one ending; as two it would count an extra empty line each time and
        // shift the numbers. A lone CR or LF also ends a line.
        if (next < bytes.size()) next += bytes.substr(end, 2) == "\r\n" ? 2 : 1;
        const std::string_view text = bytes.substr(0, end);
        bytes.remove_prefix(next);
        if (text.empty()) continue;
        SeriesLine line;
        line.number = number;
        line.text = std::string(text);
        if (const auto bad = FirstBadByte(text)) line.error = Message(Msg::InvalidUtf8, *bad);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Tells whether the pattern holds a part that depends on the line. With {text} alone, two equal
// lines still get the same name, which MarkNameClashes catches.
bool PatternNamesEachLine(std::string_view pattern) {
    return pattern.find("{n}") != std::string_view::npos ||
           pattern.find("{text}") != std::string_view::npos;
}

std::string FileNameText(std::string_view text) {
    std::string out;
    out.reserve(std::min(text.size(), kMostNameTextBytes));
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t at = pos;
        char32_t code;
        if (!DecodeUtf8(text, pos, code)) {
            // Not reached for a listed line; a stray byte still must not pass into a name.
            code = U'\uFFFD';
            pos = at + 1;
        }
        // A dot is replaced only at the very start, where it would hide the file or form "." or
        // "..": ".a/b" becomes "_a_b".
        const bool replace = UnsafeInName(code) || (at == 0 && code == U'.');
        const std::size_t length = replace ? 1 : pos - at;
        // Tested before the whole character is added, so the cut never splits a UTF-8 character.
        if (out.size() + length > kMostNameTextBytes) break;
        if (replace)
            out += '_';
        else
            out.append(text.substr(at, length));
    }
    return out;
}

SeriesNames::SeriesNames(const std::vector<SeriesLine>& lines) {
    std::size_t largest = 0;
    for (const SeriesLine& line : lines) largest = std::max(largest, line.number);
    width_ = DigitCount(largest);
}

std::string SeriesNames::For(std::string_view pattern, const SeriesLine& line) const {
    std::string out;
    out.reserve(pattern.size() + 32);
    // One pass from left to right: inserted text is not searched again, so a line that itself
    // contains "{n}" keeps it literally.
    while (!pattern.empty()) {
        if (pattern.starts_with("{n}")) {
            const std::string digits = std::to_string(line.number);
            // The lower bound of 0 matters for a line with more digits than the constructor saw: a
            // negative count would turn into a huge size.
            out.append(static_cast<std::size_t>(std::max(0, width_ - DigitCount(line.number))), '0');
            out += digits;
            pattern.remove_prefix(3);
        } else if (pattern.starts_with("{text}")) {
            out += FileNameText(line.text);
            pattern.remove_prefix(6);
        } else {
            out += pattern.front();
            pattern.remove_prefix(1);
        }
    }
    return out;
}

void MarkNameClashes(std::vector<SeriesLine>& lines, const SeriesNames& names,
                     const std::vector<NamedFile>& patterns, const std::vector<NamedFile>& inputs) {
    std::map<std::string, std::string> inputOption;  // identity -> the input's option
    for (const NamedFile& input : inputs) {
        std::string identity = FileIdentity(input.name);
        if (!identity.empty()) inputOption.emplace(std::move(identity), input.option);
    }
    std::map<std::string, std::size_t> owner;  // identity -> line number
    for (SeriesLine& line : lines) {
        if (!line.error.empty()) continue;
        std::vector<std::pair<std::string, const std::string*>> mine;  // identity, option
        for (const NamedFile& pattern : patterns) {
            const std::string name = names.For(pattern.name, line);
            std::string identity = FileIdentity(name);
            if (identity.empty()) continue;
            const fs::path shown(name);
            if (const auto input = inputOption.find(identity); input != inputOption.end()) {
                line.error = Message(Msg::SameFileTwice, input->second, pattern.option, shown);
                break;
            }
            const auto own = std::find_if(mine.begin(), mine.end(),
                                          [&](const auto& taken) { return taken.first == identity; });
            if (own != mine.end()) {
                line.error = Message(Msg::SameFileTwice, *own->second, pattern.option, shown);
                break;
            }
            if (const auto it = owner.find(identity); it != owner.end()) {
                line.error = Message(Msg::SeriesNameTaken, shown, it->second);
                break;
            }
            // Held back in mine until all patterns of the line have passed, since a later one may
            // still fail it.
            mine.emplace_back(std::move(identity), &pattern.option);
        }
        // A failed line writes nothing, so it leaves its names to the lines after it.
        if (line.error.empty()) {
            for (auto& taken : mine) owner.emplace(std::move(taken.first), line.number);
        }
    }
}

// Zero asks for the machine's own number, which may itself be unknown and given as 0; the last
// step then makes it 1, as it does for an empty list. Asking 8 for 3 lines gives at most 3.
unsigned SeriesJobs(unsigned asked, std::size_t lines) {
    unsigned jobs = asked != 0 ? asked : std::thread::hardware_concurrency();
    jobs = std::min(jobs, kMostSeriesJobs);
    if (lines < jobs) jobs = static_cast<unsigned>(lines);
    return std::max(jobs, 1u);
}

void SeriesReport::Told(const SeriesLine& line, const std::string& message) {
    // "\r" and erase-line: the counter is overwritten rather than left in front of the text.
    if (counterShown_) std::fputs("\r\x1b[K", out_);
    counterShown_ = false;
    std::string text;
    std::string_view rest = message;
    if (rest.ends_with('\n')) rest.remove_suffix(1);
    // Each line of a message (the figures take several) says which line of the list it is of.
    do {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        text += "tracemill: " + Message(Msg::SeriesLineFailed, line.number, rest.substr(0, end)) + "\n";
        rest.remove_prefix(std::min(end + 1, rest.size()));
    } while (!rest.empty());
    std::fputs(text.c_str(), out_);
}

void SeriesReport::Failed(const SeriesLine& line, const std::string& message) { Told(line, message); }

void SeriesReport::Noted(const SeriesLine& line, const std::string& note) { Told(line, note); }

void SeriesReport::Progress(std::size_t done, std::size_t total) {
    if (!progress_) return;
    // The counter has no line end, hence the flush. Within a run done only grows, so a new count
    // covers the old one completely.
    std::fprintf(out_, "\r%zu/%zu", done, total);
    std::fflush(out_);
    counterShown_ = true;
}

void SeriesReport::Finish(std::size_t failed, std::size_t total) {
    if (counterShown_) std::fputs("\n", out_);
    counterShown_ = false;
    if (failed != 0) {
        const std::string text = "tracemill: " + Message(Msg::SeriesLinesFailed, total, failed) + "\n";
        std::fputs(text.c_str(), out_);
    }
    std::fflush(out_);
}

// Returns the number of failed lines. makeWorker is called once on each working thread without a
// lock, so it must bear calls at the same time.
std::size_t RunSeries(const std::vector<SeriesLine>& lines, unsigned jobs,
                      const std::function<SeriesLineRun()>& makeWorker, SeriesReport& report) {
    const std::size_t total = lines.size();
    // Per line: its outcome once finished. Reports go out in line order, so that the same
    // list fails the same way on any number of threads.
    std::vector<std::optional<SeriesOutcome>> outcome(total);
    std::size_t reported = 0;  // lines before this one are reported
    std::size_t done = 0;
    std::size_t failed = 0;
    std::mutex mutex;
    auto finish = [&](std::size_t i, SeriesOutcome result) {
        // The lock covers the reporting too, so calls to the report never overlap.
        const std::lock_guard<std::mutex> lock(mutex);
        outcome[i] = std::move(result);
        ++done;
        // Reports as far as outcomes are there without a gap. If the third line finishes first, it
        // only raises done; it is reported once the first and second are in.
        for (; reported < total && outcome[reported]; ++reported) {
            for (const std::string& note : outcome[reported]->notes) report.Noted(lines[reported], note);
            if (!outcome[reported]->error.empty()) {
                report.Failed(lines[reported], outcome[reported]->error);
                ++failed;
            }
            // Frees the texts already reported while the rest of the list runs.
            outcome[reported] = SeriesOutcome();
        }
        report.Progress(done, total);
    };

    std::atomic<std::size_t> next{0};
    auto work = [&] {
        SeriesLineRun run;
        // A worker whose setup failed still takes lines and fails each with this message, so that
        // no line is left without an outcome to hold up the reports behind it.
        std::string setupError;
        try {
            run = makeWorker();
        } catch (const std::bad_alloc&) {
            setupError = Message(Msg::OutOfMemory);
        } catch (const std::exception& e) {
            setupError = e.what();
        }
        // fetch_add gives each index to one thread only; a thread stops at the first index past
        // the end.
        for (std::size_t i; (i = next.fetch_add(1)) < total;) {
            const SeriesLine& line = lines[i];
            SeriesOutcome result(line.error.empty() ? setupError : line.error);
            if (result.error.empty()) {
                try {
                    result = run(line);
                } catch (const std::bad_alloc&) {
                    result.error = Message(Msg::OutOfMemory);
                } catch (const std::exception& e) {
                    result.error = e.what();
                }
            }
            finish(i, std::move(result));
        }
    };

    jobs =
        std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(std::max<std::size_t>(total, 1))));
    std::vector<std::thread> threads;
    try {
        // Counts from 1 because the calling thread works as well: 4 jobs start 3 threads. The list
        // is thus finished even if no thread can be started.
        for (unsigned j = 1; j < jobs; ++j) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // The system gives fewer threads than asked: the lines go to those there are.
    }
    work();
    // The threads use this function's locals by reference, and failed is final only after the last
    // of them has ended.
    for (std::thread& t : threads) t.join();
    report.Finish(failed, total);
    return failed;
}

}  // namespace tracemill
